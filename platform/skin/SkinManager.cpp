/*
 * Decides which windows get the skin and owns the SkinnedWindow objects that paint them. Forms
 * come in through the observer calls and end in TrySkin; other toplevels come in through a GTK
 * signal hook and end in TrySkinWindow. Both ask ChooseSkin for a component and Wanted for
 * permission, then store the result in skinned_ or adopted_. Menu frames and the dialog setting
 * are worked out again from the components' state when it changes. The manager itself lives in the
 * application's state and goes with the last component, so Instance() can return null.
 */
#include "SkinManager.h"

#include "AdoptedWindow.h"
#include "FramePainter.h"
#include "MenuFrame.h"
#include "SkinData.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <stdexcept>

namespace telvane::skin {

SkinManager* SkinManager::Instance() {
    return ui::Application ? ui::Application->FindState<SkinManager>() : nullptr;
}

SkinManager::SkinManager() {
    ui::TForm::AddObserver(this);
}

SkinManager::~SkinManager() {
    ui::TForm::RemoveObserver(this);
    // The hook holds a bare pointer to this object and would outlive it. The destroy signals go
    // next, before the entries their handler searches.
    if (showHook_) g_signal_remove_emission_hook(showSignal_, showHook_);
    adoptedSignals_.DisconnectAll();
    adopted_.clear();
    skinned_.clear();
    // The watch's callback looks into this object's window lists, so it is released before they
    // are destroyed.
    menus_.reset();
    if (plainDialogs_)
        if (GtkSettings* settings = gtk_settings_get_default())
            gtk_settings_reset_property(settings, "gtk-dialogs-use-header");
}

void SkinManager::WatchWindows() {
    // Called from both Started and SwitchedOn; the hook is installed once, and without a display a
    // later call tries again.
    if (showHook_ || !gdk_display_get_default()) return;
    // Hooks run after the class's own handler: a realized window is not yet sized or mapped.
    showSignal_ = g_signal_lookup("realize", GTK_TYPE_WIDGET);
    // The hook sits on GtkWidget's signal, so it fires for widgets of all kinds and OnShow has to
    // pick out the windows.
    showHook_ = g_signal_add_emission_hook(showSignal_, 0, &SkinManager::OnShow, this, nullptr);
}

gboolean SkinManager::OnShow(GSignalInvocationHint*, guint n, const GValue* params, gpointer self) {
    if (n < 1) return TRUE;
    // The first signal parameter is the object that emitted it.
    auto* w = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
    if (GTK_IS_WINDOW(w) && !gtk_widget_get_mapped(w))
        ui::Guarded([&] { static_cast<SkinManager*>(self)->TrySkinWindow(GTK_WINDOW(w)); });
    // TRUE keeps the emission hook installed; FALSE would remove it after this call.
    return TRUE;
}

void SkinManager::Register(TSkinData* data) {
    // The application's, while a skin component is there.
    if (!ui::Application) throw std::logic_error("a skin component needs the application");
    SkinManager& m = ui::Application->State<SkinManager>();
    if (std::find(m.components_.begin(), m.components_.end(), data) != m.components_.end()) return;
    m.components_.push_back(data);
    // The first main-form component keeps the role; later ones do not displace it.
    if (!m.mainSkin_ && data->SkinFormtype() == sfMainform) m.mainSkin_ = data;
}

void SkinManager::Unregister(TSkinData* data) {
    SkinManager* m = Instance();
    if (!m) return;
    // Done first, while the component is still valid, because skinned windows refer to it.
    m->SwitchedOff(data);
    auto& v = m->components_;
    v.erase(std::remove(v.begin(), v.end(), data), v.end());
    if (m->mainSkin_ == data) {
        m->mainSkin_ = nullptr;
        // The list is in order of registration, so the oldest remaining main-form component takes
        // over.
        for (TSkinData* d : v)
            if (d->SkinFormtype() == sfMainform) {
                m->mainSkin_ = d;
                break;
            }
    }
    if (v.empty()) {
        // Destroys the manager, so neither m nor v may be used after this.
        ui::Application->DropState<SkinManager>();
        return;
    }
    // SwitchedOff already updated the watch, but with the leaving component still listed; this
    // chooses again without it.
    m->UpdateMenuWatch();
}

void SkinManager::Started(TSkinData* data) {
    WatchWindows();
    UpdateMenuWatch();
    UpdateDialogLook();
    // A component for one form, or for dialogs, also skins the form that owns it.
    if (data->SkinFormtype() != sfMainform && data->SkinningOn())
        if (auto* owner = dynamic_cast<ui::TForm*>(data->Owner())) TrySkin(owner);
}

void SkinManager::SwitchedOn(TSkinData* data) {
    WatchWindows();
    UpdateMenuWatch();
    UpdateDialogLook();
    // Walks a copy of the form list, so changes to the original cannot upset the loop. Hidden
    // forms are left for FormShowing, and forms that another component serves are left alone.
    for (ui::TForm* f : std::vector<ui::TForm*>(ui::TForm::AllForms()))
        if (gtk_widget_get_visible(f->Widget()) && ChooseSkin(f->ClassName(), f) == data)
            TrySkin(f);
    GList* tops = gtk_window_list_toplevels();
    // GTK's list holds no references to its windows. Taking them all before any skinning keeps
    // each pointer valid even if handling one window destroys another, which the check in the
    // second loop then skips.
    std::vector<ui::GObjectPtr<GtkWindow>> shown;
    for (GList* l = tops; l; l = l->next)
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)))
            shown.emplace_back(GTK_WINDOW(g_object_ref(l->data)));
    g_list_free(tops);
    for (auto& w : shown)
        if (!gtk_widget_in_destruction(GTK_WIDGET(w.get()))) TrySkinWindow(w.get());
}

void SkinManager::SwitchedOff(TSkinData* data) {
    for (auto it = skinned_.begin(); it != skinned_.end();) {
        if (it->second->Data() == data) {
            it->second->Restore();
            it = skinned_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = adopted_.begin(); it != adopted_.end();) {
        if ((*it)->Data() == data) {
            // Taken out of the list before restoring, so Adopted() no longer finds the window
            // while Restore runs and the iterator is already past it.
            std::unique_ptr<SkinnedWindow> gone = std::move(*it);
            it = adopted_.erase(it);
            gone->Restore();
        } else {
            ++it;
        }
    }
    UpdateMenuWatch();
    UpdateDialogLook();
}

void SkinManager::SkinReplaced(TSkinData* data) {
    // Windows keep their SkinnedWindow and only change the skin it paints with; no window is taken
    // or released here.
    for (auto& [form, s] : skinned_)
        if (s->Data() == data) s->UseSkin(data->Skin());
    for (auto& s : adopted_)
        if (s->Data() == data) s->UseSkin(data->Skin());
    UpdateMenuWatch();
}

bool SkinManager::IsSkinned(const ui::TForm* form) const {
    return skinned_.count(form) != 0;
}

SkinnedWindow* SkinManager::Skinned(const ui::TForm* form) const {
    auto it = skinned_.find(form);
    return it == skinned_.end() ? nullptr : it->second.get();
}

SkinnedWindow* SkinManager::Adopted(const GtkWindow* window) const {
    for (auto& s : adopted_)
        if (s->Window() == window) return s.get();
    return nullptr;
}

bool SkinManager::IsFormWindow(const GtkWindow* window) const {
    for (ui::TForm* f : ui::TForm::AllForms())
        if (f->Window() == window) return true;
    return false;
}

TSkinData* SkinManager::ChooseSkin(const std::string& cls, const ui::TForm* form) const {
    // From most to least specific: a component owned by this very form, then a dialog component
    // for message windows, then the main skin, then the oldest component. The result may be
    // switched off, so callers check SkinningOn themselves.
    if (form)
        for (TSkinData* d : components_)
            if (d->SkinFormtype() == sfOnlyThisForm && d->Owner() == form) return d;
    if (cls == "TMessageForm" || cls == "#32770")
        for (TSkinData* d : components_)
            if (d->SkinFormtype() == sfDialog) return d;
    if (mainSkin_) return mainSkin_;
    return components_.empty() ? nullptr : components_.front();
}

bool SkinManager::Wanted(const WindowFacts& facts) const {
    // Left empty when there is no handler, which the rules can tell apart from an answer. The
    // handler asked is the main skin's, even when another component would do the painting.
    std::optional<bool> filter;
    if (mainSkin_ && mainSkin_->OnFormSkin) {
        // Starts as true, so a handler that leaves it alone agrees to the skin.
        bool doSkin = true;
        mainSkin_->OnFormSkin(mainSkin_, facts.className, doSkin);
        filter = doSkin;
    }
    TSkinControlTypes mainControls = mainSkin_ ? mainSkin_->SkinControls() : TSkinControlTypes{};
    return DecideWindow(facts, mainControls, filter) == WindowDecision::Skin;
}

void SkinManager::TrySkin(ui::TForm* form, bool immediate) {
    TSkinData* data = ChooseSkin(form->ClassName(), form);
    if (!data || !data->SkinningOn()) return;
    WindowFacts facts;
    facts.className = form->ClassName();
    // Activation comes here again for forms already taken when shown, so the rules are told about
    // that.
    facts.skinned = IsSkinned(form);
    facts.emptyRect = form->Width() <= 0 || form->Height() <= 0;
    facts.isProgramForm = true;
    facts.formTag = form->Tag;
    if (!Wanted(facts)) return;
    // Without xcMainMenu in the component's own controls, the form is still skinned but gets no
    // frame.
    bool frame = data->SkinControls().Has(xcMainMenu);
    skinned_[form] = std::make_unique<SkinnedWindow>(MakeFormSubject(form), data, frame, immediate);
}

void SkinManager::TrySkinWindow(GtkWindow* window) {
    // Realize can come again for the same window, and SwitchedOn walks forms' windows too, so both
    // kinds are turned away here.
    if (Adopted(window) || IsFormWindow(window) || !AdoptedWindow::Adoptable(window)) return;
    WindowFacts facts;
    facts.className = AdoptedWindow::ClassNameOf(window);
    TSkinData* data = ChooseSkin(facts.className, nullptr);
    // Such a window shows nothing of the skin but its frame.
    if (!data || !data->SkinningOn() || !data->SkinControls().Has(xcMainMenu)) return;
    if (!Wanted(facts)) return;
    adopted_.push_back(
        std::make_unique<SkinnedWindow>(std::make_unique<AdoptedWindow>(window), data, true, true));
    // Drops the entry when GTK destroys the window, before its pointer goes stale.
    adoptedSignals_.Connect<&SkinManager::OnAdoptedDestroy>(window, "destroy", this);
}

void SkinManager::OnAdoptedDestroy(GtkWidget* window) {
    for (auto it = adopted_.begin(); it != adopted_.end(); ++it)
        if (GTK_WIDGET((*it)->Window()) == window) {
            adopted_.erase(it);
            // The erase invalidates the iterator, and a window has at most one entry, so the
            // search ends here.
            return;
        }
}

// A window is activated right after it is shown; skinning it as it is shown gives the same
// result without first drawing, and then re-framing, it in the system look.
void SkinManager::FormShowing(ui::TForm* form) {
    TrySkin(form, true);
}

void SkinManager::FormActivated(ui::TForm* form) {
    // Picks up forms that were shown before skinning was on.
    TrySkin(form);
}

void SkinManager::FormDestroying(ui::TForm* form) {
    // No Restore, as the form is going away; a form that was not skinned has no entry and nothing
    // happens.
    skinned_.erase(form);
}

void SkinManager::UpdateMenuWatch() {
    TSkinData* d = mainSkin_ ? mainSkin_ : (components_.empty() ? nullptr : components_.front());
    bool on = d && d->SkinningOn() && d->SkinControls().Has(xcPopupMenu);
    if (!on) {
        // The watch is kept and given no skin, so it can be put back to work without being
        // rebuilt.
        if (menus_) menus_->Use(nullptr, {});
        return;
    }
    if (!menus_) {
        // No display, no menus (headless use of the component).
        if (!gdk_display_get_default()) return;
        menus_ = std::make_unique<MenuFrameWatch>([this](GtkWidget* top) {
            // Looks at the current lists on each call, so windows taken or released later are
            // judged correctly.
            for (auto& [form, s] : skinned_)
                if (form->Widget() == top) return true;
            return GTK_IS_WINDOW(top) && Adopted(GTK_WINDOW(top)) != nullptr;
        });
    }
    // Passed on at each update, which is how a replaced skin or changed control set reaches the
    // menus.
    menus_->Use(d->Skin(), d->SkinControls());
}

void SkinManager::UpdateDialogLook() {
    bool on = false;
    // One component drawing frames is enough, as the GTK setting applies to the whole program.
    for (TSkinData* d : components_)
        on = on || (d->SkinningOn() && d->SkinControls().Has(xcMainMenu));
    GtkSettings* settings = gdk_display_get_default() ? gtk_settings_get_default() : nullptr;
    // plainDialogs_ remembers whether the override is in place, so the setting is touched only on
    // a change.
    if (!settings || on == plainDialogs_) return;
    plainDialogs_ = on;
    // Resetting, rather than writing TRUE, hands the setting back to whatever value the desktop
    // supplies.
    if (on)
        g_object_set(settings, "gtk-dialogs-use-header", FALSE, nullptr);
    else
        gtk_settings_reset_property(settings, "gtk-dialogs-use-header");
}

} // namespace telvane::skin
