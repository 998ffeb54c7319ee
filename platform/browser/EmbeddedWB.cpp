/*
 * Turns the browser settings of a form's layout into behaviour of the WebKit view. The table from
 * Properties ties layout names to fields of the control, and nothing reaches the engine while
 * those fields are filled. Loaded then applies them in one pass: engine settings from the download
 * options, border and scroll bars from the flags HostFlags puts together, and menu and dialog
 * title choices through the host object. The style sheet helpers build CSS from the program's own
 * colours and arrow images. A window that Loaded starts watching for dialogs is remembered until
 * the destructor ends the watch.
 */
#include "EmbeddedWB.h"

#include "DialogRetitler.h"

#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"

#include <cstdio>

namespace telvane::browser {

namespace {

// Loaded looks up DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS and DLCTL_NO_SCRIPTS by exact
// spelling, so a name changed here must be changed there too.
const std::set<std::string> kDownloadOptions = {"DLCTL_DLIMAGES",
                                                "DLCTL_VIDEOS",
                                                "DLCTL_BGSOUNDS",
                                                "DLCTL_NO_SCRIPTS",
                                                "DLCTL_NO_JAVA",
                                                "DLCTL_NO_RUNACTIVEXCTLS",
                                                "DLCTL_NO_DLACTIVEXCTLS",
                                                "DLCTL_DOWNLOADONLY",
                                                "DLCTL_NO_FRAMEDOWNLOAD",
                                                "DLCTL_RESYNCHRONIZE",
                                                "DLCTL_PRAGMA_NO_CACHE",
                                                "DLCTL_NO_BEHAVIORS",
                                                "DLCTL_NO_METACHARSET",
                                                "DLCTL_URL_ENCODING_DISABLE_UTF8",
                                                "DLCTL_URL_ENCODING_ENABLE_UTF8",
                                                "DLCTL_NOFRAMES",
                                                "DLCTL_FORCEOFFLINE",
                                                "DLCTL_NO_CLIENTPULL",
                                                "DLCTL_SILENT",
                                                "DLCTL_OFFLINEIFNOTCONNECTED",
                                                "DLCTL_OFFLINE"};

// HostFlags and Loaded repeat NO3DBORDER, NO3DOUTERBORDER, SCROLL_NO and FLAT_SCROLLBAR as plain
// strings: the spelling must stay the same in all three places.
const std::set<std::string> kHostFlags = {"DIALOG",
                                          "DISABLE_HELP_MENU",
                                          "NO3DBORDER",
                                          "SCROLL_NO",
                                          "DISABLE_SCRIPT_INACTIVE",
                                          "OPENNEWWIN",
                                          "DISABLE_OFFSCREEN",
                                          "FLAT_SCROLLBAR",
                                          "DIV_BLOCKDEFAULT",
                                          "ACTIVATE_CLIENTHIT_ONLY",
                                          "OVERRIDEBEHAVIORFACTORY",
                                          "CODEPAGELINKEDFONTS",
                                          "URL_ENCODING_DISABLE_UTF8",
                                          "URL_ENCODING_ENABLE_UTF8",
                                          "ENABLE_FORMS_AUTOCOMPLETE",
                                          "ENABLE_INPLACE_NAVIGATION",
                                          "IME_ENABLE_RECONVERSION",
                                          "THEME",
                                          "NOTHEME",
                                          "NOPICS",
                                          "NO3DOUTERBORDER",
                                          "DISABLE_EDIT_NS_FIXUP",
                                          "LOCAL_MACHINE_ACCESS_CHECK",
                                          "DISABLE_UNTRUSTEDPROTOCOL",
                                          "HOST_NAVIGATES",
                                          "ENABLE_REDIRECT_NOTIFICATION",
                                          "USE_WINDOWLESS_SELECTCONTROL",
                                          "USE_WINDOWED_SELECTCONTROL",
                                          "ENABLE_ACTIVEX_INACTIVATE_MODE",
                                          "DPI_AWARE"};

// Goes through ColorToRGB because callers pass symbolic colours such as clBtnFace, which CSS
// cannot use. Parts of 192, 192, 192 give "#c0c0c0": seven characters and the terminator, well
// within the buffer.
std::string CssColor(telvane::ui::TColor c) {
    telvane::ui::Rgb rgb = telvane::ui::ColorToRGB(c);
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return buf;
}

// A scroll bar button's arrow as a data address; none if the program lacks the image. Bitmaps,
// drawn by resources/images/make-scroll-arrows.c: the engine gives every SVG image a page of its
// own, about a megabyte each in the web process.
std::string Arrow(const char* direction) {
    std::string path = std::string("/app/images/scroll-") + direction + ".png";
    GBytes* png = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // "none" is a valid background-image, so a missing picture leaves a plain button and the rule
    // around it still parses.
    if (!png) return "none";
    gsize size = 0;
    const auto* data = static_cast<const guchar*>(g_bytes_get_data(png, &size));
    // data points into png, so the bytes may be released only after they are encoded.
    gchar* base64 = g_base64_encode(data, size);
    g_bytes_unref(png);
    std::string url = std::string("url(data:image/png;base64,") + base64 + ")";
    g_free(base64);
    return url;
}

// Flat scroll bars: flat buttons and thumb with a single shadow line, no 3-D bevel. A user
// style sheet, so that a page's own scroll bar styles still win.
std::string FlatScrollBarStyle() {
    using namespace telvane::ui;
    // The colours are read on each call and written into the text as fixed values: a sheet already
    // added does not follow a later colour change.
    const std::string face = CssColor(clBtnFace), shadow = CssColor(clBtnShadow),
                      light = CssColor(cl3DLight), track = CssColor(clBtnHighlight);
    std::string css;
    css += "::-webkit-scrollbar{width:16px;height:16px;background-color:" + track + "}";
    css += "::-webkit-scrollbar-track{background-color:" + track + "}";
    css +=
        "::-webkit-scrollbar-thumb{background-color:" + face + ";border:1px solid " + shadow + "}";
    css += "::-webkit-scrollbar-thumb:hover{background-color:" + light + "}";
    css += "::-webkit-scrollbar-corner{background-color:" + face + "}";
    css += "::-webkit-scrollbar-button{width:16px;height:16px;background-color:" + face +
           ";border:1px solid " + shadow +
           ";background-repeat:no-repeat;background-position:center;background-size:16px 16px}";
    // Sets the colour alone: the background shorthand would also reset the image and remove the
    // arrow under the pointer.
    css += "::-webkit-scrollbar-button:hover{background-color:" + light + "}";
    // The engine can put a pair of buttons at both ends of a bar. Hiding the increment button at
    // the start and the decrement button at the end leaves one at each end, which the four rules
    // below show with its arrow.
    css += "::-webkit-scrollbar-button:start:increment,::-webkit-scrollbar-button:end:decrement"
           "{display:none}";
    css += "::-webkit-scrollbar-button:vertical:start:decrement{display:block;background-image:" +
           Arrow("up") + "}";
    css += "::-webkit-scrollbar-button:vertical:end:increment{display:block;background-image:" +
           Arrow("down") + "}";
    css += "::-webkit-scrollbar-button:horizontal:start:decrement{display:block;background-image:" +
           Arrow("left") + "}";
    css += "::-webkit-scrollbar-button:horizontal:end:increment{display:block;background-image:" +
           Arrow("right") + "}";
    return css;
}

// The sheet applies in all frames and, with both address lists null, to every address. It belongs
// to the content manager, so views that share the manager get it too.
void AddStyleSheet(WebKitWebView* view, const std::string& css) {
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(ucm, sheet);
    // The manager holds its own reference; this drops the one from creation.
    webkit_user_style_sheet_unref(sheet);
}

} // namespace

TEmbeddedWB::TEmbeddedWB(telvane::ui::TComponent* owner) : TWebBrowser(owner) {}

TEmbeddedWB::~TEmbeddedWB() {
    // Uses the window stored by Loaded instead of asking for the parent form again, so the watch
    // ends on the window it began on.
    if (watched_) DialogRetitler::Unwatch(watched_);
}

const telvane::ui::PropertyTable<telvane::ui::TComponent>& TEmbeddedWB::Properties() {
    using P = telvane::ui::Property<TEmbeddedWB>;
    // Built at the first call and shared by all controls of this class; the entries hold member
    // pointers, not values of one control.
    static const telvane::ui::PropertyTable<telvane::ui::TComponent> table(
        TWebBrowser::Properties(),
        {
            P::NameSet("DownloadOptions", kDownloadOptions, "download option",
                       &TEmbeddedWB::DownloadOptions),
            P::NameSet("UserInterfaceOptions", kHostFlags, "user interface option",
                       &TEmbeddedWB::UserInterfaceOptions),
            P::Bool("HideBorders", &TEmbeddedWB::HideBorders),
            P::Bool("HideScrollBars", &TEmbeddedWB::HideScrollBars),
            P::Bool("DisableRightClickMenu", &TEmbeddedWB::DisableRightClickMenu),
            P::Bool("EnableDDE", &TEmbeddedWB::EnableDDE),
            P::Bool("ReplaceCaption", &TEmbeddedWB::ReplaceCaption),
            P::Bool("fpExceptions", &TEmbeddedWB::fpExceptions),
            P::String("UserAgent", &TEmbeddedWB::UserAgent),
            P::Under("PrintOptions.",
                     [](TEmbeddedWB& w, std::string_view rest, const LayoutValue& v) {
                         // Options are kept under the name that follows the prefix; a second value
                         // for the same name replaces the first.
                         w.PrintOptions[std::string(rest)] = v;
                     }),
            P::Binary("ControlData", &TEmbeddedWB::ControlData),
        });
    return table;
}

// Works on a copy, so UserInterfaceOptions stays as loaded. The two booleans can only add flags:
// HideBorders at false does not take away a NO3DBORDER listed in the options, and one given both
// ways appears once.
std::set<std::string> TEmbeddedWB::HostFlags() const {
    std::set<std::string> flags = UserInterfaceOptions;
    if (HideBorders) {
        flags.insert("NO3DBORDER");
        flags.insert("NO3DOUTERBORDER");
    }
    if (HideScrollBars) flags.insert("SCROLL_NO");
    return flags;
}

void TEmbeddedWB::Loaded() {
    TWebBrowser::Loaded();
    auto has = [this](const char* o) { return DownloadOptions.count(o) != 0; };
    WebKitSettings* s = webkit_web_view_get_settings(view_);
    // Images and media must be asked for, while scripts run unless forbidden: an empty
    // DownloadOptions gives no images, no media and JavaScript on.
    webkit_settings_set_auto_load_images(s, has("DLCTL_DLIMAGES"));
    // The engine has one switch for sound and video, so either option turns on both.
    webkit_settings_set_enable_media(s, has("DLCTL_VIDEOS") || has("DLCTL_BGSOUNDS"));
    webkit_settings_set_enable_javascript(s, !has("DLCTL_NO_SCRIPTS"));

    const std::set<std::string> flags = HostFlags();
    SetBorder(!flags.count("NO3DBORDER"));
    // Clears earlier sheets so that a repeated call does not pile them up; it must come before the
    // additions below. It takes every style sheet of this content manager, whoever added it, but
    // leaves user scripts in place.
    webkit_user_content_manager_remove_all_style_sheets(
        webkit_web_view_get_user_content_manager(view_));
    // Hidden bars win when both flags are set; with neither, the engine's own bars remain. Hiding
    // them does not stop the page from scrolling by wheel or keys.
    if (flags.count("SCROLL_NO"))
        AddStyleSheet(view_, "::-webkit-scrollbar{display:none}");
    else if (flags.count("FLAT_SCROLLBAR"))
        AddStyleSheet(view_, FlatScrollBarStyle());

    HostOptions options;
    options.contextMenu = !DisableRightClickMenu;
    options.retitleDialogs = ReplaceCaption;
    host_->SetOptions(options);
    if (ReplaceCaption) {
        if (telvane::ui::TForm* form = ParentForm()) {
            // Stored because the destructor needs it; without a parent form nothing is watched.
            watched_ = form->Window();
            DialogRetitler::Watch(watched_);
        }
    }
}

} // namespace telvane::browser
