#include "DropGuard.h"

namespace telvane::browser {

namespace {

// In a script world of its own, so that the page can neither see it nor take its listeners
// away; on the window, where the page's own listeners on the target have had their say.
constexpr const char* kScript = R"js((() => {
  const textFields = 'textarea, input:not([type]), input[type=text], input[type=search],' +
      'input[type=url], input[type=email], input[type=tel], input[type=password]';
  const takesItself = e => {
    const t = e.target;
    if (!(t instanceof Element)) return false;
    if (t.matches('input[type=file]')) return !t.disabled;
    // An address or a file is never the page's to have, text into a field is.
    const types = e.dataTransfer ? Array.from(e.dataTransfer.types) : [];
    if (types.includes('Files') || types.includes('text/uri-list')) return false;
    return t.isContentEditable || (t.matches(textFields) && !t.readOnly);
  };
  const refuse = e => {
    if (e.defaultPrevented || takesItself(e)) return;
    e.preventDefault();
    if (e.type !== 'drop' && e.dataTransfer) e.dataTransfer.dropEffect = 'none';
  };
  for (const type of ['dragenter', 'dragover', 'drop']) addEventListener(type, refuse);
})();)js";

constexpr const char* kWorld = "telvane-drops";
constexpr const char* kMark = "telvane-drop-guard";

} // namespace

void GuardDrops(WebKitWebView* view) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    // The windows a page opens share its content manager: one guard serves them all.
    if (g_object_get_data(G_OBJECT(content), kMark)) return;
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_object_set_data(G_OBJECT(content), kMark, GINT_TO_POINTER(1));
}

} // namespace telvane::browser
