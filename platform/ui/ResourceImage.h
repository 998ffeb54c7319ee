// Images among the program's resources.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <string>

namespace telvane::ui {

// An image from its file's bytes (a new reference), in the format a loader of that name reads
// (guessed from the bytes when empty or unknown); nullptr and the error when it cannot be read.
GdkPixbuf* PixbufFromData(const guint8* data, std::size_t size, const std::string& type,
                          GError** error);

// An image of the program's resources (a new reference), read in the format its name's suffix
// names; nullptr and the error when it cannot be read.
GdkPixbuf* PixbufFromResource(const std::string& path, GError** error);

} // namespace telvane::ui
