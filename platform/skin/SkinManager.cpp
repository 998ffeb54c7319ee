#include "SkinManager.h"

#include "FramePainter.h"
#include "MenuFrame.h"
#include "SkinData.h"
#include "platform/ui/Probe.h"

#include <algorithm>

namespace telvane::skin {

namespace {
SkinManager* g_manager = nullptr;
} // namespace

SkinManager* SkinManager::Instance() {
    return g_manager;
}

SkinManager::SkinManager() {
    ui::TForm::AddObserver(this);
}

SkinManager::~SkinManager() {
    ui::TForm::RemoveObserver(this);
    skinned_.clear();
    menus_.reset();
}

void SkinManager::Register(TSkinData* data) {
    if (!g_manager) g_manager = new SkinManager();
    SkinManager& m = *g_manager;
    if (std::find(m.components_.begin(), m.components_.end(), data) != m.components_.end()) return;
    m.components_.push_back(data);
    if (!m.mainSkin_ && data->SkinFormtype() == sfMainform) m.mainSkin_ = data;
}

void SkinManager::Unregister(TSkinData* data) {
    SkinManager* m = g_manager;
    if (!m) return;
    m->SwitchedOff(data);
    auto& v = m->components_;
    v.erase(std::remove(v.begin(), v.end(), data), v.end());
    if (m->mainSkin_ == data) {
        m->mainSkin_ = nullptr;
        for (TSkinData* d : v)
            if (d->SkinFormtype() == sfMainform) {
                m->mainSkin_ = d;
                break;
            }
    }
    if (v.empty()) {
        g_manager = nullptr;
        delete m;
        return;
    }
    m->UpdateMenuWatch();
}

void SkinManager::Started(TSkinData* data) {
    UpdateMenuWatch();
    // A component for one form, or for dialogs, also skins the form that owns it.
    if (data->SkinFormtype() != sfMainform && data->SkinningOn())
        if (auto* owner = dynamic_cast<ui::TForm*>(data->Owner())) TrySkin(owner);
}

void SkinManager::SwitchedOn(TSkinData* data) {
    UpdateMenuWatch();
    for (ui::TForm* f : std::vector<ui::TForm*>(ui::TForm::AllForms()))
        if (gtk_widget_get_visible(f->Widget()) && ChooseSkin(f) == data) TrySkin(f);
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
    UpdateMenuWatch();
}

void SkinManager::SkinReplaced(TSkinData* data) {
    for (auto& [form, s] : skinned_)
        if (s->Data() == data) s->UseSkin(data->Skin());
    UpdateMenuWatch();
}

bool SkinManager::IsSkinned(const ui::TForm* form) const {
    return skinned_.count(form) != 0;
}

SkinnedForm* SkinManager::Skinned(const ui::TForm* form) const {
    auto it = skinned_.find(form);
    return it == skinned_.end() ? nullptr : it->second.get();
}

TSkinData* SkinManager::ChooseSkin(ui::TForm* form) const {
    for (TSkinData* d : components_)
        if (d->SkinFormtype() == sfOnlyThisForm && d->Owner() == form) return d;
    std::string cls = form->ClassName();
    if (cls == "TMessageForm" || cls == "#32770")
        for (TSkinData* d : components_)
            if (d->SkinFormtype() == sfDialog) return d;
    if (mainSkin_) return mainSkin_;
    return components_.empty() ? nullptr : components_.front();
}

void SkinManager::TrySkin(ui::TForm* form, bool immediate) {
    TSkinData* data = ChooseSkin(form);
    if (!data || !data->SkinningOn()) return;
    WindowFacts facts;
    facts.className = form->ClassName();
    facts.skinned = IsSkinned(form);
    facts.emptyRect = form->Width() <= 0 || form->Height() <= 0;
    facts.isProgramForm = true;
    facts.formTag = form->Tag;
    std::optional<bool> filter;
    if (mainSkin_ && mainSkin_->OnFormSkin) {
        bool doSkin = true;
        mainSkin_->OnFormSkin(mainSkin_, facts.className, doSkin);
        filter = doSkin;
    }
    TSkinControlTypes mainControls = mainSkin_ ? mainSkin_->SkinControls() : TSkinControlTypes{};
    if (DecideWindow(facts, mainControls, filter) != WindowDecision::Skin) return;
    bool frame = data->SkinControls().Has(xcMainMenu);
    skinned_[form] = std::make_unique<SkinnedForm>(form, data, frame, immediate);
}

// A window is activated right after it is shown; skinning it as it is shown gives the same
// result without first drawing, and then re-framing, it in the system look.
void SkinManager::FormShowing(ui::TForm* form) {
    TrySkin(form, true);
}

void SkinManager::FormActivated(ui::TForm* form) {
    TrySkin(form);
}

void SkinManager::FormDestroying(ui::TForm* form) {
    skinned_.erase(form);
}

void SkinManager::UpdateMenuWatch() {
    TSkinData* d = mainSkin_ ? mainSkin_ : (components_.empty() ? nullptr : components_.front());
    bool on = d && d->SkinningOn() && d->SkinControls().Has(xcPopupMenu);
    if (!on) {
        if (menus_) menus_->Use(nullptr, {});
        return;
    }
    if (!menus_) {
        // No display, no menus (headless use of the component).
        if (!gdk_display_get_default()) return;
        menus_ = std::make_unique<MenuFrameWatch>([this](GtkWidget* top) {
            for (auto& [form, s] : skinned_)
                if (form->Widget() == top) return true;
            return false;
        });
    }
    menus_->Use(d->Skin(), d->SkinControls());
}

void SkinManager::Describe(ui::ProbeWriter& w) const {
    std::string forms = "[";
    bool first = true;
    for (ui::TForm* f : ui::TForm::AllForms()) {
        ui::ProbeWriter fw;
        fw.Field("name", f->Name());
        if (SkinnedForm* s = Skinned(f))
            s->Describe(fw);
        else
            fw.Field("skinned", false);
        forms += (first ? "" : ",") + fw.Take();
        first = false;
    }
    w.Raw("forms", forms + "]");
    w.Field("menusFramed", menus_ ? menus_->Framed() : 0LL);
    w.Field("lastMenuWidth", (long long)(menus_ ? menus_->LastWidth() : 0));
    w.Field("lastMenuHeight", (long long)(menus_ ? menus_->LastHeight() : 0));
}

} // namespace telvane::skin
