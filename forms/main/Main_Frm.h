#pragma once

#include "platform/browser/EmbeddedWB.h"
#include "platform/skin/SkinData.h"
#include "platform/ui/Form.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"

using telvane::browser::TEmbeddedWB;
using telvane::ui::TComponent;
using telvane::ui::TObject;
using telvane::ui::TStatusBar;
using telvane::ui::TTimer;

class TForm_Main : public telvane::ui::TForm {
public:
    explicit TForm_Main(TComponent* Owner);
    const char* ClassName() const override { return "TForm_Main"; }

    TStatusBar* StatusBar_Main = nullptr;
    telvane::skin::TSkinData* SkinData_Main = nullptr;
    TTimer* Timer_Main = nullptr;
    TEmbeddedWB* WebBrowser = nullptr;

    void Timer_MainTimer(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    bool SetProperty(const std::string& name, const telvane::ui::LayoutValue& value,
                     telvane::ui::LoadContext& ctx) override;

private:
    std::string ReportHost; // the report server, fixed in the stored layout
};

extern TForm_Main* Form_Main;
