#include "TextDomain.h"

#include <glib/gi18n-lib.h>

#include <clocale>
#include <cstdarg>

namespace telvane::ui {

namespace {

// Looked up from where the program runs, so that a build runs with its own catalogues and an
// installed copy finds them under whatever prefix it was unpacked to; the configured folder only
// when neither is there.
std::string CatalogueFolder() {
    std::string found = TELVANE_LOCALEDIR;
    char* program = g_file_read_link("/proc/self/exe", nullptr);
    if (!program) return found;
    char* dir = g_path_get_dirname(program);
    // The build tree compiles them into <build>/locale, beside the programs.
    for (const char* relative : {"locale", TELVANE_LOCALEDIR_FROM_BINDIR}) {
        char* candidate = g_build_filename(dir, relative, nullptr);
        bool there = g_file_test(candidate, G_FILE_TEST_IS_DIR);
        if (there) found = candidate;
        g_free(candidate);
        if (there) break;
    }
    g_free(dir);
    g_free(program);
    return found;
}

} // namespace

void SetUpTextDomain() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE, CatalogueFolder().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = g_strdup_vprintf(format, args);
    va_end(args);
    std::string out(text);
    g_free(text);
    return out;
}

} // namespace telvane::ui
