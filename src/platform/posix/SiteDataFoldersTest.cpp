/*
 * Runs SiteDataFolders and KeepSiteDataPrivate against real temporary folders, with shell scripts
 * standing in for the sign-in window and the engine's network process. Each test builds a small
 * tree, makes the calls, and compares what is left on disk with the expected names, contents or
 * modes. A second folder, reached only through links, shows whether a link was followed. The
 * sign-in test depends on real timing: its waits are tuned to the sleeps in its scripts, so the
 * two have to change together.
 */
#include "platform/posix/SiteDataFolders.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace websaver::platform;
using websaver::test::ModeOf;
using websaver::test::ReadFile;
using websaver::test::Snapshot;
using websaver::test::TempFolder;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Polls for up to about ten seconds (1000 waits of 10 ms), then asks once more for the result. The
// condition therefore runs again after it has held, and must give the same answer when repeated.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

TEST(SiteDataFoldersTest, ForgettingEmptiesTheFoldersWithoutFollowingLinks)
{
    TempFolder root, elsewhere;
    elsewhere.Write("keep.txt", "not the engine's");
    root.Write("data/cookies.sqlite", "signed in");
    root.Write("data/storage/site/local.db", "x");
    fs::create_directory_symlink(elsewhere.Path(), root.Path() + "data/link");
    root.Write("cache/WebKitCache/entry", "page");
    fs::create_directory_symlink(elsewhere.Path(), root.Path() + "linked-cache");

    // Of the four folders, the missing one counts as already empty, while the one that is itself a
    // link is reported and left in place. That is why exactly one problem is expected.
    SiteDataFolders sites("/nonexistent", {root.Path() + "data/", root.Path() + "cache/", root.Path() + "missing/",
                                           root.Path() + "linked-cache/"});
    const std::vector<std::string> problems = sites.Forget();
    ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("linked-cache"), std::string::npos);
    // The folders themselves survive and only their contents go, including the link inside data,
    // which is removed as a link.
    EXPECT_EQ(Snapshot(root.Path()), (Files{{"data", "/"}, {"cache", "/"}, {"linked-cache", "-> " + elsewhere.Path()}}));
    EXPECT_EQ(Snapshot(elsewhere.Path()), (Files{{"keep.txt", "not the engine's"}}));
}

TEST(SiteDataFoldersTest, TheSignInWindowStartsWithTheAddressAsOneArgumentAndClosesBeforeForgetting)
{
    TempFolder root;
    const std::string data = root.Path() + "data/";
    fs::create_directory(data);
    // A stand-in runtime that writes its arguments, and as it is asked to
    // close writes into the site data as the window would; its stand-in
    // network process writes there once the runtime has gone, as the
    // engine's does.
    const std::string network = root.Write("WebKitNetworkProcess", "#!/bin/sh\n"
                                                                   "trap '' TERM\n"
                                                                   "while kill -0 \"$1\" 2>/dev/null; do sleep 0.05; done\n"
                                                                   "sleep 0.3\n"
                                                                   "echo late > '" + data + "network'\n");
    // The runtime hands its own process id ($$) to the network script, which polls it with kill -0
    // to learn when the runtime has gone. Printing one argument per line makes an address split at
    // its space visible as an extra line.
    const std::string runtime = root.Write("runtime", "#!/bin/sh\n"
                                                      "'" + network + "' $$ &\n"
                                                      "printf '%s\\n' \"$@\" > '" + root.Path() + "arguments'\n"
                                                      "trap \"echo late > '" + data + "window'; exit 0\" TERM\n"
                                                      "while :; do sleep 0.05; done\n");
    fs::permissions(network, fs::perms(0700));
    fs::permissions(runtime, fs::perms(0700));
    SiteDataFolders sites(runtime, {data});

    // The space and the semicolon would break the address apart, or run a second command, if it
    // passed through a shell.
    ASSERT_TRUE(sites.OpenSignInWindow("https://example.org/a b;rm -rf ~"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root.Path() + "arguments"); }));
    EXPECT_EQ(ReadFile(root.Path() + "arguments"), "--sign-in\nhttps://example.org/a b;rm -rf ~\n");
    fs::remove(root.Path() + "arguments");
    // With a window already open the call still succeeds but starts nothing. The arguments file
    // was removed just before, so its return would betray a second process.
    EXPECT_TRUE(sites.OpenSignInWindow("https://example.org/other"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(root.Path() + "arguments")) << "a second sign-in window was started";

    EXPECT_TRUE(sites.Forget().empty());
    // Longer than the network script's 0.3 second delay plus its polling step, so a late write
    // would have landed by the time of the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Snapshot(data), Files{}) << "the sign-in window wrote after the site data was emptied";

    // A runtime that cannot be started has to show up as false from the call itself.
    EXPECT_FALSE(SiteDataFolders(root.Path() + "absent", {}).OpenSignInWindow(""));
}

TEST(SiteDataFoldersTest, SiteDataIsClosedToOthersAndSoIsWhatComesAfter)
{
    TempFolder root, elsewhere;
    fs::create_directory(root.Path() + "data");
    fs::permissions(root.Path() + "data", fs::perms(0755));
    fs::permissions(elsewhere.Path(), fs::perms(0755));
    fs::create_directory_symlink(elsewhere.Path(), root.Path() + "link");
    // umask can only be read by setting it. The known start value 022 makes sure that the 077
    // found later comes from the call under test, and the second umask both reads that value and
    // restores the old one for later tests.
    const mode_t before = ::umask(022);
    KeepSiteDataPrivate({root.Path() + "data/", root.Path() + "link/", root.Path() + "missing/"});
    const mode_t after = ::umask(before);
    EXPECT_EQ(after, 077u);
    EXPECT_EQ(ModeOf(root.Path() + "data"), 0700u);
    EXPECT_EQ(ModeOf(elsewhere.Path()), 0755u) << "a link was followed";
}

} // namespace
