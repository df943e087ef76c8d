/*
 * Checks the password change against a fake loader, so that no system library is needed. A test
 * puts libraries and their functions into the loader's table, calls ChangeSaverPassword and then
 * reads three records: the paths asked for, the calls the fake function received and the number of
 * libraries released.
 */
#include "display_properties/PasswordChange.h"
#include "system/SystemLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace websaver;

namespace {

struct Call {
    std::string Provider;
    uintptr_t Parent;
    uint32_t Third;
    uint32_t Fourth;
};
// Global because the function under test is a plain function pointer, which cannot carry a
// reference to the fixture.
std::vector<Call> Calls;

int32_t FakePasswordChange(const char* provider, uintptr_t parent, uint32_t third, uint32_t fourth)
{
    Calls.push_back({provider, parent, third, fourth});
    // Differs from the -1 that stands for "not called", so a result that was passed through can be
    // told apart.
    return 7;
}

class FakeLibraries final : public SystemLibraryLoader {
public:
    class Library final : public SystemLibrary {
    public:
        Library(FakeLibraries& owner, std::map<std::string, void*> functions)
            : Owner(owner), Functions(std::move(functions))
        {
        }
        // Counts releases in the owner, which must therefore outlive each library it hands out.
        ~Library() override { ++Owner.Released; }
        void* Function(const std::string& name) override
        {
            const auto found = Functions.find(name);
            return found == Functions.end() ? nullptr : found->second;
        }

    private:
        FakeLibraries& Owner;
        std::map<std::string, void*> Functions;
    };

    std::unique_ptr<SystemLibrary> Load(const std::string& path) override
    {
        // Recorded before the lookup, so that failed loads leave their path too.
        Paths.push_back(path);
        const auto found = Present.find(path);
        if (found == Present.end())
            return nullptr;
        return std::make_unique<Library>(*this, found->second);
    }

    std::map<std::string, std::map<std::string, void*>> Present;
    std::vector<std::string> Paths;
    int Released = 0;
};

class PasswordChangeTest : public testing::Test {
protected:
    // The list outlives each test, so calls of an earlier one must be cleared.
    void SetUp() override { Calls.clear(); }
    FakeLibraries Libraries;
};

TEST_F(PasswordChangeTest, WithoutTheLibraryNothingIsCalledAndTheResultIsMinusOne)
{
    EXPECT_EQ(ChangeSaverPassword(1234, "/usr/lib/websaver/", Libraries), -1);
    EXPECT_EQ(Libraries.Paths, (std::vector<std::string>{"/usr/lib/websaver/MPR.DLL"}));
    EXPECT_TRUE(Calls.empty());
}

TEST_F(PasswordChangeTest, ALibraryWithoutTheFunctionIsReleasedAndGivesMinusOne)
{
    // The library is present but offers another name, so the load succeeds and only the function
    // lookup fails.
    Libraries.Present["/lib/MPR.DLL"] = {{"OtherFunction", reinterpret_cast<void*>(&FakePasswordChange)}};
    EXPECT_EQ(ChangeSaverPassword(1234, "/lib/", Libraries), -1);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(Libraries.Released, 1);
}

TEST_F(PasswordChangeTest, TheFunctionIsCalledOnceForTheParentAndItsResultReturned)
{
    Libraries.Present["/lib/MPR.DLL"] = {{"PwdChangePasswordA", reinterpret_cast<void*>(&FakePasswordChange)}};
    EXPECT_EQ(ChangeSaverPassword(1234, "/lib", Libraries), 7);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Provider, "SCRSAVE");
    EXPECT_EQ(Calls[0].Parent, 1234u);
    EXPECT_EQ(Calls[0].Third, 0u);
    EXPECT_EQ(Calls[0].Fourth, 0u);
    EXPECT_EQ(Libraries.Released, 1);
}

TEST_F(PasswordChangeTest, TheSystemFolderGetsOneSlash)
{
    for (const char* folder : {"/lib", "/lib/"}) {
        // Neither path is present, so both rounds end at the load; clearing leaves just this
        // round's path to compare.
        Libraries.Paths.clear();
        ChangeSaverPassword(1, folder, Libraries);
        EXPECT_EQ(Libraries.Paths, (std::vector<std::string>{"/lib/MPR.DLL"})) << folder;
    }
}

} // namespace
