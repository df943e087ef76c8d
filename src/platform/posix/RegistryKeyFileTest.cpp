/*
 * Checks the key store on real files in temporary folders, comparing what the interface returns
 * and, where the format matters, the exact text on disk. A test either lets the store create a key
 * and inspects its file, or writes a file by hand and opens it. Opening a key again reads the disk
 * afresh, which shows that a value was written and not merely remembered by the object that set
 * it.
 */
#include "platform/posix/RegistryKeyFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using namespace websaver;
using websaver::test::ModeOf;
using websaver::test::ReadFile;
using websaver::test::TempFolder;

namespace {

TEST(RegistryKeyFileTest, CreatedKeyKeepsDwordsAcrossOpens)
{
    TempFolder root;
    platform::RegistryStoreFile store(root.Path());
    EXPECT_EQ(store.OpenExisting("\\Software\\Vexel2Soft\\Ocean Pages.scr"), nullptr);

    auto key = store.OpenOrCreate("\\Software\\Vexel2Soft\\Ocean Pages.scr");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetDword("WebInterval", 30));
    ASSERT_TRUE(key->SetDword("PlayMusic", 0));
    // Sets the first value again in another spelling: the file must keep a single line for it, in
    // its old place and under its old name. The number is the largest a dword holds and needs all
    // eight digits.
    ASSERT_TRUE(key->SetDword("webinterval", 0xFFFFFFFF));
    key.reset();

    const std::string file = root.Path() + "software/vexel2soft/ocean pages.scr.reg";
    EXPECT_EQ(ReadFile(file), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\Ocean Pages.scr]\n"
                              "\"WebInterval\"=dword:ffffffff\n\"PlayMusic\"=dword:00000000\n");
    EXPECT_EQ(ModeOf(file), 0600u);
    // Parents exist as keys of their own, as in the registry.
    EXPECT_NE(store.OpenExisting("Software\\Vexel2Soft"), nullptr);

    // Neither the missing leading backslash nor the different case may lead to another file.
    auto again = store.OpenExisting("software\\VEXEL2SOFT\\ocean pages.SCR");
    ASSERT_NE(again, nullptr);
    const auto interval = again->QueryValue("WEBINTERVAL");
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->Type, RegistryValueType::Dword);
    EXPECT_EQ(interval->Dword, 0xFFFFFFFFu);
    EXPECT_FALSE(again->QueryValue("Missing"));
    EXPECT_FALSE(again->DefaultValue());
}

TEST(RegistryKeyFileTest, ReadsEveryValueTypeAndTheDefaultValue)
{
    TempFolder root;
    // The CR LF line ends and the two-digit dword are forms the store reads but does not write
    // itself; 1e has to come back as 30.
    root.Write("software/vexel2soft/vexelpro.reg",
               "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vexel2Soft\\VexelPro]\r\n"
               "@=\"/opt/with \\\"quote\\\" and \\\\slash\"\r\n"
               "\"Name\"=\"text\"\r\n\"Raw\"=hex:01,ff\r\n\"Num\"=dword:1e\r\n");
    platform::RegistryStoreFile store(root.Path());
    auto key = store.OpenExisting("Software\\Vexel2Soft\\VexelPro");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->DefaultValue(), "/opt/with \"quote\" and \\slash");
    EXPECT_EQ(key->QueryValue("Name")->Type, RegistryValueType::String);
    EXPECT_EQ(key->QueryValue("Raw")->Type, RegistryValueType::Binary);
    EXPECT_EQ(key->QueryValue("Raw")->Data, std::string("\x01\xff"));
    EXPECT_EQ(key->QueryValue("Num")->Dword, 30u);

    // A change keeps the other values, the default value and their types.
    ASSERT_TRUE(key->SetDword("Num", 2));
    auto reopened = store.OpenExisting("Software\\Vexel2Soft\\VexelPro");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->DefaultValue(), "/opt/with \"quote\" and \\slash");
    EXPECT_EQ(reopened->QueryValue("Raw")->Data, std::string("\x01\xff"));
    EXPECT_EQ(reopened->QueryValue("Num")->Dword, 2u);
}

TEST(RegistryKeyFileTest, DamagedKeyCountsAsAbsentAndIsNeverReplaced)
{
    // One kind of damage each: an empty file, a wrong first line, no key line, nine digits in a
    // dword, digits that are not hex, a name without its closing quote, a name without quotes,
    // half a byte, and a string cut off. The last needs an explicit length, because a plain
    // literal would end at its first NUL.
    const std::vector<std::string> damaged{
        "", "garbage", "REGEDIT4\n", "REGEDIT4\n\n[K]\n\"A\"=dword:123456789\n",
        "REGEDIT4\n\n[K]\n\"A\"=dword:xyz\n", "REGEDIT4\n\n[K]\n\"A=dword:1\n", "REGEDIT4\n\n[K]\nA=dword:1\n",
        "REGEDIT4\n\n[K]\n\"A\"=hex:1\n", std::string("REGEDIT4\n\n[K]\n\"A\"=\"x\0", 22)};
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        TempFolder root;
        const std::string file = root.Write("k.reg", content);
        platform::RegistryStoreFile store(root.Path());
        EXPECT_EQ(store.OpenExisting("K"), nullptr);
        // Creating must not mistake a damaged file for a missing one and write an empty key over
        // it.
        EXPECT_EQ(store.OpenOrCreate("K"), nullptr);
        EXPECT_EQ(ReadFile(file), content);
    }
}

TEST(RegistryKeyFileTest, AReadOnlyKeyIsReadButNeverChanged)
{
    TempFolder root;
    const std::string content = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"A\"=dword:00000001\n";
    const std::string file = root.Write("k.reg", content);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    platform::RegistryStoreFile store(root.Path());
    auto key = store.OpenOrCreate("K");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->QueryValue("A")->Dword, 1u);
    // The refusal comes before the lock and the write, so the file must stay the same byte for
    // byte.
    EXPECT_FALSE(key->SetDword("A", 2));
    EXPECT_EQ(ReadFile(file), content);
}

TEST(RegistryKeyFileTest, KeyNamesCannotLeaveTheStore)
{
    TempFolder root;
    platform::RegistryStoreFile store(root.Path() + "store/");
    // Covers a parent step at the start and in the middle, a slash within a name, an empty path, a
    // lone backslash, an empty name between two backslashes, and a single dot.
    for (const char* path : {"..\\..\\escape", "Software\\..\\x", "a/b", "", "\\", "Software\\\\x", "Software\\."})
        EXPECT_EQ(store.OpenOrCreate(path), nullptr) << path;
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "escape.reg"));
}

// Value is the string as the program sees it, Stored the same string with its quotes and escapes.
// Name becomes part of the test's name, where googletest accepts no spaces or punctuation such as
// hyphens.
struct EscapeCase {
    const char* Name;
    std::string Value;
    std::string Stored; // as the file holds it
};

class RegistryEscapeTest : public testing::TestWithParam<EscapeCase> {};

// A key written by hand with the value as stored is read back as the value,
// and writing the key again stores it exactly as before.
TEST_P(RegistryEscapeTest, StringValuesRoundTrip)
{
    const EscapeCase& c = GetParam();
    TempFolder root;
    const std::string file =
        root.Write("k.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n@=" + c.Stored + "\n\"Name\"=" + c.Stored + "\n");
    platform::RegistryStoreFile store(root.Path());
    auto key = store.OpenExisting("K");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->DefaultValue(), c.Value);
    EXPECT_EQ(key->QueryValue("Name")->Data, c.Value);

    // Adding an unrelated value forces a rewrite, which sends both strings through Quote again;
    // the comparison then shows that nothing was escaped twice or left bare.
    ASSERT_TRUE(key->SetDword("Other", 1));
    EXPECT_EQ(ReadFile(file), "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n@=" + c.Stored + "\n\"Name\"=" + c.Stored +
                                  "\n\"Other\"=dword:00000001\n");
    auto again = store.OpenExisting("K");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->QueryValue("Name")->Data, c.Value);
}

// LineFeed and BackslashThenN belong together: the first is stored with one backslash before the
// n, the second with two. Code that confused them could still pass one of the cases, but not both.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryEscapeTest,
    testing::Values(EscapeCase{"Plain", "text", "\"text\""},
                    EscapeCase{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                    EscapeCase{"Backslash", "C:\\dir\\", "\"C:\\\\dir\\\\\""},
                    EscapeCase{"LineFeed", "two\nlines", "\"two\\nlines\""},
                    EscapeCase{"CarriageReturn", "a\r\nb", "\"a\\r\\nb\""},
                    EscapeCase{"BackslashThenN", "\\n", "\"\\\\n\""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.Name; });

TEST(RegistryKeyFileTest, AKeyNamedWithALineBreakStaysReadable)
{
    TempFolder root;
    platform::RegistryStoreFile store(root.Path());
    // The name also stands in the file's bracketed line, where a bare line feed would split it in
    // two and make Parse refuse the file. Each SetDword parses that line again before it writes.
    const std::string path = "Software\\Vexel2Soft\\Two\nLines.scr";
    ASSERT_TRUE(store.OpenOrCreate(path)->SetDword("WebInterval", 7));
    auto key = store.OpenExisting(path);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->QueryValue("WebInterval")->Dword, 7u);
    ASSERT_TRUE(key->SetDword("WebInterval", 8));
    EXPECT_EQ(store.OpenExisting(path)->QueryValue("WebInterval")->Dword, 8u);
}

TEST(RegistryKeyFileTest, TwoCopiesChangingOneKeyLoseNoValue)
{
    TempFolder root;
    const std::string path = "Software\\Vexel2Soft\\Shared.scr";
    // The key has to exist first, since the writers below use OpenExisting and would otherwise get
    // null.
    ASSERT_NE(platform::RegistryStoreFile(root.Path()).OpenOrCreate(path), nullptr);

    // Each writer opened the key before any of the others changed it.
    constexpr int Writers = 6;
    constexpr uint32_t Rounds = 25;
    std::vector<std::unique_ptr<RegistryKey>> keys;
    for (int i = 0; i < Writers; ++i)
        keys.push_back(platform::RegistryStoreFile(root.Path()).OpenExisting(path));
    std::vector<std::thread> writers;
    // Each thread has its own key object and its own value name, so the file is all they share. If
    // two changes overlapped, the later write would drop the other writer's value or bring back an
    // older round.
    for (int i = 0; i < Writers; ++i)
        writers.emplace_back([&keys, i] {
            for (uint32_t round = 1; round <= Rounds; ++round)
                EXPECT_TRUE(keys[static_cast<size_t>(i)]->SetDword("Writer" + std::to_string(i), round));
        });
    for (std::thread& writer : writers)
        writer.join();

    auto key = platform::RegistryStoreFile(root.Path()).OpenExisting(path);
    ASSERT_NE(key, nullptr);
    for (int i = 0; i < Writers; ++i) {
        const auto value = key->QueryValue("Writer" + std::to_string(i));
        ASSERT_TRUE(value) << i;
        // The last round must survive for each writer: 25, not merely some value.
        EXPECT_EQ(value->Dword, Rounds) << i;
    }
}

} // namespace
