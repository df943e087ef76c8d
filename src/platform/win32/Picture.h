#pragma once

#include <string>

#include <windows.h>

namespace websaver::platform {

// A picture file (PNG, JPEG, GIF, BMP) decoded by GDI+ and stretched to
// width × height; null when the file is not a picture GDI+ reads. The
// caller owns the bitmap.
HBITMAP LoadStretchedPicture(const std::string& path, int width, int height);

} // namespace websaver::platform
