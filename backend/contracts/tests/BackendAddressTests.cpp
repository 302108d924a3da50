#include <gtest/gtest.h>

#include "backend/contracts/BackendAddress.h"

using Tavro::BackendServices::Contracts::BackendAddress;

namespace {

struct AddressCase {
    const char* Text;
    bool Parses;
    const char* Normalized;
    bool Secure;
};

class BackendAddressParse : public testing::TestWithParam<AddressCase> {};

TEST_P(BackendAddressParse, ParsesAndNormalizes) {
    const auto& c = GetParam();
    const auto address = BackendAddress::Parse(c.Text);
    ASSERT_EQ(address.has_value(), c.Parses) << c.Text;
    if (!address) return;
    EXPECT_EQ(address->Text(), c.Normalized);
    EXPECT_EQ(address->IsSecure(), c.Secure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackendAddressParse,
    testing::Values(AddressCase{"https://Backend.Example.com", true, "https://backend.example.com/", true},
                    AddressCase{"https://backend.example.com:443/api", true, "https://backend.example.com/api/", true},
                    AddressCase{"https://backend.example.com:8443/api/", true, "https://backend.example.com:8443/api/", true},
                    AddressCase{"http://127.0.0.1:5000/", true, "http://127.0.0.1:5000/", true},
                    AddressCase{"http://127.1.2.3/", true, "http://127.1.2.3/", true},
                    AddressCase{"http://[::1]:8080/", true, "http://[::1]:8080/", true},
                    AddressCase{"http://localhost/", true, "http://localhost/", false},
                    AddressCase{"http://backend.example.com/", true, "http://backend.example.com/", false},
                    AddressCase{"http://127.0.0.1.example.com/", true, "http://127.0.0.1.example.com/", false},
                    AddressCase{"ftp://backend.example.com/", false, "", false},
                    AddressCase{"backend.example.com", false, "", false},
                    AddressCase{"/relative/path", false, "", false},
                    AddressCase{"https://", false, "", false},
                    AddressCase{"https://user:secret@backend.example.com/", false, "", false},
                    AddressCase{"https://backend.example.com/?q=1", false, "", false},
                    AddressCase{"https://backend.example.com:0/", false, "", false},
                    AddressCase{"https://backend.example.com:70000/", false, "", false},
                    AddressCase{"https://backend .example.com/", false, "", false},
                    AddressCase{"", false, "", false}));

TEST(BackendAddress, ResolvesRelativePathsUnderTheBasePath) {
    const auto address = BackendAddress::Parse("https://backend.example.com/api");
    ASSERT_TRUE(address);
    EXPECT_EQ(address->Resolve("record"), "https://backend.example.com/api/record");
    EXPECT_EQ(address->Resolve("/pairing/sessions"), "https://backend.example.com/api/pairing/sessions");
}

TEST(BackendAddress, OriginCarriesOnlyAPortThatIsNotTheDefault) {
    EXPECT_EQ(BackendAddress::Parse("https://h.example:443/x")->Origin(), "https://h.example");
    EXPECT_EQ(BackendAddress::Parse("https://h.example:8443/x")->Origin(), "https://h.example:8443");
    EXPECT_EQ(BackendAddress::Parse("http://h.example:80/")->Origin(), "http://h.example");
    EXPECT_TRUE(BackendAddress::Parse("https://h.example/")->HasDefaultPort());
    EXPECT_FALSE(BackendAddress::Parse("http://h.example:443/")->HasDefaultPort());
}

}  // namespace
