#include <gtest/gtest.h>

#include "backend/contracts/BackendNotice.h"
#include "backend/contracts/BackendRecord.h"
#include "backend/contracts/JsonFormatException.h"
#include "backend/contracts/ProblemReport.h"
#include "core/subtitlelogic/Sha256.h"

#include <nlohmann/json.hpp>

namespace Contracts = Tavro::BackendServices::Contracts;
using Contracts::BackendNotice;
using Contracts::BackendRecord;
using Contracts::JsonFormatException;
using Contracts::ProblemReport;
using Contracts::ProblemReportAnswer;

namespace {

TEST(BackendNotice, ReadsTheListInOrder) {
    const auto notices = BackendNotice::ParseList(
        R"([{"id": 7, "revision": "3", "title": "Maintenance", "message": "Tonight"},
            {"id": 2, "revision": "a", "title": "T", "message": "M", "extra": true}])");
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], (BackendNotice{7, "3", "Maintenance", "Tonight"}));
    EXPECT_EQ(notices[1], (BackendNotice{2, "a", "T", "M"}));
}

TEST(BackendNotice, NullIsTheEmptyListAndMissingMembersAreEmpty) {
    EXPECT_TRUE(BackendNotice::ParseList("null").empty());
    EXPECT_EQ(BackendNotice::ParseList(R"([{}])"), (std::vector<BackendNotice>{BackendNotice{}}));
}

TEST(BackendNotice, RefusesWhatIsNotANoticeList) {
    for (const char* body : {"", "{", R"({"id": 1})", R"([{"id": "1"}])", R"([{"id": 4294967296}])",
                             R"([{"title": 5}])", R"([1])"}) {
        EXPECT_THROW(BackendNotice::ParseList(body), JsonFormatException) << body;
    }
}

TEST(BackendRecord, DigestIsTheSha256OfTheNormalizedText) {
    EXPECT_EQ(BackendRecord::Digest("Hello\r\nworld  \n\n\n\nEnd\n\n"),
              Tavro::Core::Sha256::HexDigest("Hello\nworld\n\nEnd"));
    EXPECT_EQ(BackendRecord::Digest("a\nb"), BackendRecord::Digest("a \r\nb\n"));
    EXPECT_NE(BackendRecord::Digest("a\nb"), BackendRecord::Digest("a b"));
}

TEST(BackendRecord, NormalizeAndDisplayForm) {
    EXPECT_EQ(BackendRecord::Normalize("\n\n  First line \r\nsecond\t\r\r\rThird\n"), "  First line\nsecond\n\nThird");
    EXPECT_EQ(BackendRecord::DisplayForm("One\ntwo\n\n\nThree\nfour"), "One two\n\nThree four");
}

TEST(BackendRecord, TheBuiltInNoticeIsKeyedByItsDigest) {
    EXPECT_FALSE(BackendRecord::DefaultText().empty());
    EXPECT_EQ(BackendRecord::DefaultKey(), BackendRecord::Digest(BackendRecord::DefaultText()));
    EXPECT_EQ(BackendRecord::DefaultKey().size(), 64u);
}

TEST(BackendRecord, ParseAndCopy) {
    EXPECT_EQ(BackendRecord::Parse(R"({"key": "k", "text": "t"})"), (BackendRecord{"k", "t"}));
    EXPECT_EQ(BackendRecord::Parse("null"), std::nullopt);
    EXPECT_EQ(BackendRecord::Parse("{}"), (BackendRecord{"", ""}));
    EXPECT_THROW(BackendRecord::Parse(R"({"key": 1})"), JsonFormatException);
    EXPECT_THROW(BackendRecord::Parse("not json"), JsonFormatException);
    EXPECT_EQ((BackendRecord{"k", "t"}).WithText("u"), (BackendRecord{"k", "u"}));
}

TEST(ProblemReport, WritesEveryMemberAndNullForNoExcerpt) {
    ProblemReport report;
    report.Summary = "It stops";
    report.Description = "After a minute";
    report.Version = "1.2.3";
    auto json = nlohmann::json::parse(report.ToJson());
    EXPECT_EQ(json["summary"], "It stops");
    EXPECT_EQ(json["description"], "After a minute");
    EXPECT_TRUE(json["logExcerpt"].is_null());
    EXPECT_EQ(json["product"], "tvr");
    EXPECT_EQ(json["version"], "1.2.3");
    EXPECT_EQ(json["platform"], "linuxtv");
    EXPECT_EQ(ProblemReport::ProductCode.size(), 3u);
    EXPECT_EQ(ProblemReport::PlatformName.size(), 7u);

    report.LogExcerpt = "line\n";
    EXPECT_EQ(nlohmann::json::parse(report.ToJson())["logExcerpt"], "line\n");
}

TEST(ProblemReport, InvalidUtf8IsReplacedNotRefused) {
    ProblemReport report;
    report.Summary = std::string("bad \xff byte");
    EXPECT_EQ(nlohmann::json::parse(report.ToJson())["summary"], "bad \xEF\xBF\xBD byte");
}

TEST(ProblemReportAnswer, Parse) {
    EXPECT_EQ(ProblemReportAnswer::Parse(R"({"reportNumber": 1234})"), (ProblemReportAnswer{1234}));
    EXPECT_EQ(ProblemReportAnswer::Parse("{}"), (ProblemReportAnswer{std::nullopt}));
    EXPECT_EQ(ProblemReportAnswer::Parse(""), std::nullopt);
    EXPECT_EQ(ProblemReportAnswer::Parse("null"), std::nullopt);
    EXPECT_THROW(ProblemReportAnswer::Parse("{"), JsonFormatException);
    EXPECT_THROW(ProblemReportAnswer::Parse(R"({"reportNumber": "12"})"), JsonFormatException);
    EXPECT_THROW(ProblemReportAnswer::Parse(R"({"reportNumber": 3000000000})"), JsonFormatException);
}

}  // namespace
