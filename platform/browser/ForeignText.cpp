/*
 * Repairs foreign text to valid UTF-8, then walks it by character, spelling out the unseen ones as
 * codes and copying the rest.
 */
#include "ForeignText.h"

#include <glib.h>

#include <cstdio>

namespace telvane::browser {

namespace {

bool Unseen(gunichar c, bool multiline) {
    if (multiline && (c == '\n' || c == '\t')) return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    // The direction marks, embeddings, overrides and isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string Visible(std::string_view text, bool multiline) {
    // With the length given, an embedded NUL also becomes U+FFFD, so the loop below stops only at
    // the real end.
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out;
    out.reserve(text.size());
    for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (Unseen(c, multiline)) {
            char name[16];
            std::snprintf(name, sizeof name, "<U+%04X>", unsigned(c));
            out += name;
        } else {
            out.append(p, size_t(g_utf8_next_char(p) - p));
        }
    }
    g_free(valid);
    return out;
}

std::string Isolated(std::string_view text) {
    // Visible has already spelled out a U+2069 within the text, so it cannot close the isolate
    // early.
    return "\u2068" + Visible(text) + "\u2069";
}

} // namespace telvane::browser
