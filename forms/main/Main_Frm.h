/*
 * Declares the main window, whose handlers drive a status bar, a skin and an embedded browser.
 */
#pragma once

#include "platform/browser/EmbeddedWB.h"
#include "platform/skin/SkinData.h"
#include "platform/ui/Form.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"

class TForm_Main : public telvane::ui::TForm {
    TELVANE_COMPONENT(TForm_Main)
    using TEmbeddedWB = telvane::browser::TEmbeddedWB;
    using TComponent = telvane::ui::TComponent;
    using TObject = telvane::ui::TObject;
    using TStatusBar = telvane::ui::TStatusBar;
    using TTimer = telvane::ui::TTimer;

    explicit TForm_Main(TComponent* Owner);

    // These four are null until the constructor has run; it declares each under its own name, so a
    // rename must reach that string too.
    TStatusBar* StatusBar_Main = nullptr;
    telvane::skin::TSkinData* SkinData_Main = nullptr;
    TTimer* Timer_Main = nullptr;
    TEmbeddedWB* WebBrowser = nullptr;

    void Timer_MainTimer(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    static const telvane::ui::PropertyTable<TComponent>& Properties();

private:
    std::string ReportHost; // the report server, fixed in the stored layout
};

extern TForm_Main* Form_Main;
