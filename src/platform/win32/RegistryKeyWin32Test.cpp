// The per-user store in the registry, through the real HKEY_CURRENT_USER of
// the test's Wine prefix, under a key of the test's own.

#include "platform/win32/RegistryKeyWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace websaver::platform {
namespace {

// Lies under the folder key that the fixture deletes, so the whole branch goes with it.
const std::string TestKey = "Software\\websaver-tests\\ocean.scr";

// Clears the branch before each test as well as after it, since a run that was cut short may have
// left keys behind.
class RegistryKeyWin32Test : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\websaver-tests"); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\websaver-tests"); }
    RegistryStoreWin32 Store;
};

TEST_F(RegistryKeyWin32Test, AMissingKeyIsNotMadeByLookingAndAValueSetIsReadBackAnyCase)
{
    EXPECT_EQ(Store.OpenExisting(TestKey), nullptr);
    EXPECT_EQ(Store.OpenExisting(TestKey), nullptr) << "looking made no key";
    // The leading backslash checks that the store strips it. The key object is a temporary, closed
    // at the end of this statement, so the value is read back below through a new handle.
    ASSERT_TRUE(Store.OpenOrCreate("\\" + TestKey)->SetDword("WebInterval", 37));
    const auto key = Store.OpenExisting(TestKey);
    ASSERT_NE(key, nullptr);
    // Spelled in lower case on purpose: registry value names ignore case.
    const std::optional<RegistryValue> value = key->QueryValue("webinterval");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Type, RegistryValueType::Dword);
    EXPECT_EQ(value->Dword, 37u);
    EXPECT_FALSE(key->QueryValue("WebSequence"));
}

TEST_F(RegistryKeyWin32Test, TheDefaultValueIsATextOnlyAndOtherTypesAreTold)
{
    // Written with plain Windows calls, because the store's own interface sets numbers only as far
    // as these tests use it.
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\websaver-tests\\ocean.scr", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const wchar_t folder[] = L"C:\\Savers\\\u00e9t\u00e9";
    // sizeof counts the terminator too, so the read has to cut it off. The null name sets the
    // key's default value.
    RegSetValueExW(raw, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
    const BYTE bytes[] = {1, 2, 3};
    RegSetValueExW(raw, L"Blob", 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(raw);

    const auto key = Store.OpenExisting(TestKey);
    ASSERT_NE(key, nullptr);
    // Each accented letter is one wide character in the registry and two bytes, c3 a9, in the
    // UTF-8 text that comes back.
    EXPECT_EQ(key->DefaultValue(), "C:\\Savers\\\xc3\xa9t\xc3\xa9");
    const std::optional<RegistryValue> blob = key->QueryValue("Blob");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->Type, RegistryValueType::Binary);
    EXPECT_EQ(blob->Data, std::string("\x01\x02\x03", 3));
}

} // namespace
} // namespace websaver::platform
