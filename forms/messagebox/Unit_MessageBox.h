/*
 * Declares a confirmation dialog and the function that asks through it. AskConfirm creates the
 * form, puts the question in Label_Tip, runs it modally and deletes it. Form_MessageBox is set
 * meanwhile, and a nested call that sees it answers no.
 */
#pragma once

#include "platform/controls/RzBitBtn.h"
#include "platform/controls/RzLabel.h"
#include "platform/ui/Form.h"

#include <cstdint>
#include <string>

class TForm_MessageBox : public telvane::ui::TForm {
    TELVANE_COMPONENT(TForm_MessageBox)
    using TRzBitBtn = telvane::controls::TRzBitBtn;
    using TRzLabel = telvane::controls::TRzLabel;
    using TComponent = telvane::ui::TComponent;
    using TObject = telvane::ui::TObject;
    using TShiftState = telvane::ui::TShiftState;

    explicit TForm_MessageBox(TComponent* Owner);
    ~TForm_MessageBox() override;

    TRzBitBtn* RzBitBtn_Ok = nullptr;
    TRzLabel* RzLabel1 = nullptr;
    TRzBitBtn* RzBitBtn_Cancel = nullptr;
    TRzLabel* Label_Tip = nullptr;

    void FormCreate(TObject* Sender);
    // Escape (27) sets the cancel result, Enter (13) the OK result.
    void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TForm_MessageBox* Form_MessageBox;

// Asks `text` in the confirmation dialog; true exactly when the answer is OK.
bool AskConfirm(const std::string& text);
