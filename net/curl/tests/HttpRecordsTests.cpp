/*
 * Checks the HTTP value types on their own, with no connection opened. The tests cover headers,
 * form encoding, request bodies, the status check on responses and the parsing of Retry-After.
 * Each test builds its own values and shares no fixture, so they can run in any order. The
 * expected strings and sizes are written out by hand, which pins the exact output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/Errors.h"
#include "core/http/FormUrlEncoding.h"
#include "core/http/HttpRequest.h"
#include "core/http/HttpResponse.h"
#include "core/http/RetryAfter.h"

namespace {

using namespace Tavro::Core;

TEST(HttpHeadersTest, LooksUpNamesIgnoringCaseAndKeepsOrder) {
    HttpHeaders headers;
    headers.Add("Set-Cookie", "a=1");
    headers.Add("content-type", "text/xml");
    headers.Add("SET-COOKIE", "b=2");

    EXPECT_EQ(headers.Get("Content-Type"), "text/xml");
    EXPECT_EQ(headers.GetAll("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_FALSE(headers.Get("Location").has_value());

    // Set replaces both values stored so far, although they were added under two spellings of the
    // name.
    headers.Set("Set-Cookie", "c=3");
    EXPECT_EQ(headers.GetAll("Set-Cookie"), std::vector<std::string>{"c=3"});
    EXPECT_TRUE(headers.Remove("CONTENT-TYPE"));
    EXPECT_FALSE(headers.Contains("content-type"));
}

TEST(FormUrlEncodingTest, EncodesEveryReservedByteAndRoundTrips) {
    const std::vector<FormField> fields = {
        {"what", "a b&c=d+e"}, {"password", "%41\xC5\xBElu\xC5\xA5"}, {"empty", ""}, {"tilde-_.~", "x"}};
    const std::string encoded = FormUrlEncoding::Encode(fields);
    // A space becomes "+", so a real "+" has to become "%2B". The password holds the literal text
    // "%41": its percent sign turns into "%25", and decoding gives "%41" back rather than "A".
    EXPECT_EQ(encoded, "what=a+b%26c%3Dd%2Be&password=%2541%C5%BElu%C5%A5&empty=&tilde-_.~=x");
    EXPECT_EQ(FormUrlEncoding::DecodeFields(encoded), fields);
}

TEST(FormUrlEncodingTest, DecodingKeepsMalformedEscapes) {
    EXPECT_EQ(FormUrlEncoding::Decode("100%"), "100%");
    EXPECT_EQ(FormUrlEncoding::Decode("%zz%4"), "%zz%4");
    // Empty pieces between ampersands produce no field, while a name without "=" is a field with
    // an empty value.
    EXPECT_EQ(FormUrlEncoding::DecodeFields("&a&&b=1&"), (std::vector<FormField>{{"a", ""}, {"b", "1"}}));
}

TEST(HttpContentTest, NamesItsContentType) {
    EXPECT_EQ(HttpContent::Form({{"a", "1"}}).ContentType, "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(HttpContent::Json("{}").ContentType, "application/json; charset=utf-8");
    // The explicit length matters: without it the string would end at the leading zero byte and be
    // empty.
    EXPECT_EQ(HttpContent::Bytes(std::string("\0\1", 2), "image/png").Data.size(), 2u);
    const auto request = HttpRequest::Post("https://example.test/", HttpContent::Json("[1]"));
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Content->Data, "[1]");
}

TEST(HttpResponseTest, EnsureSuccessStatusCodeThrowsWithTheStatus) {
    struct Case {
        int status;
        bool success;
    };
    for (const Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{199, false}, Case{301, false},
                         Case{404, false}, Case{503, false}}) {
        HttpResponse response;
        response.StatusCode = c.status;
        EXPECT_EQ(response.IsSuccessStatusCode(), c.success) << c.status;
        if (c.success) {
            EXPECT_NO_THROW(response.EnsureSuccessStatusCode());
        } else {
            try {
                response.EnsureSuccessStatusCode();
                // Reached only when nothing was thrown. It records a failure and lets the
                // remaining cases run.
                ADD_FAILURE() << c.status;
            } catch (const HttpRequestException& error) {
                EXPECT_EQ(error.StatusCode(), c.status);
                EXPECT_NE(std::string(error.what()).find(std::to_string(c.status)), std::string::npos);
            }
        }
    }
}

TEST(RetryAfterTest, ReadsSecondsAndTheThreeDateFormsFromNow) {
    using namespace std::chrono;
    const auto now = sys_days{year{1994} / 11 / 6} + 8h + 49min + 30s;
    // With the clock fixed at 08:49:30, a date of 08:49:37 means a wait of 7 seconds. The huge
    // number of seconds comes back as 24 hours, the cap. Unreadable values give no result, which
    // differs from a wait of zero.
    const std::vector<std::pair<std::string, std::optional<milliseconds>>> cases = {
        {"1", seconds(1)},
        {" 120 ", seconds(120)},
        {"0", milliseconds(0)},
        {"99999999999", hours(24)},
        {"Sun, 06 Nov 1994 08:49:37 GMT", seconds(7)},
        {"Sunday, 06-Nov-94 08:49:37 GMT", seconds(7)},
        {"Sun Nov  6 08:49:37 1994", seconds(7)},
        {"Sun, 06 Nov 1994 08:00:00 GMT", milliseconds(0)},  // already past
        {"Mon, 07 Nov 1994 08:49:30 GMT", hours(24)},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
    };
    for (const auto& [value, wait] : cases) EXPECT_EQ(ParseRetryAfter(value, now), wait) << "'" << value << "'";
}

}  // namespace
