// The PDF reader (poppler-glib) that the print preview draws the engine's print output with,
// opened when the first preview needs it rather than at every start: linked, it and what it
// brings (NSS, the image codecs) cost every start some 18,000 symbol look-ups and 2.8 MB of
// memory, for a window most sessions never open.
#pragma once

#include <poppler.h>

#include <optional>
#include <string>

namespace telvane::browser {

struct PdfLibrary {
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes;
    decltype(&poppler_document_get_n_pages) documentGetNPages;
    decltype(&poppler_document_get_page) documentGetPage;
    decltype(&poppler_page_get_size) pageGetSize;
    decltype(&poppler_page_render_for_printing) pageRenderForPrinting;

    // Opens it on first use (GUI thread); null with why in error when it cannot be.
    static const PdfLibrary* Open(std::string& error);
    // Opens the library of that file name and finds the functions; empty with why in error.
    // Once opened, a library stays loaded.
    static std::optional<PdfLibrary> Load(const char* file, std::string& error);
};

} // namespace telvane::browser
