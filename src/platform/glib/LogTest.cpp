#include "system/Log.h"

#include <gtest/gtest.h>

namespace websaver::log {
namespace {

struct MaskCase {
    const char* Name;
    const char* Address;
    const char* Logged;
};

class MaskAddressTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskAddressTest, HidesCredentialsOnly)
{
    EXPECT_EQ(MaskAddress(GetParam().Address), GetParam().Logged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskAddressTest,
    testing::Values(MaskCase{"Plain", "http://example.org/a@b", "http://example.org/a@b"},
                    MaskCase{"UserAndPassword", "http://ann:s3cret@example.org/x", "http://***@example.org/x"},
                    MaskCase{"UserOnly", "ftp://ann@example.org", "ftp://***@example.org"},
                    MaskCase{"AtInPassword", "https://ann:p@ss@host:8080/?q=1", "https://***@host:8080/?q=1"},
                    MaskCase{"NoScheme", "ann:pw@example.org/page", "***@example.org/page"},
                    MaskCase{"AtInQueryOnly", "http://host/?mail=a@b", "http://host/?mail=a@b"},
                    MaskCase{"LocalPath", "/home/ann/pages@2/index.html", "/home/ann/pages@2/index.html"}),
    [](const testing::TestParamInfo<MaskCase>& info) { return info.param.Name; });

} // namespace
} // namespace websaver::log
