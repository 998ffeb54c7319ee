#include "PdfLibrary.h"

#include "platform/ui/TextDomain.h"

#include <glib/gi18n-lib.h>
#include <gmodule.h>

namespace telvane::browser {

namespace {

template <class F> bool Find(GModule* module, const char* name, F& function) {
    gpointer symbol = nullptr;
    if (!g_module_symbol(module, name, &symbol)) return false;
    function = reinterpret_cast<F>(symbol);
    return true;
}

} // namespace

std::optional<PdfLibrary> PdfLibrary::Load(const char* file, std::string& error) {
    // Never closed: the library registers GObject types, which outlive any unloading.
    GModule* module = g_module_open(file, G_MODULE_BIND_LOCAL);
    if (module) {
        g_module_make_resident(module);
        PdfLibrary lib{};
        if (Find(module, "poppler_document_new_from_bytes", lib.documentNewFromBytes) &&
            Find(module, "poppler_document_get_n_pages", lib.documentGetNPages) &&
            Find(module, "poppler_document_get_page", lib.documentGetPage) &&
            Find(module, "poppler_page_get_size", lib.pageGetSize) &&
            Find(module, "poppler_page_render_for_printing", lib.pageRenderForPrinting))
            return lib;
    }
    // TRANSLATORS: the library's file name, then why it could not be opened.
    error = telvane::ui::FormatText(_("The preview needs %s, which cannot be opened: %s"), file,
                                    g_module_error());
    return std::nullopt;
}

const PdfLibrary* PdfLibrary::Open(std::string& error) {
    // The library is the process's once loaded, as is what was found in it.
    static std::string failure;
    static const std::optional<PdfLibrary> lib = Load(TELVANE_POPPLER_GLIB_SONAME, failure);
    if (!lib) error = failure;
    return lib ? &*lib : nullptr;
}

} // namespace telvane::browser
