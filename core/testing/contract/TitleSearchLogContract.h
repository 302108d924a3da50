/*
 * Checks a log that keeps one entry per title, with a time and a count, and hides entries older
 * than an optional retention period. Each test creates its own log through the fixture with the
 * retention it needs, while all of them use the fixture's manual clock. Entry times are given by
 * the caller and the clock decides their age, so a test can let entries expire by moving the
 * clock.
 */
#pragma once

// The contract of ITitleSearchLog. A factory type provides
//   std::shared_ptr<ITitleSearchLog> Create(std::optional<std::chrono::milliseconds> retention,
//                                           std::shared_ptr<IClock> clock);
// (the retention period is measured back from the clock's wall time) and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, TitleSearchLogContract, ::testing::Types<Factory>);

#include <map>
#include <memory>

#include "core/async/ManualClock.h"
#include "core/library/ITitleSearchLog.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

template <class Factory>
class TitleSearchLogContract : public ::testing::Test {
protected:
    void SetUp() override { clock->SetWallNow(BaseTime()); }
    // The log is created here and not in SetUp, because the retention differs between tests. The
    // clock is shared with the log, so later changes to it are seen there.
    std::shared_ptr<ITitleSearchLog> Create(std::optional<std::chrono::milliseconds> retention) {
        return factory.Create(retention, clock);
    }

    Factory factory;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TYPED_TEST_SUITE_P(TitleSearchLogContract);

TYPED_TEST_P(TitleSearchLogContract, EntriesAreStoredOrReplacedPerTitle) {
    const auto log = this->Create(std::nullopt);
    using Keys = std::vector<std::string>;
    EXPECT_TRUE(Await(log->GetEntriesAsync(Keys{"tv-1"})).empty());
    Await(log->RecordAsync("tv-1", BaseTime() - 1h, 12));
    Await(log->RecordAsync("movie-2", BaseTime() - 2h, 0));
    Await(log->RecordAsync("tv-1", BaseTime() - 30min, 14));

    const auto entries = Await(log->GetEntriesAsync(Keys{"tv-1", "movie-2", "missing", ""}));
    // The second record for "tv-1" replaces both time and count. A count of 0 is stored like any
    // other, and the unknown and empty keys are left out without an error.
    EXPECT_EQ(entries, (std::map<std::string, SearchLogEntry>{
                           {"tv-1", SearchLogEntry{"tv-1", BaseTime() - 30min, 14}},
                           {"movie-2", SearchLogEntry{"movie-2", BaseTime() - 2h, 0}}}));
    EXPECT_TRUE(Await(log->GetEntriesAsync(Keys{})).empty());
    EXPECT_EQ(Await(log->CountAsync()), 2);

    Await(log->RemoveEntryAsync("tv-1"));
    EXPECT_NO_THROW(Await(log->RemoveEntryAsync("tv-1")));
    EXPECT_EQ(Await(log->CountAsync()), 1);
    Await(log->RecordAsync("a", BaseTime(), 1));
    // Without a retention period the clean-up removes everything and returns how many entries
    // went. Here these are "movie-2" and "a", and a second run finds none.
    EXPECT_EQ(Await(log->CleanUpAsync()), 2);
    EXPECT_EQ(Await(log->CountAsync()), 0);
    EXPECT_EQ(Await(log->CleanUpAsync()), 0);
}

TYPED_TEST_P(TitleSearchLogContract, EntriesOlderThanTheRetentionReadAsAbsent) {
    const auto log = this->Create(std::chrono::hours(24 * 30));
    using Keys = std::vector<std::string>;
    Await(log->RecordAsync("old", BaseTime() - std::chrono::hours(24 * 31), 3));
    Await(log->RecordAsync("recent", BaseTime() - std::chrono::hours(24 * 29), 4));
    // With 30 days of retention, the entry of 31 days ago is hidden and the one of 29 days ago is
    // visible. The count must follow the same rule as the lookup.
    EXPECT_EQ(Await(log->GetEntriesAsync(Keys{"old", "recent"})).size(), 1u);
    EXPECT_TRUE(Await(log->GetEntriesAsync(Keys{"old", "recent"})).contains("recent"));
    EXPECT_EQ(Await(log->CountAsync()), 1);

    // Two more days make "recent" 31 days old, so it expires without another write to the log.
    this->clock->Advance(std::chrono::hours(24 * 2));
    EXPECT_TRUE(Await(log->GetEntriesAsync(Keys{"old", "recent"})).empty()) << "time moved on";
    EXPECT_EQ(Await(log->CountAsync()), 0);

    // Recording prunes what has expired: turning the clock back does not bring it back.
    Await(log->RecordAsync("new", BaseTime() + std::chrono::hours(24 * 2), 5));
    // Back at BaseTime, "recent" would be 29 days old and readable again if it were still stored.
    // "new" now lies two days in the future and must still be returned.
    this->clock->SetWallNow(BaseTime());
    const auto entries = Await(log->GetEntriesAsync(Keys{"old", "recent", "new"}));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.contains("new"));
}

TYPED_TEST_P(TitleSearchLogContract, WithoutRetentionNothingExpires) {
    const auto log = this->Create(std::nullopt);
    Await(log->RecordAsync("ancient", BaseTime() - std::chrono::hours(24 * 3650), 1));
    // The entry is now about eleven years old (3650 + 365 days) and must still be counted and
    // found.
    this->clock->Advance(std::chrono::hours(24 * 365));
    EXPECT_EQ(Await(log->CountAsync()), 1);
    EXPECT_EQ(Await(log->GetEntriesAsync(std::vector<std::string>{"ancient"})).size(), 1u);
}

TYPED_TEST_P(TitleSearchLogContract, BadArgumentsAreArgumentErrors) {
    const auto log = this->Create(std::nullopt);
    ExpectArgumentError([&] { Await(log->RecordAsync("", BaseTime(), 1)); }, "titleKey");
    ExpectArgumentError([&] { Await(log->RecordAsync("tv-1", BaseTime(), -1)); }, "count");
    ExpectArgumentError([&] { Await(log->RemoveEntryAsync("")); }, "titleKey");
    // A rejected record must not leave an entry behind, not even for the valid key "tv-1" with its
    // negative count.
    EXPECT_EQ(Await(log->CountAsync()), 0);
}

REGISTER_TYPED_TEST_SUITE_P(TitleSearchLogContract, EntriesAreStoredOrReplacedPerTitle,
                            EntriesOlderThanTheRetentionReadAsAbsent, WithoutRetentionNothingExpires,
                            BadArgumentsAreArgumentErrors);

}  // namespace Tavro::Core::Contract
