/*
 * Checks that log events land in one file per local day, with a size limit per day and a limit on
 * the number of files kept, and that the logging setup filters by level before writing. The tests
 * pass explicit times to DailyLogFile::Write, so days change without waiting, and then read the
 * files back from a temporary folder. The last test goes through LoggingSetup and the real clock
 * instead.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "app/host/Configuration.h"
#include "app/host/DailyLogFile.h"
#include "app/host/LoggingSetup.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::App {
namespace {

// Noon (local time) of a day in December 2026.
std::chrono::system_clock::time_point Noon(int day) {
    // tm_year counts from 1900 and tm_mon from zero, so 11 is December. The -1 lets mktime work
    // out whether daylight saving time applies.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::string ReadAll(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they were written, so the comparisons are exact.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LogFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order, and the caller relies on front() and back().
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DailyLogFileTest, EachEventGoesToTheFileOfItsLocalDay) {
    Testing::TemporaryDirectory folder;
    DailyLogFile file({folder.Path()});
    file.Write(Noon(3), "first\n");
    file.Write(Noon(3) + std::chrono::hours(1), "second\n");
    file.Write(Noon(4), "next day\n");
    EXPECT_EQ(DailyLogFile::FileNameFor(Noon(3)), "app-20261203.log");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261203.log"), "first\nsecond\n");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261204.log"), "next day\n");
}

TEST(DailyLogFileTest, AFullDayDropsFurtherEventsUntilTheNextDay) {
    Testing::TemporaryDirectory folder;
    // The limits here are 20 bytes a day and seven files.
    DailyLogFile file({folder.Path(), 20, 7});
    file.Write(Noon(3), "0123456789\n");  // 11 bytes
    file.Write(Noon(3), "012345678\n");   // 21 > 20: dropped
    file.Write(Noon(3), "short\n");       // 17: still fits
    file.Write(Noon(4), "new day\n");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261203.log"), "0123456789\nshort\n");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261204.log"), "new day\n");

    // A restart the same day counts what the file already holds.
    DailyLogFile again({folder.Path(), 20, 7});
    // The file already holds the 8 bytes of "new day\n". Adding 11 makes 19, which fits; the 2
    // bytes after that would make 21 and are dropped.
    again.Write(Noon(4), "0123456789\n");
    again.Write(Noon(4), "x\n");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261204.log"), "new day\n0123456789\n");
}

TEST(DailyLogFileTest, TheEighthDayRemovesTheOldestFile) {
    Testing::TemporaryDirectory folder;
    std::ofstream(folder.Path() / "other.txt") << "kept";
    DailyLogFile file({folder.Path()});
    // Writing day 8 removes the file of day 1, so the oldest name left is that of day 2. The
    // unrelated text file is neither counted nor removed.
    for (int day = 1; day <= 8; ++day) file.Write(Noon(day), "day\n");
    const auto names = LogFiles(folder.Path());
    ASSERT_EQ(names.size(), 8u);  // seven daily files and the unrelated one
    EXPECT_EQ(names.front(), "app-20261202.log");
    EXPECT_EQ(names.back(), "other.txt");
}

TEST(DailyLogFileTest, AReaderSeesWholeLinesWhileTheFileIsOpen) {
    Testing::TemporaryDirectory folder;
    DailyLogFile file({folder.Path()});
    file.Write(Noon(5), "one\n");
    // The file is read while still open, so Write must hand its text over before it returns.
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261205.log"), "one\n");
    file.Write(Noon(5), "two\n");
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261205.log"), "one\ntwo\n");
    file.Close();
    // Writing after Close must neither reopen the file nor add to it, and a second Close changes
    // nothing.
    file.Write(Noon(5), "after close\n");
    file.Close();
    EXPECT_EQ(ReadAll(folder.Path() / "app-20261205.log"), "one\ntwo\n");
}

TEST(LoggingSetupTest, MinimumAndCategoryLevelsDecideWhatReachesTheFile) {
    Testing::TemporaryDirectory folder;
    ConfigurationBuilder builder;
    builder.AddJson(R"({"LogMinimumLevel": "warning", "LogLevelOverrides": {"Tavro.Sources": "debug", "X": "bad"}})");
    auto factory = LoggingSetup::BuildLogger(*builder.Build(), folder.Path(), false);
    // The override for "Tavro.Sources" also covers categories below it, so this debug entry passes
    // although the general minimum is warning. Tavro.Storage has no override and loses its
    // information entry.
    factory->CreateLogger("Tavro.Sources.Demo").Debug("source detail {Value}", 1);
    factory->CreateLogger("Tavro.Storage").Information("storage detail");
    factory->CreateLogger("Tavro.Storage").Warning("storage warning");
    factory->Flush();
    const auto text = ReadAll(folder.Path() / DailyLogFile::FileNameFor(std::chrono::system_clock::now()));
    EXPECT_NE(text.find("[debug] Tavro.Sources.Demo: source detail 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("storage detail"), std::string::npos);
    EXPECT_NE(text.find("[warning] Tavro.Storage: storage warning"), std::string::npos);
    LoggingSetup::CloseAndFlush();
    // The second call finds the logging already closed and must still return normally.
    LoggingSetup::CloseAndFlush();
}

}  // namespace
}  // namespace Tavro::App
