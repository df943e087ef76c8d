#pragma once

#include <memory>
#include <string>

struct _GdkPixbuf;

namespace websaver::platform {

// A picture read from a bitmap, icon, JPEG or GIF file. The reader is chosen
// by the file's extension, whatever the bytes are; other formats (PNG,
// metafiles) are not read.
class Picture {
public:
    // Pictures with more pixels than this are refused before they are
    // decoded: a few bytes of a GIF or JPEG header can claim gigabytes.
    static constexpr long long MaxPixels = 64LL * 1024 * 1024;

    // Null when the extension names no reader, or the file is missing,
    // damaged or has more than `maxPixels` pixels.
    static std::unique_ptr<Picture> Load(const std::string& path, long long maxPixels = MaxPixels);

    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int Width() const;
    int Height() const;
    // A copy stretched to exactly this size.
    std::unique_ptr<Picture> Stretched(int width, int height) const;
    // The pixels, for drawing; owned by the picture.
    _GdkPixbuf* Pixbuf() const { return Pixels; }

private:
    explicit Picture(_GdkPixbuf* pixels) : Pixels(pixels) {}
    _GdkPixbuf* Pixels;
};

} // namespace websaver::platform
