/*
 * Runs the two preview forms against a fake view and a fake desktop and checks what they asked of
 * them. The fixture holds the process data, the view and the desktop; a form gets references to
 * these, so a test can change the view or the settings between two events and read the effect
 * afterwards. The sizing table covers the arithmetic of FormCreate, and the other tests cover the
 * parent's life, the labels, the link and the picture.
 */
#include "display_properties/CommercePreviewForm.h"
#include "display_properties/FakePreviewView.h"
#include "display_properties/OtherPreviewForm.h"
#include "startup/Startup.h"

#include <gtest/gtest.h>

using namespace websaver;
using namespace websaver::test;

namespace {

using C = PreviewControl;
using Rect = FakePreviewView::Rect;

class PreviewFormTest : public testing::Test {
protected:
    PreviewFormTest()
    {
        Process.Start.RunMode = RunModePreview;
        // Any number but 0 makes FormCreate fit the form to the parent; with 0 it returns before
        // asking for a size.
        Process.Start.ParentWindowHandle = 0x400001;
        Process.Folder.SaverName = "Ocean Waves";
        Process.Setting.Build_StaticImage = "/work/ocean.jpg";
    }

    PreviewServices Services() { return PreviewServices{Process, View, Desktop}; }

    SaverProcess Process;
    FakePreviewView View;
    FakeShell Desktop;
};

struct SizingCase {
    const char* Name;
    PreviewFrame Frame;
    WindowSize Parent;
    Rect Expected;
};

class PreviewSizingTest : public PreviewFormTest, public testing::WithParamInterface<SizingCase> {};

// The frame lies above and left of the parent, out of sight; the client area
// covers the parent and reaches 10 pixels past its right and bottom edges.
TEST_P(PreviewSizingTest, ClientAreaCoversTheParent)
{
    const SizingCase& c = GetParam();
    View.FrameSizes = c.Frame;
    View.Parent = c.Parent;
    TOtherPreviewForm form(Services());
    form.FormCreate();
    // Stops here when nothing was recorded, since the next line indexes the first entry.
    ASSERT_EQ(View.Bounds.size(), 1u);
    EXPECT_EQ(View.Bounds[0], c.Expected);
    EXPECT_EQ(View.Closes, 0);
}

// FramedWindow worked through: left is 517 - 525 = -8 and top is 392 - 416 = -24; the width is 152
// + 8 + 10 = 170 and the height 112 + 24 + 10 = 146. Without a frame both offsets are 0 and just
// the 10 pixels are added.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewSizingTest,
    testing::Values(
        // Frames 4 pixels wide: the picture at client 4,4 begins at the parent's corner.
        SizingCase{"FramedWindow", {517, 392, 525, 416}, {152, 112}, {-8, -24, 170, 146}},
        SizingCase{"FrameOfFourPixelsAllRound", {696, 480, 704, 488}, {152, 112}, {-8, -8, 170, 130}},
        SizingCase{"ChildWithoutFrame", {517, 392, 517, 392}, {152, 112}, {0, 0, 162, 122}},
        SizingCase{"LargeParent", {517, 392, 517, 392}, {1024, 768}, {0, 0, 1034, 778}}),
    [](const testing::TestParamInfo<SizingCase>& info) { return info.param.Name; });

TEST_F(PreviewFormTest, FollowsTheParentsSizeAndEndsWithIt)
{
    View.FrameSizes = {517, 392, 517, 392};
    TCommercePreviewForm form(Services());
    form.FormCreate();
    View.Parent = WindowSize{300, 200};
    form.ParentResized();
    // The second entry comes from ParentResized: 300 + 10 and 200 + 10, with no frame to add.
    EXPECT_EQ(View.Bounds, (std::vector<Rect>{{0, 0, 162, 122}, {0, 0, 310, 210}}));
    EXPECT_EQ(View.Closes, 0);
    form.ParentDestroyed();
    EXPECT_EQ(View.Closes, 1);
}

TEST_F(PreviewFormTest, AParentThatIsNoWindowEndsThePreviewAtOnce)
{
    // The handle is still set, so the form does ask for the size, gets none and closes without
    // setting bounds.
    View.Parent = std::nullopt;
    TOtherPreviewForm form(Services());
    form.FormCreate();
    EXPECT_EQ(View.Closes, 1);
    EXPECT_TRUE(View.Bounds.empty());
}

TEST_F(PreviewFormTest, WithoutParentTheWindowKeepsItsDesignSize)
{
    Process.Start.ParentWindowHandle = 0;
    // With no size to be had, a form that asked for one in spite of the zero handle would close,
    // and the count below would show it.
    View.Parent = std::nullopt;
    TCommercePreviewForm form(Services());
    form.FormCreate();
    EXPECT_TRUE(View.Bounds.empty());
    EXPECT_EQ(View.Closes, 0);
}

TEST_F(PreviewFormTest, NameFormShowsTheNameAndTheCreditUnlessHidden)
{
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        // A fresh view for each round, with both labels visible at first, so that a hidden credit
        // must come from FormShow.
        View = FakePreviewView{};
        View.Visible = {C::Label1, C::Label2};
        Process.Setting.Hide2VexelText = hide;
        TOtherPreviewForm form(Services());
        form.FormShow();
        EXPECT_EQ(View.Texts[C::Label1], "Ocean Waves");
        EXPECT_EQ(View.Visible.count(C::Label2), hide ? 0u : 1u);
        EXPECT_TRUE(View.TaskbarHidden);
        EXPECT_TRUE(View.Loaded.empty()) << "the name form reads no picture";
    }
}

TEST_F(PreviewFormTest, CreditLinkOpensTheMakersAddress)
{
    TOtherPreviewForm form(Services());
    form.Label2Click();
    EXPECT_EQ(Desktop.Opened, (std::vector<std::string>{"web https://maker.example/"}));
}

TEST_F(PreviewFormTest, PictureFormShowsThePictureOrElseTheName)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable);
        View = FakePreviewView{};
        // An unreadable picture is still asked for once; the name label then takes its place,
        // while a readable one leaves that label without text.
        View.PictureReadable = readable;
        TCommercePreviewForm form(Services());
        form.FormShow();
        EXPECT_EQ(View.Loaded, (std::vector<std::string>{"/work/ocean.jpg"}));
        EXPECT_TRUE(View.TaskbarHidden);
        EXPECT_EQ(View.Visible.count(C::Label1), readable ? 0u : 1u);
        EXPECT_EQ(View.Texts.count(C::Label1), readable ? 0u : 1u);
        if (!readable) {
            EXPECT_EQ(View.Texts[C::Label1], "Ocean Waves");
        }
    }
}

} // namespace
