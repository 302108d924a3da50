/*
 * Feeds literal XML answers to ParseWebshareAnswer, whose template argument picks the answer type,
 * and checks the typed fields that come back. The tests cover well-formed answers, answers whose
 * status reports a failure, and text that is not such an answer. The split between the last two
 * matters: a FATAL status is still returned as data, while a document of the wrong shape throws
 * HttpRequestException. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "sources/webshare/WebshareXml.h"

namespace {

using namespace Tavro::Sources::Webshare;
using Tavro::Core::HttpRequestException;

// The three files go from complete to sparse, so one document shows both how values convert and
// which default a missing or unreadable one gets.
TEST(WebshareXmlTest, ReadsASearchAnswerWithItsFiles) {
    const auto answer = ParseWebshareAnswer<SearchResponse>(R"(<?xml version="1.0" encoding="UTF-8"?>
<response>
  <status>OK</status>
  <total>57</total>
  <file>
    <ident>Ab12Cd34Ef</ident>
    <name>Tom &amp; Jerry &#x17E;lu&#357;ou&#269;k&#253; k&#367;&#328;.mkv</name>
    <type>mkv</type>
    <img>https://img.example.test/thumb.jpg</img>
    <stripe>https://img.example.test/stripe.jpg</stripe>
    <stripe_count>10</stripe_count>
    <size>4468006400</size>
    <positive_votes>12</positive_votes>
    <negative_votes>1</negative_votes>
    <password>1</password>
  </file>
  <file><ident>X2</ident><name><![CDATA[Second <file>.avi]]></name><img/><size>oops</size><password>true</password></file>
  <file><ident>X3</ident><name>Third</name></file>
  <app_version>30</app_version>
</response>)");

    EXPECT_EQ(answer.Status, "OK");
    // The total counts matches beyond this page: 57 stays 57 although only three files are listed.
    EXPECT_EQ(answer.Total, 57);
    ASSERT_EQ(answer.Files.size(), 3u);
    const WebshareFile& first = answer.Files[0];
    EXPECT_EQ(first.Ident, "Ab12Cd34Ef");
    // Named, hexadecimal and decimal references must all come out as UTF-8 bytes: &#x17E; becomes
    // C5 BE and &#357; becomes C5 A5.
    EXPECT_EQ(first.Name, "Tom & Jerry \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88.mkv");
    // 4468006400 is above 4294967295, the largest unsigned 32-bit value, so the size must be
    // parsed and kept in 64 bits.
    EXPECT_EQ(first.SizeBytes, 4468006400LL);
    EXPECT_EQ(first.Image, "https://img.example.test/thumb.jpg");
    EXPECT_EQ(first.StripeCount, 10);
    EXPECT_EQ(first.Password, true);
    EXPECT_EQ(first.PositiveVotes, 12);
    EXPECT_EQ(answer.Files[1].Name, "Second <file>.avi");
    // A size that is not a number ("oops") reads as 0 and does not reject the whole answer.
    EXPECT_EQ(answer.Files[1].SizeBytes, 0);
    // The word "true" counts as set, just as "1" does for the first file.
    EXPECT_EQ(answer.Files[1].Password, true);
    EXPECT_TRUE(answer.Files[1].Image.empty());
    // A missing password element stays unset, which callers can tell apart from an explicit false.
    EXPECT_FALSE(answer.Files[2].Password.has_value());
}

TEST(WebshareXmlTest, ReadsEveryOtherAnswerType) {
    EXPECT_EQ(ParseWebshareAnswer<SaltResponse>("<response><status>OK</status><salt>AbCd</salt></response>").Salt, "AbCd");
    EXPECT_EQ(ParseWebshareAnswer<LoginResponse>("<response><status>OK</status><token>t0k</token></response>").Token, "t0k");
    EXPECT_EQ(ParseWebshareAnswer<LogoutResponse>("<response><status>OK</status></response>").Status, "OK");
    const auto user = ParseWebshareAnswer<UserDataResponse>(
        "<response><status>OK</status><username>alice</username><vip>1</vip><vip_days>12</vip_days>"
        "<vip_until>2030-02-01 10:00:00</vip_until><credits>5</credits></response>");
    EXPECT_EQ(user.UserName, "alice");
    EXPECT_EQ(user.Vip, true);
    EXPECT_EQ(user.VipDays, 12);
    EXPECT_EQ(user.VipUntil, "2030-02-01 10:00:00");
    EXPECT_EQ(user.Credits, 5);
    const auto suggestions = ParseWebshareAnswer<SuggestResponse>(
        "<response><status>OK</status><suggestion>matrix</suggestion><item><value>matrix reloaded</value></item>"
        "<suggestion/><app_version>30</app_version></response>");
    // Suggestions come either as bare text or as a value nested in an item. Both land in one list
    // in document order, and the empty suggestion element adds no entry.
    EXPECT_EQ(suggestions.Suggestions, (std::vector<std::string>{"matrix", "matrix reloaded"}));
    const auto info = ParseWebshareAnswer<FileInfoResponse>(
        "<response><status>OK</status><name>a.mkv</name><size>10</size><available>0</available>"
        "<password>0</password></response>");
    EXPECT_EQ(info.Name, "a.mkv");
    // The flag is sent as the text "0", so it has to be read by value; the mere presence of the
    // element does not make it true.
    EXPECT_FALSE(info.Available);
    EXPECT_EQ(info.Password, false);
    EXPECT_EQ(ParseWebshareAnswer<FileLinkResponse>("<response><status>OK</status><link>https://x/y</link></response>").Link,
              "https://x/y");
    EXPECT_EQ(ParseWebshareAnswer<FilePasswordSaltResponse>("<response><status>OK</status><salt>Xy9</salt></response>").Salt,
              "Xy9");
}

// A FATAL status does not throw, so callers must look at Status before they use the other fields.
TEST(WebshareXmlTest, FailedAnswersKeepTheirFieldsEvenWhenSomeAreMissing) {
    const auto failed = ParseWebshareAnswer<FileLinkResponse>(
        "<response><status>FATAL</status><code>FILE_LINK_FATAL_1</code><message>File not found.</message></response>");
    EXPECT_EQ(failed.Status, "FATAL");
    EXPECT_EQ(failed.Code, "FILE_LINK_FATAL_1");
    EXPECT_EQ(failed.Message, "File not found.");
    const auto bare = ParseWebshareAnswer<SearchResponse>("<response><status>FATAL</status><app_version>28</app_version></response>");
    EXPECT_EQ(bare.Status, "FATAL");
    // Without code and message elements both texts are empty, so an empty Code does not mean
    // success.
    EXPECT_TRUE(bare.Code.empty());
    EXPECT_TRUE(bare.Message.empty());
}

// Each document breaks one expectation about shape. The two with a DOCTYPE otherwise have the
// right root and a status, so they show that the declaration alone is enough for refusal.
TEST(WebshareXmlTest, DocumentsOfAnotherShapeAreHttpErrorsNamingTheType) {
    const char* documents[] = {
        "<html><body>Maintenance</body></html>",                         // another root
        "<response><status>OK</status>",                                 // unclosed
        "not xml at all",                                                // no markup
        "",                                                              // empty
        "<?xml version=\"1.0\"?><!DOCTYPE response [<!ENTITY x \"boom\">]><response><status>&x;</status></response>",
        "<!DOCTYPE response SYSTEM \"file:///etc/passwd\"><response><status>OK</status></response>",
        "<response><status>OK</status></response><response/>",          // two roots
    };
    for (const char* document : documents) {
        try {
            ParseWebshareAnswer<SearchResponse>(document);
            // Records a failure without leaving the loop, so the remaining documents are still
            // tried.
            ADD_FAILURE() << "read: " << document;
        } catch (const HttpRequestException& error) {
            // The message has to carry the name of the requested answer type, which tells a log
            // reader which call got the unusable text.
            EXPECT_NE(std::string(error.what()).find("SearchResponse"), std::string::npos) << error.what();
            // The error comes from reading text and not from an HTTP status, so there is no code
            // to report.
            EXPECT_FALSE(error.StatusCode().has_value());
        }
    }
}

// The larger of the stated total and the number of listed files wins: a total of 1 with two files
// gives 2, and no total with one file gives 1.
TEST(WebshareXmlTest, TotalIsNeverBelowTheFilesOfThePage) {
    const auto answer = ParseWebshareAnswer<SearchResponse>(
        "<response><status>OK</status><total>1</total><file><ident>a</ident></file><file><ident>b</ident></file></response>");
    EXPECT_EQ(answer.Total, 2);
    const auto noTotal = ParseWebshareAnswer<SearchResponse>(
        "<response><status>OK</status><file><ident>a</ident></file></response>");
    EXPECT_EQ(noTotal.Total, 1);
}

}  // namespace
