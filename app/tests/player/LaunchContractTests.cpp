/*
 * Checks the agreement between code that opens the player and the player itself: which extras the
 * static start methods put into an intent, in which order, and how the start kind is read back.
 * Most tests need no running player, since a recording context catches the intents and their
 * extras are then inspected. The last test does run screens, to follow the shared active stream
 * key while one player replaces another.
 */
#include <gtest/gtest.h>

#include "app/player/PlayerActivity.h"
#include "app/player/StreamLink.h"
#include "app/tests/player/PlayerTestSupport.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"

namespace Tavro::App::Tests {
namespace {

// Keeps the intents started through it.
struct RecordingContext : Platform::Context {
    // Holds copies, so an intent can still be inspected after the call that built it has returned.
    std::vector<Platform::Intent> Started;
    void StartActivity(const Platform::Intent& intent) override { Started.push_back(intent); }
};

// An intent without extras gives an empty list. Callers compare the result with an ordered list,
// so the order of the keys counts too.
std::vector<std::string> KeysOf(const Platform::Intent& intent) {
    return intent.GetExtras() ? intent.GetExtras()->KeySet() : std::vector<std::string>{};
}

TEST(PlayerLaunchContract, StartPutsOnlyWhatDiffersFromTheDefaultsInOrder) {
    struct Case {
        const char* name;
        bool skipResume;
        std::optional<std::string> titleId;
        std::optional<std::string> link;
        PlayerStartKind kind;
        bool password;
        std::vector<std::string> keys;
    };
    // An empty text and no text must give the same intent: title and link are left out either way.
    // A false flag and the kind None are left out as well, so the first two rows keep just key and
    // name. Only a truly empty link is dropped; three spaces are still put.
    const std::vector<Case> cases = {
        {"defaults", false, std::string(), std::string(), PlayerStartKind::None, false,
         {PlayerExtras::StreamKey, PlayerExtras::StreamName}},
        {"none texts", false, std::nullopt, std::nullopt, PlayerStartKind::None, false,
         {PlayerExtras::StreamKey, PlayerExtras::StreamName}},
        {"everything", true, std::string("tt-1"), std::string("https://host/a.mkv"), PlayerStartKind::SecondaryScreen,
         true,
         {PlayerExtras::StreamKey, PlayerExtras::StreamName, PlayerExtras::SkipResume, PlayerExtras::TitleId,
          PlayerExtras::Link, PlayerExtras::PasswordProtected, PlayerExtras::StartKind}},
        {"a link of spaces is not empty", false, std::nullopt, std::string("   "), PlayerStartKind::None, false,
         {PlayerExtras::StreamKey, PlayerExtras::StreamName, PlayerExtras::Link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingContext context;
        PlayerActivity::Start(&context, "key-1", "Name.mkv", c.skipResume, c.titleId, c.link, c.kind, c.password);
        ASSERT_EQ(context.Started.size(), 1u);
        const auto& intent = context.Started[0];
        EXPECT_EQ(intent.GetComponent(), std::optional<std::string>(PlayerActivity::ClassName));
        EXPECT_EQ(KeysOf(intent), c.keys);
        EXPECT_EQ(intent.GetStringExtra(PlayerExtras::StreamKey), "key-1");
        // The condition mirrors the rule under test: the link is compared only where it should be
        // present, and must arrive unchanged.
        if (c.link && !c.link->empty()) {
            EXPECT_EQ(intent.GetStringExtra(PlayerExtras::Link), *c.link);
        }
    }
}

// Key and name have no default to be left out for. An empty text is stored as such, which a reader
// can tell from an extra that is absent.
TEST(PlayerLaunchContract, EmptyKeyAndNameAreStillPut) {
    RecordingContext context;
    PlayerActivity::Start(&context, "", "", false, std::nullopt, std::nullopt, PlayerStartKind::None, false);
    ASSERT_EQ(context.Started.size(), 1u);
    EXPECT_EQ(context.Started[0].GetStringExtra(PlayerExtras::StreamKey), "");
    EXPECT_EQ(context.Started[0].GetStringExtra(PlayerExtras::StreamName), "");
}

TEST(PlayerLaunchContract, StartForEntryGivesAStablePrefixedKeyAndKindThree) {
    RecordingContext context;
    PlayerActivity::StartForEntry(&context, std::string("https://videos.example/trailer.mp4"), "Trailer");
    // The second call changes only the name and the third only the address, which shows that the
    // key depends on the address alone.
    PlayerActivity::StartForEntry(&context, std::string("https://videos.example/trailer.mp4"), "Again");
    PlayerActivity::StartForEntry(&context, std::string("https://videos.example/other.mp4"), "Other");
    ASSERT_EQ(context.Started.size(), 3u);
    const auto& first = context.Started[0];
    // The address travels as EntryLink, not as Link, so the two kinds of start can be told apart
    // by their extras.
    EXPECT_EQ(KeysOf(first), (std::vector<std::string>{PlayerExtras::StreamKey, PlayerExtras::StreamName,
                                                        PlayerExtras::EntryLink, PlayerExtras::StartKind}));
    const auto key = first.GetStringExtra(PlayerExtras::StreamKey).value_or("");
    EXPECT_EQ(std::string(PlayerActivity::EntryKeyPrefix).size(), 8u);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(key.rfind(PlayerActivity::EntryKeyPrefix, 0), 0u);
    EXPECT_EQ(context.Started[1].GetStringExtra(PlayerExtras::StreamKey), key);
    EXPECT_NE(context.Started[2].GetStringExtra(PlayerExtras::StreamKey), key);
    EXPECT_EQ(first.GetStringExtra(PlayerExtras::EntryLink), "https://videos.example/trailer.mp4");
    EXPECT_EQ(first.GetIntExtra(PlayerExtras::StartKind, 0), 3);
    // The same text always gives the same key (not only within one run).
    EXPECT_EQ(PlayerActivity::EntryKeyFor("https://videos.example/trailer.mp4"), key);
    // An empty address is accepted here. Its number is negative and the sign stays in the key, so
    // the whole key is 8 + 11 = 19 characters long.
    EXPECT_EQ(PlayerActivity::EntryKeyFor(""), std::string(PlayerActivity::EntryKeyPrefix) + "-2128831035");
}

TEST(PlayerLaunchContract, MissingArgumentsAreNamed) {
    RecordingContext context;
    try {
        PlayerActivity::Start(nullptr, "k", "n", false, std::nullopt, std::nullopt, PlayerStartKind::None, false);
        // FAIL returns from the test at once, so a call that doesn't throw is reported here and
        // the later cases don't run.
        FAIL() << "no error";
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_NE(std::string(error.what()).find("context"), std::string::npos);
    }
    try {
        PlayerActivity::StartForEntry(nullptr, std::string("https://a/b"), "n");
        FAIL() << "no error";
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_NE(std::string(error.what()).find("context"), std::string::npos);
    }
    try {
        // The context is valid this time, so only the missing address can cause the error.
        PlayerActivity::StartForEntry(&context, std::nullopt, "n");
        FAIL() << "no error";
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_NE(std::string(error.what()).find("address"), std::string::npos);
    }
    // The refused call must not have started anything before it threw.
    EXPECT_TRUE(context.Started.empty());
}

TEST(PlayerLaunchContract, StartKindsOutsideOneToThreeReadAsNone) {
    // No value means that the extra is never put. The values 0, 7 and -1 lie just below, above and
    // under the range 1 to 3, and all read as None instead of becoming an enum value without a
    // name.
    const std::vector<std::pair<std::optional<std::int32_t>, PlayerStartKind>> cases = {
        {std::nullopt, PlayerStartKind::None}, {0, PlayerStartKind::None},
        {1, PlayerStartKind::MainScreen},      {2, PlayerStartKind::SecondaryScreen},
        {3, PlayerStartKind::DirectLink},      {7, PlayerStartKind::None},
        {-1, PlayerStartKind::None},
    };
    // A null intent is a permitted input and reads as None too.
    EXPECT_EQ(PlayerActivity::ReadStartKind(nullptr), PlayerStartKind::None);
    for (const auto& [value, expected] : cases) {
        Platform::Intent intent(nullptr, PlayerActivity::ClassName);
        if (value) intent.PutExtra(PlayerExtras::StartKind, *value);
        // -99 only labels the row without a value in a failure message.
        EXPECT_EQ(PlayerActivity::ReadStartKind(&intent), expected) << value.value_or(-99);
    }
}

TEST(PlayerLaunchContract, StreamLinkIsAnItemOfSizeZeroWithItsPasswordCapability) {
    const StreamLink plain("k1", "Name", std::nullopt, false);
    const StreamLink guarded("k2", "Other", std::string("https://host/file"), true);
    EXPECT_EQ(plain.SizeBytes(), 0);
    EXPECT_EQ(guarded.SizeBytes(), 0);
    EXPECT_EQ(plain.Link(), std::nullopt);
    EXPECT_EQ(guarded.Link(), "https://host/file");
    const Core::IStreamItem& item = guarded;
    // Goes from one interface to the other through the object's real type. The pointer form gives
    // null on failure, which the assertion below catches before the pointer is used.
    const auto* capability = dynamic_cast<const Core::IPasswordProtectedItem*>(&item);
    ASSERT_NE(capability, nullptr);
    EXPECT_TRUE(capability->IsPasswordProtected());
    // Both links have the same type, so having the capability doesn't mean that a password is
    // needed; the flag decides.
    EXPECT_FALSE(plain.RequiresPassword());
}

// Adds nothing to the base fixture; it gives the test below a suite name of its own.
class ActiveStreamKeyTest : public PlayerTest {};

// A newer screen took over the key while an older one was still there: the older one's
// destruction leaves it.
TEST_F(ActiveStreamKeyTest, AnOlderScreensDestructionKeepsTheNewerKey) {
    source->AddFile({"first", "First.mkv", 0, "https://cdn.example/first.mkv", std::nullopt});
    source->AddFile({"second", "Second.mkv", 0, "https://cdn.example/second.mkv", std::nullopt});
    auto older = StartStream("first", "First.mkv");
    ASSERT_TRUE(older);
    EXPECT_EQ(PlayerActivity::ActiveStreamKey(), "first");
    // Started on top without finishing the older screen, so that both exist when the key changes
    // hands.
    harness.StartActivity(StreamIntent("second", "Second.mkv"));
    RunLoop();
    EXPECT_EQ(PlayerActivity::ActiveStreamKey(), "second");
    older->Finish();
    RunLoop();
    // The key check below means something only once the older screen's destruction has really run.
    ASSERT_TRUE(older->IsDestroyed());
    EXPECT_EQ(PlayerActivity::ActiveStreamKey(), "second");
    // This screen still holds the key, so its end must clear it. The key thus goes from first to
    // second, stays second, and ends as none.
    harness.TopActivity()->Finish();
    RunLoop();
    EXPECT_EQ(PlayerActivity::ActiveStreamKey(), std::nullopt);
}

}  // namespace
}  // namespace Tavro::App::Tests
