#include "web/PageAddress.h"

#include <gtest/gtest.h>

using namespace websaver;

namespace {

struct AddressCase {
    const char* Name;
    const char* Address;
    const char* Normalized;
    bool Web;
};

class PageAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(PageAddressTest, NormalizedForTheCacheAndProbedOnlyWhenOnTheWeb)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(NormalizeUrl(c.Address), c.Normalized);
    EXPECT_EQ(IsWebAddress(c.Address), c.Web);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageAddressTest,
    testing::Values(AddressCase{"WindowsPathUnchanged", "C:\\pages\\a.htm", "C:\\pages\\a.htm", false},
                    AddressCase{"LinuxPathUnchanged", "/home/u/a.html", "/home/u/a.html", false},
                    AddressCase{"NoDotUnchanged", "intranet", "intranet", true},
                    AddressCase{"BareHostGetsSchemeAndSlash", "www.example.com", "http://www.example.com/", true},
                    AddressCase{"HostWithPathGetsScheme", "www.example.com/a/b.html", "http://www.example.com/a/b.html",
                                true},
                    AddressCase{"HostAndPortGetSchemeAndSlash", "example.com:8080", "http://example.com:8080/", true},
                    AddressCase{"IpAndPort", "127.0.0.1:8080/x.htm", "http://127.0.0.1:8080/x.htm", true},
                    AddressCase{"SchemeWithoutPathGetsSlash", "http://www.example.com", "http://www.example.com/", true},
                    AddressCase{"FullAddressUnchanged", "http://www.example.com/x", "http://www.example.com/x", true},
                    AddressCase{"LetterCaseKept", "HTTPS://Example.COM", "HTTPS://Example.COM/", true},
                    AddressCase{"QueryWithoutPathGetsSlashAtTheEnd", "http://a.com?q=1", "http://a.com?q=1/", true},
                    AddressCase{"SingleSlashSchemeUnchanged", "ftp:/x.y", "ftp:/x.y", false},
                    AddressCase{"FileUriIsLocal", "file:///home/u/a.html", "file:///home/u/a.html", false},
                    AddressCase{"AboutBlankIsLocal", "about:blank", "about:blank", false},
                    AddressCase{"DataIsLocal", "data:text/html,<p>a.b</p>", "http://data:text/html,<p>a.b</p>", false}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.Name; });

TEST(PageAddressCredentialsTest, OnlyAUserPartBeforeTheHostCounts)
{
    EXPECT_TRUE(HasCredentials("http://user:secret@host.com/"));
    EXPECT_TRUE(HasCredentials("user@host.com/"));
    EXPECT_FALSE(HasCredentials("http://host.com/mail@me"));
    EXPECT_FALSE(HasCredentials("http://host.com/"));
}

} // namespace
