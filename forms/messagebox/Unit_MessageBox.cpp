#include "Unit_MessageBox.h"

#include "platform/ui/Application.h"

TForm_MessageBox* Form_MessageBox = nullptr;

TForm_MessageBox::TForm_MessageBox(TComponent* Owner) : TForm(Owner) {
    RegisterHandler("FormCreate", telvane::ui::TNotifyEvent([this](TObject* s) { FormCreate(s); }));
    RegisterHandler("FormKeyDown", telvane::ui::TKeyEvent(
                                       [this](TObject* s, std::uint16_t& key, TShiftState shift) {
                                           FormKeyDown(s, key, shift);
                                       }));
    DeclareMember("RzBitBtn_Ok", RzBitBtn_Ok);
    DeclareMember("RzLabel1", RzLabel1);
    DeclareMember("RzBitBtn_Cancel", RzBitBtn_Cancel);
    DeclareMember("Label_Tip", Label_Tip);
    InitializeFromResource("/app/forms/Unit_MessageBox.layout");
}

TForm_MessageBox::~TForm_MessageBox() {
    // Gone with its owner while the question waited: the variable no longer refers to it.
    if (Form_MessageBox == this) Form_MessageBox = nullptr;
}

void TForm_MessageBox::FormCreate(TObject*) {
    SetCaption("Telvane");
}

void TForm_MessageBox::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
    // Escape (27) cancels and Enter (13) accepts.
    if (Key == 27) SetModalResult(telvane::ui::mrCancel);
    if (Key == 13) SetModalResult(telvane::ui::mrOk);
}

bool AskConfirm(const std::string& text) {
    // Asked again while the question is open (the session manager's query, dispatched by the
    // dialog's own loop): the open dialog is left alone and this call answers no.
    if (Form_MessageBox) return false;
    // Runs on every way out, an exception included. If the pointer stayed set, each later question
    // would be answered no.
    struct Cleanup {
        ~Cleanup() {
            delete Form_MessageBox;
            Form_MessageBox = nullptr;
        }
    } cleanup;
    Form_MessageBox = new TForm_MessageBox(telvane::ui::Application);
    Form_MessageBox->Label_Tip->SetCaption(text);
    // The result is compared before cleanup deletes the form; anything but mrOk counts as no.
    return Form_MessageBox->ShowModal() == telvane::ui::mrOk;
}
