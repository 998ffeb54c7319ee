// The print preview's PDF reader, opened at run time: the functions found must be the ones
// named, and a reader that cannot be opened must be said so, naming the file.
#include "platform/browser/PdfLibrary.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using telvane::browser::PdfLibrary;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Two pages: A4 portrait with a black square at its top left, then A4 landscape, blank.
GBytes* TwoPages() {
    auto* pdf = new std::string;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, pdf, 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, 0, 0, 100, 100);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_pdf_surface_set_size(surface, 842, 595);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return g_bytes_new_with_free_func(
        pdf->data(), pdf->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, pdf);
}

TEST(PdfLibraryTest, ReadsAndDrawsPagesThroughTheFunctionsFound) {
    std::string error;
    const PdfLibrary* lib = PdfLibrary::Open(error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(PdfLibrary::Open(error), lib); // opened once

    GBytes* bytes = TwoPages();
    GError* gerror = nullptr;
    PopplerDocument* doc = lib->documentNewFromBytes(bytes, nullptr, &gerror);
    ASSERT_NE(doc, nullptr) << (gerror ? gerror->message : "");
    ASSERT_EQ(lib->documentGetNPages(doc), 2);

    const struct { double width, height; } sizes[] = {{595, 842}, {842, 595}};
    for (int i = 0; i < 2; ++i) {
        PopplerPage* page = lib->documentGetPage(doc, i);
        ASSERT_NE(page, nullptr);
        double w = 0, h = 0;
        lib->pageGetSize(page, &w, &h);
        EXPECT_DOUBLE_EQ(w, sizes[i].width) << "page " << i;
        EXPECT_DOUBLE_EQ(h, sizes[i].height) << "page " << i;
        g_object_unref(page);
    }

    // The first page drawn at a quarter of its size: black inside the square, white outside.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 149, 211);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, 0.25, 0.25);
    PopplerPage* first = lib->documentGetPage(doc, 0);
    lib->pageRenderForPrinting(first, cr);
    g_object_unref(first);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    auto pixel = [&](int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
        return reinterpret_cast<const guint32*>(row)[x] & 0xffffff;
    };
    EXPECT_EQ(pixel(10, 10), 0x000000u);
    EXPECT_EQ(pixel(100, 150), 0xffffffu);
    cairo_surface_destroy(image);

    g_object_unref(doc);
    g_bytes_unref(bytes);
}

TEST(PdfLibraryTest, AReaderThatCannotBeOpenedIsNamed) {
    std::string error;
    EXPECT_FALSE(PdfLibrary::Load("libtelvane-no-such-reader.so.0", error));
    EXPECT_NE(error.find("libtelvane-no-such-reader.so.0"), std::string::npos) << error;
    // A library without the reader's functions is refused as well.
    error.clear();
    EXPECT_FALSE(PdfLibrary::Load("libglib-2.0.so.0", error));
    EXPECT_NE(error.find("libglib-2.0.so.0"), std::string::npos) << error;
}

} // namespace
