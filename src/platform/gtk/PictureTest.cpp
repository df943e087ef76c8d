/*
 * Exercises platform::Picture on small files written to disk for each test. BMP, ICO and JPEG
 * inputs come from gdk-pixbuf itself, GIF inputs from literal bytes, and the resulting path goes
 * to Load, whose result tests false when the file is refused. The tests check the size read and
 * the size after stretching, then refusals by name, content and pixel count.
 */
#include "platform/gtk/Picture.h"

#include "TempFolder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

using namespace websaver;
using websaver::test::TempFolder;

namespace {

// A 2 × 1 GIF: gdk-pixbuf writes no GIF files of its own.
const std::string TinyGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                          "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b",
                          35);

// The header of a GIF that claims 50000 × 50000 pixels, as a few bytes can.
const std::string HugeGif("GIF89a\x50\xc3\x50\xc3\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                          "\x2c\x00\x00\x00\x00\x50\xc3\x50\xc3\x00\x02\x02\x44\x0a\x00\x3b",
                          35);

class PictureTest : public testing::Test {
protected:
    // A 6 × 4 picture written by gdk-pixbuf in `format` under `name`.
    std::string Saved(const std::string& name, const char* format)
    {
        GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6, 4);
        // gdk_pixbuf_new leaves the pixels uninitialised, so they are filled before saving. The
        // colour is RGBA; its last byte has no effect without an alpha channel.
        gdk_pixbuf_fill(pixels, 0x3366ccff);
        const std::string path = Root.Path() + name;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the pixbuf is
        // also still released after a failure.
        EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), format, nullptr, nullptr)) << name;
        g_object_unref(pixels);
        return path;
    }

    // googletest builds a new fixture for each test, so tests can reuse file names.
    TempFolder Root;
};

struct ReadableCase {
    // Becomes the suffix of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* Name;
    const char* File;
    const char* Format;
};

class ReadablePictureTest : public PictureTest, public testing::WithParamInterface<ReadableCase> {};

TEST_P(ReadablePictureTest, ReadsThePictureOfItsExtension)
{
    const std::unique_ptr<platform::Picture> picture =
        platform::Picture::Load(Saved(GetParam().File, GetParam().Format));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 6);
    EXPECT_EQ(picture->Height(), 4);
    // 6 × 4 is 1.5 wide to 1 high and 468 × 60 is 7.8 to 1: the proportions are not kept.
    const std::unique_ptr<platform::Picture> stretched = picture->Stretched(468, 60);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->Width(), 468);
    EXPECT_EQ(stretched->Height(), 60);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadablePictureTest,
                         testing::Values(ReadableCase{"Bitmap", "banner.bmp", "bmp"},
                                         ReadableCase{"Icon", "banner.ico", "ico"},
                                         ReadableCase{"Jpeg", "banner.jpg", "jpeg"},
                                         ReadableCase{"JpegLongExtension", "banner.jpeg", "jpeg"},
                                         ReadableCase{"ExtensionInCapitals", "BANNER.JPG", "jpeg"}),
                         [](const testing::TestParamInfo<ReadableCase>& info) { return info.param.Name; });

TEST_F(PictureTest, ReadsGif)
{
    const std::unique_ptr<platform::Picture> picture = platform::Picture::Load(Root.Write("banner.gif", TinyGif));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 2);
    EXPECT_EQ(picture->Height(), 1);
}

TEST_F(PictureTest, RefusesWhatItDoesNotRead)
{
    const std::string jpeg = test::ReadFile(Saved("real.jpg", "jpeg"));
    const std::string png = test::ReadFile(Saved("real.png", "png"));
    // Every file is written before the first Load, so each row needs a path of its own. The JPEG
    // bytes are whole except in the cut-off row, which leaves the name as the reason for refusal.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"png format", Saved("banner.png", "png")},
        {"png bytes named jpg", Root.Write("banner.jpg", png)},
        {"no extension", Root.Write("banner", jpeg)},
        {"extension of a folder", Root.Write("pictures.jpg/banner", jpeg)},
        {"text named gif", Root.Write("banner.gif", "not a picture at all")},
        {"cut-off jpeg", Root.Write("cut.jpg", jpeg.substr(0, jpeg.size() / 2))},
        {"empty bitmap", Root.Write("empty.bmp", "")},
        {"missing file", Root.Path() + "missing.jpg"},
        {"header of a huge picture", Root.Write("huge.gif", HugeGif)},
    };
    for (const auto& [what, path] : refused)
        EXPECT_FALSE(platform::Picture::Load(path)) << what;
}

TEST_F(PictureTest, PictureAboveThePixelBoundIsRefused)
{
    for (const char* format : {"jpeg", "bmp"}) {
        const std::string path = Saved(std::string("six-by-four.") + (format[0] == 'j' ? "jpg" : "bmp"), format);
        // 6 × 4 is 24 pixels: a bound of 23 refuses the picture, and 24 itself is still allowed.
        EXPECT_FALSE(platform::Picture::Load(path, 23)) << format;
        EXPECT_TRUE(platform::Picture::Load(path, 24)) << format;
    }
    const std::string gif = Root.Write("two.gif", TinyGif);
    EXPECT_FALSE(platform::Picture::Load(gif, 1));
    EXPECT_TRUE(platform::Picture::Load(gif, 2));
}

} // namespace
