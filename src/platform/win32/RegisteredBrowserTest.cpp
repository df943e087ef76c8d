// The command line that hands an address to the registered browser: the
// address stays one argument, whatever it holds and however the browser's
// command places it.

#include "platform/win32/RegisteredBrowser.h"

#include <gtest/gtest.h>

namespace websaver::platform {
namespace {

// One row of the table. The pointers refer to string literals, which live as long as the program,
// so rows can be copied freely.
struct CommandCase {
    // Becomes the last part of the test's name, where googletest takes letters, digits and
    // underscores, so it has no blanks.
    const char* Name;
    const wchar_t* Registered;
    const wchar_t* Address;
    const wchar_t* Expected;
};

class BrowserCommandLineTest : public testing::TestWithParam<CommandCase> {};

// Runs once for each row and compares the whole command line, so a stray blank or quote fails it
// too.
TEST_P(BrowserCommandLineTest, KeepsTheAddressOneArgument)
{
    const CommandCase& c = GetParam();
    EXPECT_EQ(BrowserCommandLine(c.Registered, c.Address), c.Expected);
}

// In the expected lines a quote in the address turns into %22 and a blank into %20, while carriage
// return and line feed vanish. %L is filled like %1, %* leaves nothing between its two blanks, and
// %% becomes a single percent sign.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserCommandLineTest,
    testing::Values(
        CommandCase{"QuotedPlaceholder", L"\"C:\\b\\browser.exe\" -- \"%1\"", L"http://x.org/a",
                    L"\"C:\\b\\browser.exe\" -- \"http://x.org/a\""},
        CommandCase{"QuoteInTheAddressCannotEndTheQuotes", L"\"C:\\b.exe\" \"%1\"", L"http://x.org/\" -evil \"",
                    L"\"C:\\b.exe\" \"http://x.org/%22%20-evil%20%22\""},
        CommandCase{"BlankCannotSplitAnUnquotedPlaceholder", L"b.exe %1", L"http://x.org/ --new-profile",
                    L"b.exe http://x.org/%20--new-profile"},
        CommandCase{"ControlCharactersDropped", L"b.exe \"%1\"", L"http://x.org/\r\nb", L"b.exe \"http://x.org/b\""},
        CommandCase{"NoPlaceholderAddsTheAddressQuoted", L"b.exe -nohome", L"http://x.org/",
                    L"b.exe -nohome \"http://x.org/\""},
        CommandCase{"LongNamePlaceholderAndOthersRemoved", L"b.exe \"%L\" %* 100%%", L"file:///C:/s/a.htm",
                    L"b.exe \"file:///C:/s/a.htm\"  100%"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.Name; });

} // namespace
} // namespace websaver::platform
