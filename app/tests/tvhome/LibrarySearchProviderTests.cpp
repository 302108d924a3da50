/*
 * Checks the library search from the query address to the started launcher. A scripted library
 * supplies three lists, the provider turns matching entries into rows with a deep link, and the
 * same provider then answers desktop search calls over a private bus. There the link serves as the
 * result's id, so activating a result hands it back and starts the launcher with it. Server and
 * client share one thread in the D-Bus tests, so calls are sent asynchronously and the loop is
 * pumped until the reply is in.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/tvhome/HomeScreenNames.h"
#include "app/tvhome/LibrarySearchProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Uri.h"
#include "platform/content/ContentProvider.h"
#include "platform/os/Looper.h"
#include "platform/search/DesktopSearch.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/testing/PrivateSessionBus.h"

namespace Tavro::App::Tests {
namespace {

using Core::WatchHistoryEntry;

// The title goes into FileName, which the rows show as their first text. An empty titleId leaves
// the detail out of the link.
WatchHistoryEntry Entry(std::string key, std::string title, std::string titleId = "", std::string source = "ws") {
    WatchHistoryEntry entry;
    entry.SourceId = std::move(source);
    entry.FileKey = std::move(key);
    entry.FileName = std::move(title);
    entry.TitleId = std::move(titleId);
    return entry;
}

// The three lists as the test sets them; a read can be held until the test lets it go.
class ScriptedLibrary : public Core::InMemoryLibraryStore {
public:
    ScriptedLibrary() : InMemoryLibraryStore(std::make_shared<Core::InMemoryProfileContext>()) {}
    // In the order the provider ranks them: next is served by GetSavedListAsync, resume by list A
    // and recent by list B. Their rows read "Next episode", "Continue watching" and "Recently
    // added".
    std::vector<WatchHistoryEntry> next, resume, recent;
    // Counts reads of next and resume; a read of recent leaves it unchanged.
    int reads = 0;

    Core::Task<std::vector<WatchHistoryEntry>> GetSavedListAsync(std::int32_t, Core::CancellationToken = {}) override {
        // The one read that can be held. It blocks the calling thread before a task is even
        // returned, so the caller must not be the main loop while Hold is in force.
        WaitWhileHeld();
        return Core::Task<>::FromResult(next);
    }
    Core::Task<std::vector<WatchHistoryEntry>> GetEntryListAAsync(std::int32_t, Core::CancellationToken = {}) override {
        ++reads;
        return Core::Task<>::FromResult(resume);
    }
    Core::Task<std::vector<WatchHistoryEntry>> GetEntryListBAsync(std::int32_t, Core::CancellationToken = {}) override {
        return Core::Task<>::FromResult(recent);
    }

    // Call it before the query is sent; a read that has already passed the wait is not stopped.
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Let() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notified after the lock is released, so the woken reader doesn't run straight into a
        // locked mutex.
        m_changed.notify_all();
    }
    // True while a reader is really stopped, so a test can wait for that moment instead of
    // guessing a delay.
    bool Waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    void WaitWhileHeld() {
        ++reads;
        std::unique_lock lock(m_mutex);
        // Set under the lock and only if the read is going to block. The wait then releases the
        // mutex, which lets Waiting and Let take it.
        m_waiting = m_held;
        // The condition is checked again after each wake-up, so a spurious one doesn't let the
        // read through. With nothing held it returns at once.
        m_changed.wait(lock, [this] { return !m_held; });
        m_waiting = false;
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_waiting = false;
};

class LibrarySearchProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::ServiceCollection services;
        services.AddSingleton<Core::ILibraryStore>(std::static_pointer_cast<Core::ILibraryStore>(library));
        MainApplication::SetServices(services.BuildServiceProvider());
        // Registered again for each test under the same authority. The Rows helper doesn't depend
        // on it, since it makes its own provider.
        Platform::ContentResolver::Instance().RegisterProvider(
            HomeScreenNames::SearchAuthority, [] { return std::make_shared<LibrarySearchProvider>(); });
    }
    void TearDown() override { MainApplication::SetServices(nullptr); }

    struct Row {
        std::int64_t id;
        std::string text1, text2, image, action, data;
    };
    // Runs one query and copies the cursor out. Every query must return a cursor with the full set
    // of columns, even one without rows.
    std::vector<Row> Rows(const std::string& address) {
        LibrarySearchProvider provider;
        auto cursor = provider.Query(Platform::Uri::Parse(address), {}, std::nullopt, {}, std::nullopt);
        std::vector<Row> rows;
        EXPECT_EQ(cursor->GetColumnNames(), LibrarySearchProvider::Columns());
        while (cursor->MoveToNext()) {
            // Read by position, so the indexes follow the order of Columns(). The strings are
            // dereferenced unchecked: a missing picture has to come as an empty string, not as
            // null.
            rows.push_back({cursor->GetLong(0), *cursor->GetString(1), *cursor->GetString(2), *cursor->GetString(3),
                            *cursor->GetString(4), *cursor->GetString(5)});
        }
        return rows;
    }
    static std::string Query(const std::string& text) {
        // Encoded so that spaces and accented letters stay within one path segment.
        return "content://tavro.library.search/search_suggest_query/" + Platform::Uri::Encode(text);
    }

    std::shared_ptr<ScriptedLibrary> library = std::make_shared<ScriptedLibrary>();
};

TEST_F(LibrarySearchProviderTest, AddressesAndQueryTextsThatGiveNoRows) {
    // Would match "Abc", so the empty answers come from the address or the blank text and not from
    // an empty library.
    library->next = {Entry("a", "Abc")};
    struct Case {
        const char* name;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"another path", "content://tavro.library.search/other/Abc"},
        {"no path", "content://tavro.library.search"},
        {"only spaces", Query("   ")},
        {"no text", "content://tavro.library.search/search_suggest_query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Rows(c.address).empty());
    }
    // These queries are turned away before the library is read.
    EXPECT_EQ(library->reads, 0);
    MainApplication::SetServices(nullptr);
    // A query can arrive while the application has no services. It gets an empty cursor, not an
    // exception.
    EXPECT_TRUE(Rows(Query("abc")).empty());
}

TEST_F(LibrarySearchProviderTest, RowsMatchIgnoringCaseOnceEachUnderTheFirstListAndCountOn) {
    // The query " abc " is trimmed and matched without case. From next comes "The ABC film"; in
    // resume key 1 is a repeat and "abc again" is new; recent adds "Xabcx", matched inside a word,
    // and key 1 from another source. That makes four rows.
    library->next = {Entry("1", "The ABC film", "tt1"), Entry("2", "Other")};
    library->resume = {Entry("1", "The ABC film", "tt1"), Entry("3", "abc again")};
    library->recent = {Entry("4", "Xabcx", "", "other-source"), Entry("1", "The ABC film", "", "other-source")};
    library->recent[0].Artwork = "https://img/4.jpg";
    const auto rows = Rows(Query(" abc "));
    ASSERT_EQ(rows.size(), 4u);
    // Ids run on across the lists, 0 to 3, instead of starting again for each list.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, static_cast<std::int64_t>(i));
    EXPECT_EQ(rows[0].text1, "The ABC film");
    // Key 1 stands in next and in resume, and the first list names it.
    EXPECT_EQ(rows[0].text2, "Next episode");
    EXPECT_EQ(rows[1].text1, "abc again");
    EXPECT_EQ(rows[1].text2, "Continue watching");
    EXPECT_EQ(rows[2].text2, "Recently added");
    EXPECT_EQ(rows[2].image, "https://img/4.jpg");
    EXPECT_EQ(rows[0].image, "");
    // The same item key from another source is another item.
    EXPECT_EQ(rows[3].text1, "The ABC film");
    EXPECT_EQ(rows[0].action, "android.intent.action.VIEW");
    EXPECT_EQ(rows[0].data, "tvr://item?source=ws&key=1&name=The%20ABC%20film&detail=tt1");
    // Without a title id the link has no detail.
    EXPECT_EQ(Platform::Uri::Parse(rows[1].data).GetQueryParameter(HostNames::LinkDetailParameter), std::nullopt);
}

TEST_F(LibrarySearchProviderTest, TenRowsFromTheFirstListEndTheAnswer) {
    // Twelve matches, Film 0 to Film 11, against a limit of ten. The rows end with Film 9, and
    // "Film r" from the second list is not reached.
    for (int i = 0; i < 12; ++i) library->next.push_back(Entry("n" + std::to_string(i), "Film " + std::to_string(i)));
    library->resume = {Entry("r", "Film r")};
    const auto rows = Rows(Query("film"));
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.back().text1, "Film 9");
}

TEST_F(LibrarySearchProviderTest, LinksSurviveTheLaunchersParser) {
    struct Case {
        std::string key, title, titleId;
    };
    // Characters that mean something in a query string. Unencoded, the key "a&b=c" would be read
    // back as "a" with a stray parameter b. The last case does the same for letters outside ASCII.
    const std::vector<Case> cases = {
        {"a&b=c", "Tom & Jerry", "tt&1"}, {"k 1", "Two words here", "id 2"}, {"č", "Příliš žluťoučký kůň", "č1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto link = Platform::Uri::Parse(LibrarySearchProvider::BuildDeepLink(Entry(c.key, c.title, c.titleId)));
        EXPECT_TRUE(LibrarySearchProvider::IsOwnLink(link.ToString()));
        EXPECT_EQ(link.GetQueryParameter(HostNames::LinkKeyParameter), c.key);
        EXPECT_EQ(link.GetQueryParameter(HostNames::LinkNameParameter), c.title);
        EXPECT_EQ(link.GetQueryParameter(HostNames::LinkDetailParameter), c.titleId);
    }
    // Three near misses: the right host under another scheme, the right scheme with another host,
    // and the scheme in capitals, which shows that the comparison is exact.
    EXPECT_FALSE(LibrarySearchProvider::IsOwnLink("https://item?key=1"));
    EXPECT_FALSE(LibrarySearchProvider::IsOwnLink("tvr://search?q=x"));
    EXPECT_FALSE(LibrarySearchProvider::IsOwnLink("TVR://item?key=1"));
}

// ---- the desktop's search on a private bus ----

class SearchProviderDbusTest : public LibrarySearchProviderTest {
protected:
    void SetUp() override {
        LibrarySearchProviderTest::SetUp();
        // Skipping here still runs TearDown, which must therefore cope with a search that was
        // never started and a connection that was never opened.
        if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
        MainApplication::RegisterActivities();
        Platform::ActivityManager& activities = harness.GetPlatform().Activities();
        // Starts are noted down instead of opening activities, and LauncherStarts reads those
        // notes.
        activities.SetStartMode(Platform::ActivityManager::StartMode::Record);
        // Runs under a bus name of its own, the one Send addresses.
        search = Platform::DesktopSearch::Start(&LibrarySearchProvider::SearchDesktop,
                                                &LibrarySearchProvider::ActivateDesktopResult, "org.tavro.Tavro.SearchTest");
        ASSERT_TRUE(search);
        client = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("search-test-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        // The search goes before the services, because its callbacks read the library through
        // them.
        search.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("search-test-client"));
        LibrarySearchProviderTest::TearDown();
    }
    QDBusPendingCall Send(const char* path, const char* interface, const char* member, const QVariantList& args) {
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.tavro.Tavro.SearchTest"), QString::fromLatin1(path),
                                                   QString::fromLatin1(interface), QString::fromLatin1(member));
        call.setArguments(args);
        // A blocking call would stall: the answer has to come from this same thread. The 5000 ms
        // also limits how long a test may hold the library.
        return client.asyncCall(call, 5000);
    }
    QDBusMessage Call(const char* path, const char* interface, const char* member, const QVariantList& args) {
        auto pending = Send(path, interface, member, args);
        // A call that fails or times out counts as finished too, so callers check the reply's type
        // where it matters.
        EXPECT_TRUE(Platform::Testing::PumpEventsUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    QDBusMessage Gnome(const char* member, const QVariantList& args) {
        return Call(Platform::DesktopSearch::GnomePath, Platform::DesktopSearch::GnomeInterface, member, args);
    }
    // Returns the links in the order of the starts, leaving out other components and launcher
    // starts without data.
    std::vector<std::string> LauncherStarts() {
        std::vector<std::string> links;
        for (const auto& started : harness.GetPlatform().Activities().StartedIntents()) {
            if (started.Request.GetComponent() == std::optional<std::string>(LauncherActivity::ClassName) &&
                started.Request.GetData()) {
                links.push_back(started.Request.GetData()->ToString());
            }
        }
        return links;
    }

    // Declared before the harness and the search, so the bus exists before they do and goes away
    // after them.
    Platform::Testing::PrivateSessionBus bus;
    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Platform::DesktopSearch> search;
    // QDBusConnection has no default constructor, so this holds an unconnected one until SetUp
    // replaces it.
    QDBusConnection client{QString()};
};

TEST_F(SearchProviderDbusTest, ResultsMetasAndActivation) {
    library->next = {Entry("1", "Blue Film", "tt1"), Entry("2", "Red Film")};
    // The terms arrive as a list and must together match "Blue Film"; "Red Film" shares just one
    // of them and stays out.
    const auto found = Gnome("GetInitialResultSet", {QStringList{QStringLiteral("blue"), QStringLiteral("film")}});
    ASSERT_EQ(found.type(), QDBusMessage::ReplyMessage);
    const QStringList ids = found.arguments().at(0).toStringList();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ids[0].toStdString(), "tvr://item?source=ws&key=1&name=Blue%20Film&detail=tt1");

    // Filtering the earlier ids by "red" would leave nothing, as they hold Blue Film alone. One
    // result is expected, so the old ids don't limit the new search.
    const auto narrowed = Gnome("GetSubsearchResultSet", {ids, QStringList{QStringLiteral("red")}});
    EXPECT_EQ(narrowed.arguments().at(0).toStringList().size(), 1);

    const auto metas = Gnome("GetResultMetas", {ids});
    ASSERT_EQ(metas.type(), QDBusMessage::ReplyMessage);
    QList<QVariantMap> list;
    // The list of maps comes packed and has to be streamed out of the argument; a plain variant
    // conversion would not unpack it.
    metas.arguments().at(0).value<QDBusArgument>() >> list;
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].value(QStringLiteral("name")).toString(), QStringLiteral("Blue Film"));
    EXPECT_EQ(list[0].value(QStringLiteral("description")).toString(), QStringLiteral("Next episode"));
    EXPECT_FALSE(list[0].contains(QStringLiteral("gicon")));  // no local picture

    Gnome("ActivateResult", {ids[0], QStringList{QStringLiteral("blue")}, 0u});
    // Ids come back from outside the program, so a link that isn't the library's own must not
    // start the launcher. The comparison below allows exactly one start.
    Gnome("ActivateResult", {QStringLiteral("https://elsewhere/item?key=1"), QStringList{}, 0u});
    harness.RunUntilIdle();
    EXPECT_EQ(LauncherStarts(), std::vector<std::string>{ids[0].toStdString()});
}

TEST_F(SearchProviderDbusTest, TheRunnerMatchesAndRuns) {
    library->resume = {Entry("9", "Green Film")};
    const auto matched = Call(Platform::DesktopSearch::KRunnerPath, Platform::DesktopSearch::KRunnerInterface, "Match",
                              {QStringLiteral("green")});
    ASSERT_EQ(matched.type(), QDBusMessage::ReplyMessage);
    const QDBusArgument argument = matched.arguments().at(0).value<QDBusArgument>();
    QStringList ids;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id, text, icon;
        int type = 0;
        double relevance = 0;
        QVariantMap properties;
        argument.beginStructure();
        // Must follow the field order and types of the match structure exactly, since the argument
        // is read as a stream and can't be rewound.
        argument >> id >> text >> icon >> type >> relevance >> properties;
        argument.endStructure();
        ids << id;
        EXPECT_EQ(text, QStringLiteral("Green Film"));
        EXPECT_EQ(properties.value(QStringLiteral("subtext")).toString(), QStringLiteral("Continue watching"));
    }
    argument.endArray();
    // The checks inside the loop don't run for an empty answer, so this one catches it.
    ASSERT_EQ(ids.size(), 1);
    Call(Platform::DesktopSearch::KRunnerPath, Platform::DesktopSearch::KRunnerInterface, "Run", {ids[0], QString()});
    harness.RunUntilIdle();
    EXPECT_EQ(LauncherStarts().size(), 1u);
}

TEST_F(SearchProviderDbusTest, TheMainLoopRunsWhileALibraryReadIsHeld) {
    library->next = {Entry("1", "Held Film")};
    // Before sending, so the search can't get past the first list.
    library->Hold();
    auto pending = Send(Platform::DesktopSearch::GnomePath, Platform::DesktopSearch::GnomeInterface,
                        "GetInitialResultSet", {QStringList{QStringLiteral("held")}});
    // Without this wait the check below might run before the read has started and would prove
    // nothing. Were the library read on the main loop, the pump itself would hang here.
    ASSERT_TRUE(Platform::Testing::PumpEventsUntil([&] { return library->Waiting(); }));
    // The loop still turns: a posted callback runs while the read waits.
    bool ran = false;
    Platform::Looper::Main()->Post([&] { ran = true; });
    harness.RunUntilIdle();
    EXPECT_TRUE(ran);
    // The reply is owed until the read ends; an early empty answer would fail here.
    EXPECT_FALSE(pending.isFinished());
    library->Let();
    ASSERT_TRUE(Platform::Testing::PumpEventsUntil([&] { return pending.isFinished(); }));
    // The held search still gives its full result once the read is let go.
    EXPECT_EQ(pending.reply().arguments().at(0).toStringList().size(), 1);
}

}  // namespace
}  // namespace Tavro::App::Tests
