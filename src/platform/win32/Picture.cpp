/*
 * Decodes a picture file with GDI+ and redraws it at the requested size. GDI+ is started and shut
 * down within each call, so callers need no setup and the result is a plain GDI bitmap.
 */
#include "platform/win32/Picture.h"

#include "platform/win32/WideText.h"

// GDI+ wants the COM declarations that the lean Windows headers leave out.
#include <objidl.h>

#include <gdiplus.h>

namespace websaver::platform {

HBITMAP LoadStretchedPicture(const std::string& path, int width, int height)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return nullptr;
    HBITMAP result = nullptr;
    {
        Gdiplus::Bitmap source(WindowsPath(path).c_str());
        if (source.GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Bitmap stretched(width, height, PixelFormat32bppARGB);
            Gdiplus::Graphics canvas(&stretched);
            canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            if (canvas.DrawImage(&source, 0, 0, width, height) == Gdiplus::Ok)
                stretched.GetHBITMAP(Gdiplus::Color(0, 0, 0), &result);
        }
    }
    // The inner block has ended, so the GDI+ objects are destroyed before shutdown, as GDI+
    // requires.
    Gdiplus::GdiplusShutdown(token);
    return result;
}

} // namespace websaver::platform
