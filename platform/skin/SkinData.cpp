/*
 * Turns skin bytes from the form data or from a file into a shared LoadedSkin, and tells the skin
 * manager when that skin or the active flag changes. While the component loads, the setters only
 * record values; Loaded then registers it and starts skinning. After that a change takes effect at
 * once, and registered_ is what opens that path. The two loaders differ on failure: stored data
 * that does not load leaves no skin, while a bad file leaves the current one in place.
 */
#include "SkinData.h"

#include "SkinManager.h"
#include "platform/skin/format/StoredSkin.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutReader.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace telvane::skin {

TSkinData::TSkinData(ui::TComponent* owner) : TComponent(owner) {}

TSkinData::~TSkinData() {
    // A component that did not get through Loaded is unknown to the manager. For the others,
    // unregistering restores the windows that carry this skin, so it has to happen while the
    // object still exists.
    if (registered_) SkinManager::Unregister(this);
}

void TSkinData::SetActive(bool active) {
    if (active == active_) return;
    // Set before the manager is called, because its menu and dialog updates read SkinningOn, which
    // depends on this flag.
    active_ = active;
    if (Loading() || !registered_) return;
    // A dialog skin serves message windows whatever Active says later.
    if (formType_ == sfDialog) return;
    SkinManager* m = SkinManager::Instance();
    if (!m) return;
    if (active) {
        if (skin_) m->SwitchedOn(this);
    } else {
        m->SwitchedOff(this);
    }
}

void TSkinData::SetOption(TSkinOption o, bool on) {
    if (on)
        options_ |= 1u << o;
    else
        options_ &= ~(1u << o);
}

void TSkinData::SetSkinStream(std::span<const std::uint8_t> stored) {
    LoadStored(stored);
}

void TSkinData::LoadStored(std::span<const std::uint8_t> stored) {
    StoredSkinResult r = ReadStoredSkin(stored);
    // Keeping the old skin alive until the comparison below means a new one cannot reuse its
    // address and look unchanged.
    std::shared_ptr<const LoadedSkin> previous = skin_;
    // Cleared before the status is looked at, so any result but Loaded ends with no skin.
    skin_.reset();
    switch (r.status) {
    case StoredSkinResult::Status::NoSkin:
        break;
    case StoredSkinResult::Status::Older:
        ShowOlderSkinMessage();
        break;
    case StoredSkinResult::Status::Damaged:
        lastFailure_ = r.message;
        std::fprintf(stderr, "telvane: the stored skin is not loaded: %s\n", r.message.c_str());
        break;
    case StoredSkinResult::Status::Loaded:
        skin_ = std::make_shared<LoadedSkin>(std::move(r.skin));
        break;
    }
    // The pointers are equal here only when there was no skin before and there is none now, in
    // which case nobody needs telling.
    if (!Loading() && registered_ && skin_ != previous) {
        if (SkinManager* m = SkinManager::Instance()) {
            if (skin_)
                m->SkinReplaced(this);
            else
                m->SwitchedOff(this);
        }
        // Losing the skin does not raise the event; only a new one does.
        if (skin_ && OnSkinChanged) OnSkinChanged(this);
    }
}

void TSkinData::SetSkinFile(const std::string& path) {
    // The path is recorded even when it is empty or the file cannot be opened, so SkinFile() does
    // not prove that its skin is in use.
    skinFile_ = path;
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return; // only an existing file replaces the skin
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    StoredSkinResult r = ReadSkinFile(bytes);
    if (r.status == StoredSkinResult::Status::Older) {
        ShowOlderSkinMessage();
        return;
    }
    // Takes in NoSkin as well as Damaged. The return comes before skin_ is touched, so windows
    // keep what they have.
    if (r.status != StoredSkinResult::Status::Loaded) {
        lastFailure_ = r.message;
        std::fprintf(stderr, "telvane: the skin file %s is not loaded: %s\n", path.c_str(),
                     r.message.c_str());
        return;
    }
    skin_ = std::make_shared<LoadedSkin>(std::move(r.skin));
    if (Loading() || !registered_) return;
    if (SkinManager* m = SkinManager::Instance()) m->SkinReplaced(this);
    if (OnSkinChanged) OnSkinChanged(this);
}

void TSkinData::ShowOlderSkinMessage() {
    std::string text(kOlderSkinMessage);
    // The raw text, carriage returns included, is what both message records hold; only the copy
    // for display is changed.
    messageShowing_ = text;
    // The carriage return between the sentences shows as a line break.
    std::string shown = text;
    for (char& c : shown)
        if (c == '\r') c = '\n';
    if (!gdk_display_get_default() || (ui::Application && ui::Application->Terminated())) {
        // Nowhere to show it (headless use of the component), or nobody to read it.
        std::fprintf(stderr, "telvane: %s\n", shown.c_str());
        messageShowing_.clear();
        messagesShown_.push_back(text);
        return;
    }
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    GtkWidget* dlg = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", shown.c_str());
    std::string title = ui::Application ? ui::Application->Title() : std::string();
    gtk_window_set_title(GTK_WINDOW(dlg), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dlg), GTK_WIN_POS_CENTER);
    // Runs a nested main loop until the user answers. Other code can run meanwhile and sees the
    // text in MessageShowing(); it moves to MessagesShown() only afterwards.
    gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    messageShowing_.clear();
    messagesShown_.push_back(text);
}

const ui::PropertyTable<ui::TComponent>& TSkinData::Properties() {
    using P = ui::Property<TSkinData>;
    static const ui::PropertyTable<ui::TComponent> table(
        TComponent::Properties(),
        {
            P::Bool("Active", &TSkinData::SetActive),
            P::Int("DisableTag", &TSkinData::disableTag_),
            P::Set<TSkinControlType>("SkinControls", "skin control type",
                                     [](TSkinData& d, const std::vector<TSkinControlType>& set) {
                                         // Emptied first, so a stored set replaces the default
                                         // controls instead of adding to them.
                                         d.skinControls_ = {};
                                         for (TSkinControlType m : set)
                                             d.skinControls_.Include(m);
                                     }),
            P::Set<TSkinOption>("Options", "skin option",
                                [](TSkinData& d, const std::vector<TSkinOption>& set) {
                                    d.options_ = 0;
                                    for (TSkinOption o : set)
                                        d.SetOption(o, true);
                                }),
            P::StringList("Skin3rd.Strings", &TSkinData::skin3rd_),
            P::String("SkinFile", &TSkinData::SetSkinFile),
            P::String("SkinStore", &TSkinData::SetSkinStore),
            P::Enum<TSkinFormType>("SkinFormtype", &TSkinData::formType_),
            P::String("Version", &TSkinData::SetVersion),
            P::Bool("MenuUpdate", &TSkinData::menuUpdate_),
            P::Bool("MenuMerge", &TSkinData::menuMerge_),
            P::Binary("SkinStream", &TSkinData::SetSkinStream),
            P::Event<ui::TNotifyEvent>("OnSkinChanged", &TSkinData::OnSkinChanged),
        });
    return table;
}

void TSkinData::Loaded() {
    TComponent::Loaded();
    SkinManager::Register(this);
    // Set after Register, which throws when there is no application; the destructor then does not
    // unregister.
    registered_ = true;
    // Active stored without a usable skin is turned off, so Active() does not claim skinning that
    // cannot happen.
    if (active_ && !skin_) active_ = false;
    // Must come before Started, which reads the control set to decide on menu frames and dialog
    // look.
    if (formType_ == sfMainform) skinControls_ = NormaliseSkinControls(skinControls_);
    SkinManager::Instance()->Started(this);
}

} // namespace telvane::skin
