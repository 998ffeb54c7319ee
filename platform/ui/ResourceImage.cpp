#include "ResourceImage.h"

#include <gio/gio.h>

namespace telvane::ui {

namespace {

// The loader's name for a file name's suffix; empty when no loader knows it.
std::string FormatOfSuffix(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    const char* suffix = path.c_str() + dot + 1;
    std::string found;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f && found.empty(); f = f->next) {
        auto* format = static_cast<GdkPixbufFormat*>(f->data);
        gchar** extensions = gdk_pixbuf_format_get_extensions(format);
        for (gchar** e = extensions; e && *e && found.empty(); ++e) {
            if (g_ascii_strcasecmp(*e, suffix) != 0) continue;
            gchar* name = gdk_pixbuf_format_get_name(format);
            found = name;
            g_free(name);
        }
        g_strfreev(extensions);
    }
    g_slist_free(formats);
    return found;
}

} // namespace

GdkPixbuf* PixbufFromData(const guint8* data, std::size_t size, const std::string& type,
                          GError** error) {
    auto noImage = [error] {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                            "no image in the data");
    };
    // A loader refuses an empty write, and would then be dropped unclosed.
    if (size == 0) {
        noImage();
        return nullptr;
    }
    GdkPixbufLoader* loader = nullptr;
    if (!type.empty()) loader = gdk_pixbuf_loader_new_with_type(type.c_str(), nullptr);
    if (!loader) loader = gdk_pixbuf_loader_new();
    // A loader whose write fails has closed itself.
    bool ok = gdk_pixbuf_loader_write(loader, data, size, error) &&
              gdk_pixbuf_loader_close(loader, error);
    GdkPixbuf* p = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (p)
        g_object_ref(p);
    else if (ok)
        noImage();
    g_object_unref(loader);
    return p;
}

GdkPixbuf* PixbufFromResource(const std::string& path, GError** error) {
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, error);
    if (!bytes) return nullptr;
    gsize size = 0;
    const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes, &size));
    // Named, the format spares gdk-pixbuf its sniffing of the content, which reads the
    // desktop's whole MIME database for the first image.
    GdkPixbuf* p = PixbufFromData(data, size, FormatOfSuffix(path), error);
    g_bytes_unref(bytes);
    return p;
}

} // namespace telvane::ui
