/*
 * Checks how list columns kept as JSON text are read and written, first through JsonListColumn
 * alone and then through the media details store. The direct reader throws on text that is not
 * JSON, while the store turns the same damage into an empty list and a logged warning. The last
 * test needs a real file, since it damages a row between two openings of the database.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "core/logging/Logger.h"
#include "core/testing/contract/ContractSupport.h"
#include "core/testing/contract/MediaDetailsStoreContract.h"
#include "storage/sqlite/JsonListColumn.h"
#include "storage/sqlite/SqliteMediaDetailsStore.h"
#include "storage/sqlite/tests/SqliteTestSupport.h"

namespace Tavro::Storage::Sqlite::Tests {
namespace {

using namespace Core;
using namespace Core::Contract;

TEST(JsonListColumnTest, ReadsTheColumnTextAsTheTableSays) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        // Not looked at when fails is true.
        std::optional<std::vector<int>> expected;
        bool fails;
    };
    // Null and empty text give no list at all, whereas "[]" gives a list with nothing in it; the
    // two must stay apart.
    const Case cases[] = {
        {"null is no list", std::nullopt, std::nullopt, false},
        {"empty text is no list", std::string(""), std::nullopt, false},
        {"an empty array is an empty list", std::string("[]"), std::vector<int>{}, false},
        {"an array", std::string("[1]"), std::vector<int>{1}, false},
        {"not JSON raises the reader's error", std::string("x"), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            EXPECT_THROW(JsonListColumn::Read<int>(c.text), nlohmann::json::exception);
        } else {
            EXPECT_EQ(JsonListColumn::Read<int>(c.text), c.expected);
        }
    }
}

TEST(JsonListColumnTest, WrittenListsReadBack) {
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, std::vector<std::string>{"a"}, std::vector<std::string>{"\"q\"", "ž", ""}}) {
        // Read gives an optional, so an empty list that came back as no list would fail here too.
        EXPECT_EQ(JsonListColumn::Read<std::string>(JsonListColumn::Write(list)), list);
    }
}

TEST(JsonListColumnTest, OneCorruptListColumnLeavesTheRestReadable) {
    auto sink = std::make_shared<MemoryLogSink>();
    auto loggers = std::make_shared<LoggerFactory>(LogLevel::Debug);
    loggers->AddSink(sink);
    Testing::TemporaryDirectory folder;
    const std::string path = (folder / "library.db").string();
    {
        // The block ends the store and the database, so the second opening reads from the file.
        auto database = std::make_shared<SqliteDatabase>(path, loggers);
        SqliteMediaDetailsStore store(database);
        Await(store.SaveMediaDetailsAsync("ws", "broken", SampleMediaDetails()));
        Await(store.SaveMediaDetailsAsync("ws", "fine", SampleMediaDetails()));
        Await(database->RunAsync<void>([](SqliteConnection& connection) {
            // Only this column of this row is damaged; the "fine" row is the control.
            connection.Execute("UPDATE media_details SET audio_tracks = 'x' WHERE file_key = 'broken'");
        }));
    }
    auto database = std::make_shared<SqliteDatabase>(path, loggers);
    SqliteMediaDetailsStore store(database);
    const auto broken = Await(store.GetMediaDetailsAsync("ws", "broken"));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->AudioTracks.empty()) << "the unreadable list reads as none";
    EXPECT_EQ(broken->SubtitleTracks, SampleMediaDetails().SubtitleTracks) << "the row's other values stay";
    EXPECT_EQ(broken->Video, SampleMediaDetails().Video);
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("ws", "fine")), SampleMediaDetails());
    EXPECT_TRUE(sink->Contains("audio_tracks"));
    bool warned = false;
    // One warning among the records is enough; it need not be the one naming the column.
    for (const auto& record : sink->Records()) warned |= record.Level == LogLevel::Warning;
    EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace Tavro::Storage::Sqlite::Tests
