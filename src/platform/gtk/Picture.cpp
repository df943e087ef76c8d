#include "platform/gtk/Picture.h"

#include "system/CallbackGuard.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <string_view>

namespace websaver::platform {

namespace {

// The reader of each extension the dialog's pictures may have.
const char* ReaderForExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    gchar* lowered = g_ascii_strdown(path.c_str() + dot + 1, -1);
    const std::string_view extension = lowered;
    const char* reader = nullptr;
    if (extension == "bmp")
        reader = "bmp";
    else if (extension == "ico")
        reader = "ico";
    else if (extension == "jpg" || extension == "jpeg")
        reader = "jpeg";
    else if (extension == "gif")
        reader = "gif";
    g_free(lowered);
    return reader;
}

// Tells the reader to stop before it allocates anything for a picture
// larger than the bound: a zero size ends the loading with an error.
void RefuseHugeSize(GdkPixbufLoader* loader, gint width, gint height, gpointer maxPixels)
{
    GuardCallback("picture size check", [&] {
        if (static_cast<long long>(width) * height > *static_cast<const long long*>(maxPixels))
            gdk_pixbuf_loader_set_size(loader, 0, 0);
    });
}

} // namespace

std::unique_ptr<Picture> Picture::Load(const std::string& path, long long maxPixels)
{
    const char* reader = ReaderForExtension(path);
    if (!reader)
        return nullptr;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(reader, nullptr);
    if (!loader) {
        std::fclose(file);
        return nullptr;
    }
    g_signal_connect(loader, "size-prepared", G_CALLBACK(RefuseHugeSize), &maxPixels);

    // Fed in pieces, so a large file is never held whole; a reader that
    // finds the data damaged stops the feeding.
    bool fed = true;
    char buffer[64 * 1024];
    size_t count;
    while (fed && (count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        fed = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(buffer), count, nullptr);
    fed = fed && !std::ferror(file);
    std::fclose(file);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);

    GdkPixbuf* pixels = fed && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixels)
        g_object_ref(pixels);
    g_object_unref(loader);
    if (!pixels)
        return nullptr;
    return std::unique_ptr<Picture>(new Picture(pixels));
}

Picture::~Picture()
{
    g_object_unref(Pixels);
}

int Picture::Width() const
{
    return gdk_pixbuf_get_width(Pixels);
}

int Picture::Height() const
{
    return gdk_pixbuf_get_height(Pixels);
}

std::unique_ptr<Picture> Picture::Stretched(int width, int height) const
{
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(Pixels, width, height, GDK_INTERP_BILINEAR);
    if (!scaled)
        return nullptr;
    return std::unique_ptr<Picture>(new Picture(scaled));
}

} // namespace websaver::platform
