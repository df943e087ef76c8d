/*
 * Checks which folder is given for large temporary files as TMPDIR varies. Each case sets or
 * unsets the variable through a guard that restores it afterwards, then compares the exact string,
 * final slash included.
 */
#include "system/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using websaver::platform::UserFolders;

namespace {

// Sets TMPDIR for one case and puts back what was there.
class TmpDirVariable {
public:
    explicit TmpDirVariable(const char* value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            Saved = old;
        // A null value unsets the variable, which is a different case from setting it to "".
        if (value)
            ::setenv("TMPDIR", value, 1);
        else
            ::unsetenv("TMPDIR");
    }
    ~TmpDirVariable()
    {
        if (Saved)
            ::setenv("TMPDIR", Saved->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    // Stays nullopt when TMPDIR was unset, and the destructor then unsets it again.
    std::optional<std::string> Saved;
};

struct TempDirCase {
    const char* Name;
    const char* Value;
    std::string Expected;
};

class TempDirTest : public testing::TestWithParam<TempDirCase> {};

// Large files go on disk: /var/tmp unless the user chose a folder.
TEST_P(TempDirTest, IsTmpdirOrVarTmp)
{
    // Named so that it lives to the end of the test; a temporary would restore TMPDIR before the
    // next line.
    TmpDirVariable variable(GetParam().Value);
    EXPECT_EQ(UserFolders::TempDir(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TempDirTest,
                         testing::Values(TempDirCase{"Unset", nullptr, "/var/tmp/"},
                                         TempDirCase{"Empty", "", "/var/tmp/"},
                                         TempDirCase{"Relative", "tmp", "/var/tmp/"},
                                         TempDirCase{"Absolute", "/scratch", "/scratch/"},
                                         TempDirCase{"WithSlash", "/scratch/", "/scratch/"}),
                         [](const testing::TestParamInfo<TempDirCase>& info) { return info.param.Name; });

} // namespace
