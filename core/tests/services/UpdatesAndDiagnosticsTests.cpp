/*
 * Runs the update check, its bookkeeping, the crash and diagnostics reports, the log excerpt and
 * the folder cleaner against fakes, in-memory settings and temporary folders. The update tests
 * pass one settings object from job to job, so what one pass records decides whether the next one
 * checks again. Time comes from a fixed instant, apart from the test that builds the job without a
 * clock. The report tests compare rendered text, and the ones that show local time change the time
 * zone of the whole process while they format.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/ManualClock.h"
#include "core/diagnostics/CrashReport.h"
#include "core/diagnostics/DiagnosticsReport.h"
#include "core/diagnostics/DirectoryCleaner.h"
#include "core/diagnostics/LogExcerpt.h"
#include "core/testing/FakeUpdateService.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/updatelogic/StartupUpdateJob.h"
#include "core/updatelogic/UpdateBookkeeping.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Core {
namespace {

using namespace std::chrono_literals;
// 1 June 2025, 08:00 UTC. The recorded check time can be compared for equality because the manual
// clock starts at this same instant.
const std::chrono::system_clock::time_point Now = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1} + 8h;

TEST(UpdateBookkeeping, CheckIsDueOncePerDayAndAfterAClockJump) {
    struct Case {
        std::optional<std::chrono::system_clock::time_point> last;
        bool due;
    };
    // The limit is inclusive: 23 hours after a check nothing is due, at exactly 24 hours it is. A
    // check recorded in the future is accepted up to 24 hours ahead, and at 25 hours it counts as
    // due, so a clock that was once far ahead can't hold back the checks until that date arrives.
    const Case cases[] = {
        {std::nullopt, true}, {Now, false}, {Now - 23h, false}, {Now - 24h, true},
        {Now - 30 * 24h, true}, {Now + 1h, false}, {Now + 24h, false}, {Now + 25h, true},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateBookkeeping::IsCheckDue(c.last, Now), c.due);
}

TEST(UpdateBookkeeping, RecordsTheCheckAndReadsTheDeclinedVersion) {
    auto settings = std::make_shared<InMemoryAppSettings>();
    EXPECT_EQ(UpdateBookkeeping::GetLastCheckAsync(settings).Result(), std::nullopt);
    UpdateBookkeeping::RecordCheckAsync(settings, Now).Wait();
    EXPECT_EQ(UpdateBookkeeping::GetLastCheckAsync(settings).Result(), Now);
    // The time is kept as text under its key, so a value that doesn't parse can turn up. It must
    // read as none, which makes the next check due, and must not throw at start-up.
    settings->SetAsync(std::string(UpdateBookkeeping::LastCheckKey), std::string("yesterday")).Wait();
    EXPECT_EQ(UpdateBookkeeping::GetLastCheckAsync(settings).Result(), std::nullopt) << "unreadable text: never checked";
    EXPECT_EQ(UpdateBookkeeping::GetDeclinedVersionAsync(settings).Result(), std::nullopt);
    settings->SetAsync(std::string(UpdateBookkeeping::DeclinedVersionKey), std::string("4021")).Wait();
    EXPECT_EQ(UpdateBookkeeping::GetDeclinedVersionAsync(settings).Result(), 4021);
    EXPECT_THROW(UpdateBookkeeping::GetLastCheckAsync(nullptr).Result(), ArgumentNullException);
}

class StartupUpdate : public ::testing::Test {
protected:
    // Each call builds a new job over the same service, settings and clock, as if the application
    // had started again. Only what the settings hold carries over from pass to pass. The callback
    // captures the fixture, so a job must not outlive it.
    StartupUpdateJob Make() {
        return StartupUpdateJob(service, UpdateSwitchSetting(settings), UpdateStateSetting(settings),
                                [this](const std::exception& error) { failures.push_back(error.what()); },
                                StartupUpdateJobOptions{clock});
    }

    std::shared_ptr<InMemoryAppSettings> settings = std::make_shared<InMemoryAppSettings>();
    std::shared_ptr<Testing::FakeUpdateService> service = std::make_shared<Testing::FakeUpdateService>();
    // The wall time is set inside the initializer, so no job can see the clock before it stands at
    // the fixed instant.
    std::shared_ptr<ManualClock> clock = [] {
        auto c = std::make_shared<ManualClock>();
        c->SetWallNow(Now);
        return c;
    }();
    std::vector<std::string> failures;
};

TEST_F(StartupUpdate, ChecksWhenDueAndStoresTheOutcome) {
    UpdateOffer offer;
    offer.Kind = UpdateOffer::Available;
    offer.VersionCode = 7;
    service->SetOffer(offer);
    Make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 1);
    EXPECT_TRUE(service->Downloads().empty()) << "the start-up check never downloads";
    // An available offer is stored as 2, and a check that finds none as 1 further down. The stored
    // number is the outcome of the last completed check.
    EXPECT_EQ(UpdateStateSetting(settings).GetAsync().Result(), 2);
    EXPECT_EQ(UpdateBookkeeping::GetLastCheckAsync(settings).Result(), Now);

    clock->Advance(1h);
    Make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 1) << "not due again within a day";

    // The clock now stands 25 hours after the recorded check, because the pass at one hour was
    // skipped and recorded nothing. Had that pass moved the record, only 24 hours would have gone
    // by.
    clock->Advance(24h);
    service->SetOffer(std::nullopt);
    Make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 2);
    EXPECT_EQ(UpdateStateSetting(settings).GetAsync().Result(), 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(StartupUpdate, SwitchedOffOrFailingPasses) {
    // Nothing has been checked yet, so a check would be due. The switch alone keeps the service
    // from being called.
    UpdateSwitchSetting(settings).SetAsync(false).Wait();
    Make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 0);

    UpdateSwitchSetting(settings).SetAsync(true).Wait();
    // The job catches the service's exception and hands it to the callback, so waiting for the
    // pass doesn't throw. Because no check time is stored, the next start tries again instead of
    // waiting a day.
    service->SetCheckFailure(std::make_exception_ptr(HttpRequestException("offline")));
    EXPECT_NO_THROW(Make().RunAsync().Wait());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "offline");
    EXPECT_EQ(UpdateBookkeeping::GetLastCheckAsync(settings).Result(), std::nullopt) << "a failed check is not recorded";

    // Still no check is recorded, so this pass isn't skipped for being too early. The count stays
    // at the one failure from before, which shows that cancellation doesn't reach the callback.
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_NO_THROW(Make().RunAsync(cancelled.Token()).Wait());
    EXPECT_EQ(failures.size(), 1u) << "a cancelled pass is no failure";
}

TEST_F(StartupUpdate, TheApplicationsConstructionKeepsTheBookkeeping) {
    // As the application creates it: the service, the two setting objects and the callback only.
    const auto make = [this] {
        // Without the options the job doesn't get the manual clock. The test therefore asks only
        // whether a time was recorded, not which one.
        return StartupUpdateJob(service, UpdateSwitchSetting(settings), UpdateStateSetting(settings),
                                [this](const std::exception& error) { failures.push_back(error.what()); });
    };
    make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 1);
    EXPECT_TRUE(UpdateBookkeeping::GetLastCheckAsync(settings).Result().has_value()) << "the check is recorded";
    make().RunAsync().Wait();
    EXPECT_EQ(service->CheckCount(), 1) << "the next start within a day does not check again";
    EXPECT_TRUE(failures.empty());
}

TEST(DiagnosticsReport, RendersEveryValueAndNoSecrets) {
    DiagnosticsReport report;
    report.InfoText = "Position 0:10\nBuffer 80 %";
    report.Summary.Samples.resize(3);
    report.Summary.WholeValue = 2;
    // 125000 is rendered as 125.0 kB/s, so the divisor is 1000 and not 1024. The demux rate isn't
    // set and has to appear as a dash, not as zero.
    report.Summary.RateA = 125000.0;
    MediaDetails details;
    details.Video = VideoTrackDetails{std::string("h264"), 1920, 1080, 25.0};
    details.AudioTracks = {MediaTrackEntry{1, std::string("cze"), std::string("Czech"), std::string("ac3")}};
    report.Details = details;
    report.DeviceText = "TV box";
    report.VersionText = "1.2.3";
    report.EngineText = "engine 3.0";
    report.BufferModeLabel = "Large";
    // Of the stream address only the scheme and the host may remain, followed by an ellipsis. User
    // info, path and query can each carry credentials. The log text below has the same kinds of
    // value inside free text, where they have to be found first.
    report.StreamIdentity = "https://user:pw@cdn.example/files/abc?wst=SECRET123&x=1";
    report.LogTail = "GET https://api.example/login?token=TOKEN42 200\npassword=hunter2 key=ABCDEF";

    const std::string text = DiagnosticsReport::Render(report);
    for (const char* expected : {"Version: 1.2.3", "Device: TV box", "Engine: engine 3.0", "Buffer mode: Large",
                                 "Re-bufferings: 2", "Samples: 3", "Input rate: 125.0 kB/s", "Demux rate: -",
                                 "Video: h264 1920x1080 25.000 fps", "Audio tracks: #1 cze ac3 \"Czech\"",
                                 "Subtitle tracks: -", "Info:\n  Position 0:10\n  Buffer 80 %\n",
                                 "Stream: https://cdn.example/\u2026"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // Path pieces are searched for as well as passwords and tokens, so hiding the query values
    // alone would not be enough.
    for (const char* secret : {"SECRET123", "TOKEN42", "hunter2", "ABCDEF", "user:pw", "/files/abc", "login"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
    // A report with nothing filled in still renders its lines, with a dash in place of the missing
    // value.
    DiagnosticsReport empty;
    EXPECT_NE(DiagnosticsReport::Render(empty).find("Stream: -\n"), std::string::npos);
    EXPECT_NE(DiagnosticsReport::Render(empty).find("Log: -\n"), std::string::npos);
}

// Sets the process time zone (a POSIX TZ text) for the scope and restores the earlier one after.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        // The text is copied at once, because the pointer from getenv may no longer be valid after
        // setenv.
        if (const char* earlier = std::getenv("TZ")) m_earlier = earlier;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope() {
        // An unset variable is kept apart from an empty one, since the two can select different
        // zones. The final tzset is needed for the C library to take up the restored value.
        if (m_earlier) {
            ::setenv("TZ", m_earlier->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the zone a second time, possibly in the middle of another scope.
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> m_earlier;
};

TEST(CrashReport, TimeIsShownWithTheZonesOffsetAtTheCrashsInstant) {
    using std::chrono::sys_days;
    using std::chrono::year;
    struct Case {
        const char* zone;
        std::chrono::system_clock::time_point at;
        const char* expected;
    };
    // POSIX zone texts count the offset westwards, so "CET-1" lies one hour east of UTC and "1:30"
    // lies an hour and a half west: 09:30 UTC becomes 08:00 -01:30. The spring pair is one minute
    // apart, and local time goes from 01:59 to 03:00.
    const Case cases[] = {
        // Central Europe: +01:00 in winter, +02:00 in summer, whatever the zone's offset is now.
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2025} / 1 / 15} + 12h, "Crash at 2025-01-15 13:00:00 +01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2025} / 7 / 15} + 12h, "Crash at 2025-07-15 14:00:00 +02:00"},
        // The hour after the spring change (01:00 UTC on 30 March 2025).
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2025} / 3 / 30} + 59min, "Crash at 2025-03-30 01:59:00 +01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2025} / 3 / 30} + 1h, "Crash at 2025-03-30 03:00:00 +02:00"},
        {"<-0130>1:30", sys_days{year{2025} / 3 / 14} + 9h + 30min, "Crash at 2025-03-14 08:00:00 -01:30"},
        {"UTC0", sys_days{year{2025} / 3 / 14} + 9h + 30min, "Crash at 2025-03-14 09:30:00 +00:00"},
    };
    for (const auto& c : cases) {
        const TimeZoneScope zone(c.zone);
        const auto text = CrashReport::FormatForReport(CrashReport::Create(std::runtime_error("x"), "1", c.at));
        EXPECT_EQ(text.substr(0, text.find('\n')), c.expected) << c.zone;
    }
}

TEST(CrashReport, CreateFormatStoreAndClear) {
    const auto at = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14} + 9h + 30min;
    // Builds an error with a cause: the outer exception carries the inner one, and the report
    // takes its message from the outer and its list of causes from the inner. The type is searched
    // for by part of its name because throw_with_nested throws a type derived from the given one.
    std::exception_ptr error;
    try {
        try {
            throw IOException("disk full");
        } catch (...) {
            std::throw_with_nested(InvalidOperationException("saving failed"));
        }
    } catch (...) {
        error = std::current_exception();
    }
    const auto report = CrashReport::Create(error, "1.2.3", at);
    EXPECT_EQ(report.OccurredAt, at);
    EXPECT_EQ(report.Message, "saving failed");
    EXPECT_NE(report.ErrorType.find("InvalidOperationException"), std::string::npos) << report.ErrorType;
    ASSERT_EQ(report.Causes.size(), 1u);
    EXPECT_NE(report.Causes[0].find("disk full"), std::string::npos);
    {
        // The report was created before the zone was set, yet 09:30 UTC shows as 10:30 +01:00. The
        // zone is applied when the text is made, not when the crash is recorded.
        const TimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        const auto text = CrashReport::FormatForReport(report);
        EXPECT_NE(text.find("Crash at 2025-03-14 10:30:00 +01:00"), std::string::npos) << text;
        EXPECT_NE(text.find("Version: 1.2.3"), std::string::npos);
        EXPECT_NE(text.find("Caused by: "), std::string::npos);
    }

    Tavro::Testing::TemporaryDirectory folder;
    // The "crash" folder doesn't exist yet: reading treats that as no pending report, and writing
    // has to create it.
    const CrashReportStore store(folder / "crash" / "pending.json");
    EXPECT_EQ(store.ReadPending(), std::nullopt);
    store.Write(report);
    EXPECT_EQ(store.ReadPending(), report);
    store.Write(CrashReport::Create(std::runtime_error("later"), "1.2.4", at + 1h));
    EXPECT_EQ(store.ReadPending()->Message, "later") << "one pending report, the newest";
    store.Clear();
    EXPECT_EQ(store.ReadPending(), std::nullopt);
    EXPECT_NO_THROW(store.Clear());
    // A damaged file reads as no report, so it can't cause a failure of its own when the pending
    // report is looked up.
    std::ofstream(folder / "crash" / "pending.json") << "{broken";
    EXPECT_EQ(store.ReadPending(), std::nullopt);
}

TEST(LogExcerpt, NewestTextWithinTheLimitWithoutCuttingCharacters) {
    Tavro::Testing::TemporaryDirectory folder;
    EXPECT_EQ(LogExcerpt::Read((folder / "missing").string(), 100), "");
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 100), "");
    std::ofstream(folder / "log20250101.txt") << "old line\n";
    // The older file is dated back an hour, so name and write time agree on the order and two
    // files made in quick succession can't tie.
    std::filesystem::last_write_time(folder / "log20250101.txt",
                                     std::filesystem::file_time_type::clock::now() - 1h);
    std::ofstream(folder / "log20250102.txt") << "new žluťoučký line\n";
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 1000), "old line\nnew žluťoučký line\n");
    // The accented word has 9 characters, and the space, "line" and the line break bring it to 15,
    // although UTF-8 needs 19 bytes. With a limit of 14 the two-byte first letter is dropped whole
    // and not split.
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 15), "žluťoučký line\n") << "15 characters, not bytes";
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 14), "luťoučký line\n");
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 0), "");
    // The link's name sorts after both logs, so a reader that followed it could take the excerpt
    // from a file outside the folder.
    std::filesystem::create_symlink("/etc/hostname", folder / "log20990101.txt");
    EXPECT_EQ(LogExcerpt::Read(folder.Path().string(), 5), "line\n") << "links are skipped";
}

TEST(DirectoryCleaner, RemovesFilesKeepsFoldersAndNeverFollowsLinks) {
    Tavro::Testing::TemporaryDirectory outside;
    std::ofstream(outside / "precious.txt") << "keep";
    Tavro::Testing::TemporaryDirectory cache;
    std::filesystem::create_directories(cache / "a" / "b");
    std::ofstream(cache / "one.bin") << std::string(100, 'x');
    std::ofstream(cache / "a" / "b" / "two.bin") << std::string(23, 'y');
    std::filesystem::create_directory_symlink(outside.Path(), cache / "a" / "linked-folder");
    std::filesystem::create_symlink(outside / "precious.txt", cache / "link.txt");

    const auto result = DirectoryCleaner::ClearAsync(cache.Path().string()).Result();
    // Two regular files with 100 and 23 bytes give 123. The two links are removed as well but
    // don't count, neither as files nor by the size of what they point to.
    EXPECT_EQ(result, (DirectoryCleanResult{2, 123}));
    EXPECT_TRUE(std::filesystem::is_directory(cache / "a" / "b"));
    EXPECT_FALSE(std::filesystem::exists(cache / "one.bin"));
    // is_symlink looks at the entry itself, whereas exists would follow the link and answer for
    // its target.
    EXPECT_FALSE(std::filesystem::is_symlink(cache / "link.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(cache / "a" / "linked-folder"));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt")) << "nothing outside the folder is touched";

    // A missing folder is an empty result, but an empty or relative path is an argument error,
    // because what a relative path would clear depends on the current directory.
    EXPECT_EQ(DirectoryCleaner::ClearAsync((cache / "missing").string()).Result(), (DirectoryCleanResult{0, 0}));
    EXPECT_THROW(DirectoryCleaner::ClearAsync("").Result(), ArgumentException);
    EXPECT_THROW(DirectoryCleaner::ClearAsync("relative/path").Result(), ArgumentException);
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(DirectoryCleaner::ClearAsync(cache.Path().string(), cancelled.Token()).Result(),
                 OperationCanceledException);
}

}  // namespace
}  // namespace Tavro::Core
