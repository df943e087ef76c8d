/*
 * Checks when a static picture is accepted, using real files in a temporary folder whose work and
 * exe subfolders form the item context. The tests look at the answer and, where it matters, at the
 * reference left in the settings.
 */
#include "display_properties/StaticPreview.h"
#include "startup/SaverSetting.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace websaver;
using websaver::test::TempFolder;

namespace {

class StaticPreviewTest : public testing::Test {
protected:
    ItemContext Items() const { return ItemContext{false, Root.Path() + "work/", Root.Path() + "exe/", "", nullptr}; }
    TempFolder Root;
    TSaverSetting Setting;
};

TEST_F(StaticPreviewTest, AnExistingPictureIsUsedByItsResolvedPath)
{
    const std::string picture = Root.Write("exe/sample/ocean.jpg", "jpeg");
    Setting.Build_UseStaticPreview = true;
    // The bare name is found in exe/sample/, and the setting then holds the full path.
    Setting.Build_StaticImage = "ocean.jpg";
    EXPECT_TRUE(StaticPreviewAvailable(Setting, Items()));
    EXPECT_EQ(Setting.Build_StaticImage, picture);
}

TEST_F(StaticPreviewTest, AnEmptyOrMissingPictureGivesTheNameForm)
{
    Setting.Build_UseStaticPreview = true;
    for (const char* reference : {"", "missing.jpg", "C:\\pictures\\missing.jpg"}) {
        Setting.Build_StaticImage = reference;
        EXPECT_FALSE(StaticPreviewAvailable(Setting, Items())) << reference;
    }
}

TEST_F(StaticPreviewTest, WithoutTheRequestThePictureIsNeverResolved)
{
    // The picture exists, so the false answer can come only from the missing request.
    Root.Write("exe/sample/ocean.jpg", "jpeg");
    Setting.Build_UseStaticPreview = false;
    Setting.Build_StaticImage = "ocean.jpg";
    EXPECT_FALSE(StaticPreviewAvailable(Setting, Items()));
    EXPECT_EQ(Setting.Build_StaticImage, "ocean.jpg");
}

} // namespace
