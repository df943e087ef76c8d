/*
 * Checks the sign-in window without a real browser. A table of typed addresses goes through
 * SignInAddress, and a TSignInForm runs on a FakeSignInView that records what the form asks for.
 * The tests act as the window: they call FormShow first, then the handlers in the order a user and
 * a page would cause them, and compare the recorded texts and browser commands after the steps.
 */
#include "web/SignInForm.h"

#include <gtest/gtest.h>

#include <vector>

using namespace websaver;

namespace {

// One row of the table; nullopt in Opened means that the address is refused. Name becomes the end
// of the test's name, so it has to be unique and made of letters, digits or underscores, or
// GoogleTest rejects the suite.
struct AddressCase {
    const char* Name;
    std::string Typed;
    std::optional<std::string> Opened;
};

class SignInAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(SignInAddressTest, OpensWebAddressesOnly)
{
    EXPECT_EQ(SignInAddress(GetParam().Typed), GetParam().Opened);
}

// A colon alone does not decide: "localhost:8080/login" is a host with a port and gets https,
// while "about:blank" is a scheme and is refused. Blanks and line ends around the address are
// dropped, but the case of the scheme is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInAddressTest,
    testing::Values(AddressCase{"Https", "https://example.org/login", "https://example.org/login"},
                    AddressCase{"HttpInCapitals", "HTTP://127.0.0.1:8080/", "HTTP://127.0.0.1:8080/"},
                    AddressCase{"BlanksAround", "  http://a.org/ \n", "http://a.org/"},
                    AddressCase{"HostAlone", "example.org", "https://example.org"},
                    AddressCase{"HostWithPortAndPath", "localhost:8080/login", "https://localhost:8080/login"},
                    AddressCase{"Empty", "   ", std::nullopt},
                    AddressCase{"File", "file:///etc/passwd", std::nullopt},
                    AddressCase{"Script", "javascript:alert(1)", std::nullopt},
                    AddressCase{"Data", "data:text/html,<b>x</b>", std::nullopt},
                    AddressCase{"About", "about:blank", std::nullopt},
                    AddressCase{"OtherSchemeWithSlashes", "ftp://example.org/", std::nullopt},
                    AddressCase{"LocalPath", "/home/ann/page.html", std::nullopt},
                    AddressCase{"Words", "sign in here", std::nullopt}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.Name; });

// Setters overwrite a field, so a test sees the last value; browser commands append to Calls, so
// it sees their order. Nothing here calls back into the form: a test has to report a page by
// calling PageChanged itself.
class FakeSignInView final : public SignInView {
public:
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetAddressText(const std::string& text) override { Address = text; }
    void FocusAddressEntry() override { Focused = true; }
    void SetBackEnabled(bool enabled) override { BackEnabled = enabled; }
    void SetStatusText(const std::string& text) override { Status = text; }
    void Navigate(const std::string& address) override { Calls.push_back("navigate " + address); }
    void GoBack() override { Calls.push_back("back"); }
    void Reload() override { Calls.push_back("reload"); }

    std::string Caption, Address, Status;
    bool Focused = false;
    // Starts as true so that finding it false after FormShow proves that the form turned the
    // button off.
    bool BackEnabled = true;
    std::vector<std::string> Calls;
};

TEST(SignInFormTest, OpensAtTheAddressGivenOrWaitsForOneInTheEntry)
{
    FakeSignInView view;
    TSignInForm form(SignInServices{view, "example.org/login"});
    form.FormShow();
    EXPECT_EQ(view.Calls, std::vector<std::string>{"navigate https://example.org/login"});
    EXPECT_EQ(view.Address, "https://example.org/login");
    EXPECT_EQ(view.Caption, "Sign in to a site");
    EXPECT_FALSE(view.BackEnabled);
    EXPECT_FALSE(view.Focused);

    // Both starts leave the window without a page and the cursor in the entry. The refused address
    // stays there to be corrected and is explained in the status; an empty one is no mistake and
    // gets no message.
    for (const std::string first : {"", "file:///etc/passwd"}) {
        FakeSignInView empty;
        TSignInForm waiting(SignInServices{empty, first});
        waiting.FormShow();
        EXPECT_TRUE(empty.Calls.empty()) << first;
        EXPECT_TRUE(empty.Focused) << first;
        EXPECT_EQ(empty.Address, first);
        EXPECT_EQ(empty.Status.empty(), first.empty()) << first;
    }
}

TEST(SignInFormTest, TheEntryTheButtonsAndThePageDriveTheWindow)
{
    FakeSignInView view;
    TSignInForm form(SignInServices{view, ""});
    form.FormShow();
    form.AddressEntryActivate("javascript:alert(1)");
    EXPECT_TRUE(view.Calls.empty());
    EXPECT_FALSE(view.Status.empty());
    form.AddressEntryActivate("http://127.0.0.1:8000/login");
    EXPECT_TRUE(view.Status.empty()) << "the refusal stayed after a good address";
    // The page reports another address than the one opened, /home after /login, and the entry has
    // to follow the page.
    form.PageChanged("http://127.0.0.1:8000/home", true);
    EXPECT_EQ(view.Address, "http://127.0.0.1:8000/home");
    EXPECT_TRUE(view.BackEnabled);
    form.BackButtonClick();
    form.ReloadButtonClick();
    // The refused address has left no command here. The extra parentheses keep the macro from
    // taking the commas between the braces as its own.
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"navigate http://127.0.0.1:8000/login", "back", "reload"}));
    form.TitleChanged("Dashboard");
    EXPECT_EQ(view.Caption, "Dashboard - Sign in to a site");
    // Without a title the separator goes too, so the caption does not begin with " - ".
    form.TitleChanged("");
    EXPECT_EQ(view.Caption, "Sign in to a site");
}

} // namespace
