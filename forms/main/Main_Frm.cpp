/*
 * Runs the main window, whose status bar shows a clock and whose browser pane opens the report
 * page. The constructor registers handlers and members by name before it loads the layout, so that
 * loading can find them. FormCreate builds the page's address from ReportHost, and closing asks
 * for confirmation.
 */
#include "Main_Frm.h"

#include "platform/browser/AddressRules.h"
#include "platform/ui/DateTimeFormat.h"

#include "forms/messagebox/Unit_MessageBox.h"

TForm_Main* Form_Main = nullptr;

TForm_Main::TForm_Main(TComponent* Owner) : TForm(Owner) {
    RegisterHandler("Timer_MainTimer",
                    telvane::ui::TNotifyEvent([this](TObject* s) { Timer_MainTimer(s); }));
    RegisterHandler("FormCreate", telvane::ui::TNotifyEvent([this](TObject* s) { FormCreate(s); }));
    RegisterHandler("FormCloseQuery", telvane::ui::TCloseQueryEvent(
                                          [this](TObject* s, bool& c) { FormCloseQuery(s, c); }));
    DeclareMember("StatusBar_Main", StatusBar_Main);
    DeclareMember("SkinData_Main", SkinData_Main);
    DeclareMember("Timer_Main", Timer_Main);
    DeclareMember("WebBrowser", WebBrowser);
    InitializeFromResource("/app/forms/Main_Frm.layout");
}

const telvane::ui::PropertyTable<telvane::ui::TComponent>& TForm_Main::Properties() {
    using P = telvane::ui::Property<TForm_Main>;
    // Built once, on the first call: the inherited properties plus ReportHost.
    static const telvane::ui::PropertyTable<TComponent> table(
        TForm::Properties(), {P::String("ReportHost", &TForm_Main::ReportHost)});
    return table;
}

void TForm_Main::Timer_MainTimer(TObject*) {
    // Index 4 is the fifth panel, so the status bar needs at least five.
    StatusBar_Main->Panels[4]->SetText(telvane::ui::FormatDateTime(
        "yyyy\"年\"m\"月\"d\"日\" hh\":\"mm\":\"ss", telvane::ui::Now()));
}

void TForm_Main::FormCreate(TObject*) {
    SkinData_Main->SetActive(true);
    WebBrowser->Navigate2(telvane::browser::ReportAddress(ReportHost));
}

void TForm_Main::FormCloseQuery(TObject*, bool& CanClose) {
    // AskConfirm also answers no while its dialog is already open, so a repeated close request
    // leaves the window up.
    CanClose = AskConfirm("确认退出系统？");
}
