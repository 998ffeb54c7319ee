// Images read from the program's resources and from stored bytes.
#include "platform/ui/ResourceImage.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace telvane::ui {
namespace {

// Criticals would mean a loader misused (closed twice, say); each one is counted.
int g_criticals = 0;

void CountCritical(const gchar*, GLogLevelFlags, const gchar*, gpointer) {
    ++g_criticals;
}

class ResourceImage : public ::testing::Test {
protected:
    void SetUp() override {
        g_criticals = 0;
        handler_ = g_log_set_handler("GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_CRITICAL),
                                     CountCritical, nullptr);
    }
    void TearDown() override {
        g_log_remove_handler("GdkPixbuf", handler_);
        EXPECT_EQ(g_criticals, 0);
    }
    static std::vector<guint8> Bytes(const char* path) {
        GBytes* b = g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        EXPECT_NE(b, nullptr) << path;
        if (!b) return {};
        gsize size = 0;
        const auto* data = static_cast<const guint8*>(g_bytes_get_data(b, &size));
        std::vector<guint8> v(data, data + size);
        g_bytes_unref(b);
        return v;
    }

private:
    guint handler_ = 0;
};

// The same pixels as GTK's own reading, for every size of the program's icon.
TEST_F(ResourceImage, ReadsEachIconAsGdkPixbufDoes) {
    for (int size : {72, 64, 48, 32, 16}) {
        std::string path = "/app/MAINICON/" + std::to_string(size) + ".png";
        GError* error = nullptr;
        GdkPixbuf* ours = PixbufFromResource(path, &error);
        ASSERT_NE(ours, nullptr) << path << ": " << (error ? error->message : "");
        GdkPixbuf* theirs = gdk_pixbuf_new_from_resource(path.c_str(), nullptr);
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(ours), size);
        EXPECT_EQ(gdk_pixbuf_get_height(ours), size);
        ASSERT_EQ(gdk_pixbuf_get_byte_length(ours), gdk_pixbuf_get_byte_length(theirs));
        EXPECT_EQ(gdk_pixbuf_get_n_channels(ours), gdk_pixbuf_get_n_channels(theirs));
        EXPECT_EQ(std::memcmp(gdk_pixbuf_read_pixels(ours), gdk_pixbuf_read_pixels(theirs),
                              gdk_pixbuf_get_byte_length(ours)),
                  0)
            << path;
        g_object_unref(ours);
        g_object_unref(theirs);
    }
}

// The format named, guessed, or named by a name no loader has: the same image.
TEST_F(ResourceImage, FormatNamedOrGuessed) {
    std::vector<guint8> png = Bytes("/app/MAINICON/32.png");
    for (const char* type : {"png", "", "no-such-format"}) {
        GError* error = nullptr;
        GdkPixbuf* p = PixbufFromData(png.data(), png.size(), type, &error);
        ASSERT_NE(p, nullptr) << "'" << type << "': " << (error ? error->message : "");
        EXPECT_EQ(gdk_pixbuf_get_width(p), 32) << type;
        g_object_unref(p);
    }
}

// What cannot be read says why, and leaves no loader half-closed.
TEST_F(ResourceImage, FailuresSayWhy) {
    std::vector<guint8> png = Bytes("/app/MAINICON/32.png");
    // Cut inside its header (a cut in the pixels gives the rows read so far, as GTK's own reading
    // does).
    std::vector<guint8> truncated(png.begin(), png.begin() + 20);
    std::vector<guint8> notAnImage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    struct Case {
        const char* what;
        std::vector<guint8> bytes;
        const char* type;
    };
    for (const Case& c :
         {Case{"truncated, named", truncated, "png"}, Case{"truncated, guessed", truncated, ""},
          Case{"text read as PNG", notAnImage, "png"}, Case{"text guessed", notAnImage, ""},
          Case{"nothing", {}, "png"}}) {
        GError* error = nullptr;
        GdkPixbuf* p = PixbufFromData(c.bytes.data(), c.bytes.size(), c.type, &error);
        EXPECT_EQ(p, nullptr) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_STRNE(error->message, "") << c.what;
        g_error_free(error);
        if (p) g_object_unref(p);
    }
    GError* error = nullptr;
    EXPECT_EQ(PixbufFromResource("/app/MAINICON/no-such.png", &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, G_RESOURCE_ERROR);
    g_error_free(error);
}

} // namespace
} // namespace telvane::ui
