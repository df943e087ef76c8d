/*
 * Checks the verdict on files that might take over the process by comparing the exact reason
 * returned. A table varies the permission bits of one script, and a separate test covers what bits
 * cannot express: a missing path, a folder, the running program and a foreign owner.
 */
#include "platform/posix/RuntimeExec.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace websaver::platform;
using websaver::test::TempFolder;

namespace {

struct RuntimeFileCase {
    const char* Name;
    unsigned Mode;
    const char* Refusal; // null when the file may take the run
};

class RuntimeFileTest : public testing::TestWithParam<RuntimeFileCase> {};

TEST_P(RuntimeFileTest, TakesOnlyAnExecutableThatNobodyElseCanWrite)
{
    const RuntimeFileCase& c = GetParam();
    TempFolder root;
    const std::string path = root.Write("websaver", "#!/bin/sh\n");
    std::filesystem::permissions(path, std::filesystem::perms(c.Mode));
    // A null refusal is compared as the empty string, the answer for a file that may run.
    EXPECT_EQ(WhyNotARuntimeToRun(path), c.Refusal ? c.Refusal : "");
}

// 0775 and 0757 each add a single write bit to the accepted 0755. 0644 has no execute bit at all,
// which access refuses even to root.
INSTANTIATE_TEST_SUITE_P(Table, RuntimeFileTest,
                         testing::Values(RuntimeFileCase{"Executable", 0755, nullptr},
                                         RuntimeFileCase{"OwnerOnly", 0700, nullptr},
                                         RuntimeFileCase{"GroupWritable", 0775, "others may write it"},
                                         RuntimeFileCase{"WorldWritable", 0757, "others may write it"},
                                         RuntimeFileCase{"NotExecutable", 0644, "not executable"}),
                         [](const testing::TestParamInfo<RuntimeFileCase>& info) { return info.param.Name; });

TEST(RuntimeFileTest, RefusesWhatIsNoRuntimeFileOfOurs)
{
    TempFolder root;
    EXPECT_EQ(WhyNotARuntimeToRun(root.Path() + "missing"), "No such file or directory");
    EXPECT_EQ(WhyNotARuntimeToRun(root.Path()), "not a regular file");
    EXPECT_EQ(WhyNotARuntimeToRun("/proc/self/exe"), "it is this program itself");

    const std::string other = root.Write("other", "#!/bin/sh\n");
    // With mode 0755 the file passes the checks before ownership, so the owner alone decides the
    // result.
    std::filesystem::permissions(other, std::filesystem::perms(0755));
    if (::chown(other.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    EXPECT_EQ(WhyNotARuntimeToRun(other), "owned by another user");
}

} // namespace
