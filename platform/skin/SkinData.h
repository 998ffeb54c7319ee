// TSkinData: the skin component. It holds the stored skin and the settings that say which
// windows and controls take it; the skin manager (SkinManager.h) does the skinning.
#pragma once

#include "SkinDraw.h"
#include "SkinRules.h"
#include "platform/ui/Control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace telvane::ui {
class TForm;
}

namespace telvane::skin {

class TSkinData;

using TOnFormSkin =
    std::function<void(ui::TObject* Sender, const std::string& aName, bool& DoSkin)>;
// SkinnedControl starts empty; a handler that fills it names the painter for Control.
using TOnSkinControl = std::function<void(ui::TObject* Sender, TSkinData* SkinData, ui::TForm* Form,
                                          ui::TControl* Control, const std::string& ControlClass,
                                          std::unique_ptr<ui::ControlPainter>& SkinnedControl)>;

class TSkinData : public ui::TComponent {
    TELVANE_COMPONENT(TSkinData)
    explicit TSkinData(ui::TComponent* owner);
    ~TSkinData() override;

    bool Active() const { return active_; }
    // The same value does nothing. While loading, only recorded. Otherwise true switches skinning
    // on when a skin is loaded (without one it only reads true); false switches it off and gives
    // skinned windows their own painting back.
    void SetActive(bool active);

    int DisableTag() const { return disableTag_; }
    void SetDisableTag(int tag) { disableTag_ = tag; }
    TSkinControlTypes SkinControls() const { return skinControls_; }
    void SetSkinControls(TSkinControlTypes set) { skinControls_ = set; }
    bool HasOption(TSkinOption o) const { return (options_ & (1u << o)) != 0; }
    void SetOption(TSkinOption o, bool on);
    const std::vector<std::string>& Skin3rd() const { return skin3rd_; }
    void SetSkin3rd(std::vector<std::string> lines) { skin3rd_ = std::move(lines); }
    TSkinFormType SkinFormtype() const { return formType_; }
    void SetSkinFormtype(TSkinFormType t) { formType_ = t; }
    bool MenuUpdate() const { return menuUpdate_; }
    void SetMenuUpdate(bool v) { menuUpdate_ = v; }
    bool MenuMerge() const { return menuMerge_; }
    void SetMenuMerge(bool v) { menuMerge_ = v; }

    // A status for a form designer; this program has none, so it always reads "(none)".
    std::string SkinStore() const { return "(none)"; }
    void SetSkinStore(const std::string&) {}
    std::string Version() const { return "3.02.03.09"; }
    void SetVersion(const std::string&) {}

    const std::string& SkinFile() const { return skinFile_; }
    // A path to an existing skin file replaces the skin and re-skins what is skinned.
    void SetSkinFile(const std::string& path);

    // The stored skin: length word and skin file. Read at once; loaded only when all of it reads.
    void SetSkinStream(std::span<const std::uint8_t> stored);
    bool SkinLoaded() const { return skin_ != nullptr; }
    std::shared_ptr<const LoadedSkin> Skin() const { return skin_; }

    // Skinning is on: active with a skin loaded.
    bool SkinningOn() const { return active_ && skin_ && !Loading(); }

    // What the component has reported: the messages shown so far, the one showing now, and why
    // the last skin did not load.
    const std::vector<std::string>& MessagesShown() const { return messagesShown_; }
    const std::string& MessageShowing() const { return messageShowing_; }
    const std::string& LastFailure() const { return lastFailure_; }

    TOnFormSkin OnFormSkin;
    ui::TNotifyEvent OnSkinChanged;
    TOnSkinControl OnSkinControl;

    static const ui::PropertyTable<ui::TComponent>& Properties();
    void Loaded() override;

private:
    void LoadStored(std::span<const std::uint8_t> stored);
    void ShowOlderSkinMessage();

    bool active_ = false;
    int disableTag_ = 99;
    TSkinControlTypes skinControls_ = DefaultSkinControls();
    unsigned options_ = 0;
    std::vector<std::string> skin3rd_ = DefaultSkin3rd();
    std::string skinFile_;
    TSkinFormType formType_ = sfMainform;
    bool menuUpdate_ = true, menuMerge_ = false;
    std::shared_ptr<const LoadedSkin> skin_;
    bool registered_ = false;
    // What the component has reported, for tests.
    std::vector<std::string> messagesShown_;
    std::string messageShowing_;
    std::string lastFailure_;
};

} // namespace telvane::skin
