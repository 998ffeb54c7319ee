/*
 * Builds a fontconfig rule as XML text and loads it into the current configuration, putting the
 * candidates ahead of the requested family.
 */
#include "FontAlias.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

namespace telvane::ui {

bool RegisterFontAlias(const std::string& family, const std::vector<std::string>& candidates) {
    // Names go into XML, so characters such as & and < have to be escaped or the rule would not
    // parse.
    auto esc = [](const std::string& s) {
        gchar* e = g_markup_escape_text(s.c_str(), -1);
        std::string r = e;
        g_free(e);
        return r;
    };
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
        "<match target=\"pattern\"><test name=\"family\"><string>" +
        esc(family) + "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\">";
    // List order is the order of preference.
    for (const std::string& c : candidates)
        xml += "<string>" + esc(c) + "</string>";
    xml += "</edit></match></fontconfig>";
    FcConfig* config = FcConfigGetCurrent();
    if (!config) return false;
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()),
                                          FcTrue) == FcTrue;
}

} // namespace telvane::ui
