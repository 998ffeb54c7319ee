// The application's one skin manager: knows the skin components, watches the program's forms and
// skins each at its first activation while skinning is on; the program's other windows (the
// toolkit's dialogs, the page's new windows) are skinned as they are first shown.
#pragma once

#include "SkinRules.h"
#include "platform/ui/Form.h"

#include <map>
#include <memory>
#include <vector>

namespace telvane::skin {

class TSkinData;
class SkinnedWindow;
class MenuFrameWatch;

class SkinManager : public ui::FormObserver {
public:
    // The application's manager, created by the first component to register; nullptr before
    // that, and once the last one has gone.
    static SkinManager* Instance();
    // Made and destroyed by the application's state (Register, Unregister), nowhere else.
    SkinManager();
    ~SkinManager() override;
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // A component that has finished loading joins (the first creates the manager and it starts
    // watching the program's forms); one that goes away leaves, unskinning what it skinned (the
    // manager goes with the last one).
    static void Register(TSkinData* data);
    static void Unregister(TSkinData* data);

    // The first main-form component registered.
    TSkinData* MainSkin() const { return mainSkin_; }
    const std::vector<TSkinData*>& Components() const { return components_; }

    // The component has finished loading (and registered): skinning is on if it is active.
    void Started(TSkinData* data);
    // Skinning of a component went on or off at run time.
    void SwitchedOn(TSkinData* data);
    void SwitchedOff(TSkinData* data);
    // The component's skin was replaced: skinned windows take the new one.
    void SkinReplaced(TSkinData* data);

    bool IsSkinned(const ui::TForm* form) const;
    SkinnedWindow* Skinned(const ui::TForm* form) const;
    // The skinned window that is not a form, if the skin has taken it.
    SkinnedWindow* Adopted(const GtkWindow* window) const;

    // Skins the form now if the rules let it (an activation does the same).
    // immediate: the form is being shown and not yet on screen.
    void TrySkin(ui::TForm* form, bool immediate = false);
    // Skins a window that is not a form if the rules let it; it is about to be shown.
    void TrySkinWindow(GtkWindow* window);

    void FormShowing(ui::TForm* form) override;
    void FormActivated(ui::TForm* form) override;
    void FormDestroying(ui::TForm* form) override;

    // The windows that are not forms the skin has taken, in the order taken.
    const std::vector<std::unique_ptr<SkinnedWindow>>& AdoptedWindows() const { return adopted_; }
    // What frames the program's menus; nullptr while no skin frames them.
    const MenuFrameWatch* Menus() const { return menus_.get(); }

private:
    TSkinData* ChooseSkin(const std::string& className, const ui::TForm* form) const;
    // The pass-over rules and the main skin's filter.
    bool Wanted(const WindowFacts& facts) const;
    bool IsFormWindow(const GtkWindow* window) const;
    void UpdateMenuWatch();
    // Dialogs put their buttons at the bottom while the skin draws title bars, rather than in a
    // title bar of their own.
    void UpdateDialogLook();
    void WatchWindows();
    static gboolean OnShow(GSignalInvocationHint*, guint n, const GValue* params, gpointer self);
    void OnAdoptedDestroy(GtkWidget* window);

    std::vector<TSkinData*> components_;
    TSkinData* mainSkin_ = nullptr;
    std::map<const ui::TForm*, std::unique_ptr<SkinnedWindow>> skinned_;
    std::vector<std::unique_ptr<SkinnedWindow>> adopted_;
    ui::SignalConnections adoptedSignals_;
    guint showSignal_ = 0;
    gulong showHook_ = 0;
    bool plainDialogs_ = false;
    std::unique_ptr<MenuFrameWatch> menus_;
};

} // namespace telvane::skin
