/*
 * Tests the plain and the encrypted preference stores and the atomic file write beneath them.
 * Values are written through an editor, the cache is dropped or the store is created again, and
 * the values are read back. Failures are staged with a static hook that runs in the middle of a
 * write, or in a forked child that dies while writing. The encrypted store depends on a master key
 * kept in a file of its own, so the key's creation is tested against crashes and races too.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/Errors.h"
#include "platform/content/AtomicFile.h"
#include "platform/content/EncryptedSharedPreferences.h"
#include "platform/content/SharedPreferences.h"
#include "platform/app/Application.h"
#include "platform/os/Folders.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

// Reads in binary so contents can be compared byte for byte. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PreferencesTest : public ::testing::Test {
protected:
    struct App : Application {};
    void SetUp() override { context = std::make_shared<App>(); }
    PlatformHarness harness;
    std::shared_ptr<App> context;
};

TEST_F(PreferencesTest, PlainStoreKeepsTypedValuesAcrossARestart) {
    auto prefs = context->GetSharedPreferences("tavro_settings");
    EXPECT_EQ(prefs->GetString("missing"), std::nullopt);
    EXPECT_TRUE(prefs->Edit()
                    .PutString("text", "Žluťoučký kůň")
                    .PutInt("int", 42)
                    .PutLong("long", std::int64_t{1} << 40)
                    .PutBoolean("flag", true)
                    .PutStringSet("set", {"a", "b"})
                    .Commit());
    EXPECT_EQ(prefs->GetString("text"), "Žluťoučký kůň");  // a read right after the write sees it
    // Apply returns no result. The check on the reopened store shows that the removal still
    // outlives the cache reset.
    prefs->Edit().Remove("int").Apply();

    SharedPreferences::ResetCacheForTesting();
    auto reopened = context->GetSharedPreferences("tavro_settings");
    // A different object proves the store was really loaded again and not handed out from the
    // cache.
    ASSERT_NE(reopened, prefs);
    EXPECT_EQ(reopened->GetString("text"), "Žluťoučký kůň");
    EXPECT_FALSE(reopened->Contains("int"));
    // 1 << 40 does not fit in 32 bits, so a value cut to an int would show here.
    EXPECT_EQ(reopened->GetLong("long", 0), std::int64_t{1} << 40);
    EXPECT_TRUE(reopened->GetBoolean("flag", false));
    EXPECT_EQ(reopened->GetStringSet("set"), (std::set<std::string>{"a", "b"}));
    const auto all = reopened->GetAll();
    // Five values were put and "int" was removed, which leaves four.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<bool>(all.at("flag")));
    EXPECT_EQ(reopened->GetString("flag"), std::nullopt);  // not a text
    // A store's name becomes part of a file name, so one that would climb out of the folder is
    // refused.
    EXPECT_THROW(context->GetSharedPreferences("../escape"), Core::ArgumentException);
}

TEST_F(PreferencesTest, ACrashInTheMiddleOfAWriteLeavesTheOldFile) {
    auto prefs = context->GetSharedPreferences("crashy");
    ASSERT_TRUE(prefs->Edit().PutString("k", "old").Commit());
    const auto file = *Folders::ConfigDir() / "crashy.json";
    const std::string before = ReadAll(file);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit, so it runs neither the fixture's teardown nor exit
        // handlers on state it shares with the parent, such as the files on disk.
        AtomicFile::SetMidWriteHookForTesting([] { ::_exit(0); });
        prefs->Edit().PutString("k", std::string(100000, 'n')).Commit();
        ::_exit(1);  // never reached: the write "crashed" half way
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means the hook ended the child in mid-write. Status 1 would mean the write finished
    // and no crash was staged.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".tmp"));  // the half-written temporary

    SharedPreferences::ResetCacheForTesting();
    EXPECT_EQ(context->GetSharedPreferences("crashy")->GetString("k"), "old");
    // The next write replaces the leftover and succeeds.
    ASSERT_TRUE(context->GetSharedPreferences("crashy")->Edit().PutString("k", "new").Commit());
    SharedPreferences::ResetCacheForTesting();
    EXPECT_EQ(context->GetSharedPreferences("crashy")->GetString("k"), "new");
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheStoreAsItWas) {
    auto prefs = context->GetSharedPreferences("readonly");
    ASSERT_TRUE(prefs->Edit().PutString("k", "v").Commit());
    // The exception does not escape from Commit, which reports it as false. The open store must
    // then still answer "v", so a failed edit may not stay in memory.
    AtomicFile::SetMidWriteHookForTesting([] { throw Core::IOException("disk full"); });
    EXPECT_FALSE(prefs->Edit().PutString("k", "w").Commit());
    AtomicFile::SetMidWriteHookForTesting(nullptr);
    EXPECT_EQ(prefs->GetString("k"), "v");
}

// Four threads write ten different keys each. Every commit saves the store, so an update lost
// between two writers would leave fewer than 40 entries after the reload.
TEST_F(PreferencesTest, ConcurrentWritersAllLand) {
    auto prefs = context->GetSharedPreferences("busy");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([prefs, t] {
            for (int i = 0; i < 10; ++i) prefs->Edit().PutInt("w" + std::to_string(t) + "_" + std::to_string(i), i).Commit();
        });
    }
    for (auto& w : writers) w.join();
    SharedPreferences::ResetCacheForTesting();
    EXPECT_EQ(context->GetSharedPreferences("busy")->GetAll().size(), 40u);
}

TEST_F(PreferencesTest, TwoWritersOfOneFileNeverMixTheirBytes) {
    const auto file = harness.Home() / "mixed.json";
    const std::string first(1000, 'a');
    const std::string second(300, 'b');
    std::mutex mutex;
    std::condition_variable changed;
    bool secondDone = false;
    std::thread other;
    bool started = false;
    // Half way through the first write, a second writer of the same file starts; the first waits a
    // moment for it before it goes on.
    AtomicFile::SetMidWriteHookForTesting([&] {
        // The hook also runs inside the second writer's own write. The flag is set before that
        // thread starts, so the nested call returns at once and does not start a third writer.
        if (started) return;
        started = true;
        other = std::thread([&] {
            // An exception that left the thread's function would end the whole process. A failed
            // write is acceptable here, since only mixed content counts as an error.
            try {
                AtomicFile::Write(file, second);
            } catch (const std::exception&) {
            }
            std::lock_guard lock(mutex);
            secondDone = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        // The wait has a limit because the second writer may itself be blocked until the first one
        // finishes. Waiting without end would then deadlock.
        changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return secondDone; });
    });
    try {
        AtomicFile::Write(file, first);
    } catch (const std::exception&) {
    }
    // The thread uses local variables by reference and may still be writing, so it must end before
    // the hook is removed and the file is read.
    other.join();
    AtomicFile::SetMidWriteHookForTesting(nullptr);
    const std::string result = ReadAll(file);
    // The lengths differ so that a mixture is visible: 300 b's written over the start of the
    // longer text would leave 700 a's behind them.
    EXPECT_TRUE(result == first || result == second) << result.size() << " bytes";
}

TEST_F(PreferencesTest, ACrashWhileTheMasterKeyIsWrittenLeavesNoBrokenKey) {
    const auto keyFile = harness.Home() / "data" / "tavro_master_key.key";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // With a file size limit of zero, a write that would grow a file raises SIGXFSZ. Its default
    // action ends the process, and the zero core limit avoids a core dump. The limits apply only
    // to the child, so the parent can write normally afterwards.
    if (child == 0) {
        // Any write now kills the process: the key file is created but never filled.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::signal(SIGXFSZ, SIG_DFL);
        try {
            MasterKey::Builder(*context).Build();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the build had merely thrown or succeeded, the child would have exited normally with 0,
    // and this check would fail.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(std::filesystem::exists(keyFile)) << "only a complete key is ever in place";

    auto key = MasterKey::Builder(*context).Build();
    auto secure = EncryptedSharedPreferences::Create(*context, "after_crash", key);
    ASSERT_TRUE(secure->Edit().PutString("k", "v").Commit());
    // The key is built a second time, so the store opens only if the key file holds the same key
    // as before.
    EXPECT_EQ(EncryptedSharedPreferences::Create(*context, "after_crash", MasterKey::Builder(*context).Build())->GetString("k"),
              "v");
}

// Eight threads ask for the key while none exists yet. If two of them got different keys, only one
// could remain in the key file, and the other's store would not open with it in the last loop.
TEST_F(PreferencesTest, MasterKeysBuiltAtOnceAreTheSameKey) {
    constexpr int Builders = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Sized in advance so that each thread fills only its own slot and no lock is needed.
    std::vector<std::shared_ptr<SharedPreferences>> stores(Builders);
    for (int t = 0; t < Builders; ++t) {
        threads.emplace_back([&, t] {
            try {
                stores[t] = EncryptedSharedPreferences::Create(harness.Home() / ("store" + std::to_string(t)),
                                                               MasterKey::Builder(*context).Build());
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Checked first because a failed thread leaves a null store, which the next line would
    // dereference.
    ASSERT_EQ(failures, 0);
    for (int t = 0; t < Builders; ++t) ASSERT_TRUE(stores[t]->Edit().PutInt("n", t).Commit());
    const auto key = MasterKey::Builder(*context).Build();
    for (int t = 0; t < Builders; ++t) {
        EXPECT_EQ(EncryptedSharedPreferences::Create(harness.Home() / ("store" + std::to_string(t)), key)->GetInt("n", -1), t);
    }
}

TEST_F(PreferencesTest, EncryptedStoreHoldsNothingInClearAndSurvivesARestart) {
    auto key = MasterKey::Builder(*context).SetKeyScheme(MasterKey::KeyScheme::Aes256Gcm).Build();
    struct stat info {};
    ASSERT_EQ(::stat(key.KeyFile().c_str(), &info), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the data folder.
    EXPECT_TRUE(key.KeyFile().string().rfind((harness.Home() / "data").string(), 0) == 0);

    auto secure = EncryptedSharedPreferences::Create(*context, "tavro_secure", key);
    ASSERT_TRUE(secure->Edit().PutString("session_token", "s3cr3t-t0ken-value").PutBoolean("paired", true).Commit());
    const std::string raw = ReadAll(*Folders::ConfigDir() / "tavro_secure.enc.json");
    // The list holds key names as well as a value, since the names must not be readable in the
    // file either.
    for (const char* clear : {"session_token", "s3cr3t-t0ken-value", "paired"}) {
        EXPECT_EQ(raw.find(clear), std::string::npos) << clear;
    }

    auto again = EncryptedSharedPreferences::Create(*context, "tavro_secure",
                                                    MasterKey::Builder(*context).Build());
    EXPECT_EQ(again->GetString("session_token"), "s3cr3t-t0ken-value");
    EXPECT_TRUE(again->GetBoolean("paired", false));
}

TEST_F(PreferencesTest, EncryptedStoreIsUnreadableWithoutItsKeyOrWhenTampered) {
    {
        auto key = MasterKey::Builder(*context).Build();
        auto secure = EncryptedSharedPreferences::Create(*context, "tavro_secure", key);
        ASSERT_TRUE(secure->Edit().PutString("name", "value").Commit());
    }
    const auto file = *Folders::ConfigDir() / "tavro_secure.enc.json";
    const std::string good = ReadAll(file);

    // Another key (the old key file is gone, a new one is made): the data does not open.
    std::filesystem::rename(harness.Home() / "data" / "tavro_master_key.key", harness.Home() / "saved.key");
    // With its file moved away, Build makes a new key. The mismatch is reported when the store is
    // opened, before any value is read.
    EXPECT_THROW(EncryptedSharedPreferences::Create(*context, "tavro_secure", MasterKey::Builder(*context).Build()),
                 Core::InvalidOperationException);
    // The rename replaces the newly made key file with the original one.
    std::filesystem::rename(harness.Home() / "saved.key", harness.Home() / "data" / "tavro_master_key.key");

    // One changed character of the stored value: an error, never garbage.
    std::string tampered = good;
    // Finds the quote that closes the last string in the file. The character three places before
    // it is changed to 'A', or to 'B' if it already was 'A', so the text always differs.
    const auto at = tampered.rfind("\"}");
    ASSERT_NE(at, std::string::npos);
    tampered[at - 3] = tampered[at - 3] == 'A' ? 'B' : 'A';
    // The temporary stream closes at the end of the statement, so the changed text is in the file
    // before the store is opened.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << tampered;
    EXPECT_THROW(EncryptedSharedPreferences::Create(*context, "tavro_secure", MasterKey::Builder(*context).Build()),
                 Core::InvalidOperationException);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
    // With the original bytes back the store opens again, so the error above came from the one
    // changed character.
    auto restored = EncryptedSharedPreferences::Create(*context, "tavro_secure", MasterKey::Builder(*context).Build());
    EXPECT_EQ(restored->GetString("name"), "value");

    // Without a data folder there is no place for the key file, so Build throws.
    Folders::Override(Folders::Kind::Data, std::nullopt);
    EXPECT_THROW(MasterKey::Builder(*context).Build(), Core::InvalidOperationException);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
