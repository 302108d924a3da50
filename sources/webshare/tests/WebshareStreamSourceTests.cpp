/*
 * Drives the Webshare source and client over real HTTP against a fake service on a local server,
 * then checks on its own how a session is read from account data. The fixture loads the accounts
 * and files; the tests call the source, wait for its results and read back the recorded requests
 * to see which fields were sent. An answer scripted with server.On replaces the fake's own for
 * that path, so it has to be set after any step that still needs the normal one. Searches made by
 * Find are recorded too, which matters wherever requests are counted or picked by index.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "FakeWebshareService.h"
#include "core/Errors.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/InMemoryStreamItem.h"
#include "net/curl/CurlHttpClient.h"
#include "sources/webshare/WebshareLoginHelper.h"
#include "sources/webshare/WebsharePasswordHash.h"
#include "sources/webshare/WebshareSession.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "testing/LocalHttpServer.h"

namespace {

using namespace Tavro::Sources::Webshare;
using namespace std::chrono;
using Tavro::Core::HttpRequestException;
using Tavro::Core::InvalidOperationException;
using Tavro::Core::IPasswordProtectedItem;
using Tavro::Core::StreamSourceException;
using Tavro::Core::Testing::InMemoryStreamItem;
using Tavro::Testing::LocalHttpServer;
using Tavro::Testing::ScriptedResponse;
using Testing::FakeAccount;
using Testing::FakeFile;
using Testing::FakeWebshareService;

class WebshareStreamSourceTest : public ::testing::Test {
protected:
    // The tests depend on these details: bob has no subscription, F2 needs the password heslo, and
    // F3 neither says whether it is protected nor has pictures. All three file names match the
    // query "big movie".
    WebshareStreamSourceTest() {
        service.AddAccount({"alice", "secret", "AbCd1234"});
        service.AddAccount({"bob", "pass", "", false});
        service.AddFile({"F1", "Big Movie 2010.mkv", 4468006400LL});
        service.AddFile({"F2", "Big Movie 2010 protected.mkv", 100, std::string("heslo")});
        service.AddFile({"F3", "Big Movie sequel.avi", 200, std::nullopt, "Xy9", false, false});
        service.SetSuggestions({"big movie", "big movie 2010", "bigger"});
        WebshareClientOptions options;
        options.BaseAddress = service.BaseAddress();
        // Retries start after one millisecond, so tests with failing answers stay quick.
        options.Retry.FirstDelay = milliseconds(1);
        client = std::make_shared<WebshareClient>(http, std::make_shared<WebshareCredentials>(store), options);
        source = std::make_shared<WebshareStreamSource>(client, images);
    }

    // A result without a token comes back as an empty string, not as a failure.
    std::string SignIn() {
        auto result = source->SignInAsync(WebshareLoginHelper("alice", "secret")).Result();
        return result.SessionToken.value_or("");
    }

    // Runs a real search, which adds a request to the server's record. The limit of 10 leaves room
    // for all three files; a key that is not among the results gives null.
    std::shared_ptr<const Tavro::Core::IStreamItem> Find(const std::string& key) {
        for (const auto& item : source->SearchAsync("big movie", 0, 10).Result().Items) {
            if (item->Key() == key) return item;
        }
        return nullptr;
    }

    // The order of these members matters. The service is initialised with the server, and since
    // destruction runs backwards, the source, the client and both HTTP clients are gone before the
    // server is, so it is not left waiting for their kept-alive connections.
    LocalHttpServer server;
    FakeWebshareService service{server};
    std::shared_ptr<Tavro::Net::Curl::CurlHttpClient> http = std::make_shared<Tavro::Net::Curl::CurlHttpClient>();
    std::shared_ptr<Tavro::Net::Curl::CurlHttpClient> images = std::make_shared<Tavro::Net::Curl::CurlHttpClient>();
    std::shared_ptr<Tavro::Core::InMemorySettingsStore> store = std::make_shared<Tavro::Core::InMemorySettingsStore>();
    std::shared_ptr<WebshareClient> client;
    std::shared_ptr<WebshareStreamSource> source;
};

TEST_F(WebshareStreamSourceTest, SignInHashesThePasswordAndLaterRequestsCarryTheToken) {
    const auto result = source->SignInAsync(WebshareLoginHelper("alice", "secret")).Result();

    ASSERT_TRUE(result.Session);
    EXPECT_EQ(result.Session->UserName(), "alice");
    EXPECT_TRUE(result.Session->IsActive());
    EXPECT_TRUE(result.Session->ExpiresAt().has_value());
    ASSERT_TRUE(result.SessionToken);
    const auto login = server.RequestsTo("POST", "/api/login/").at(0);
    // The source was given only the name and the password, so this digest shows that it also used
    // the account's salt, AbCd1234.
    EXPECT_EQ(login.FormField("password"), "ca2862a0a98d47ce3c2451c7f310d0f2cc88f3ef");
    EXPECT_EQ(login.FormField("digest"), "86d975c1fc47efdc703fe2c4bfcb5d62");
    EXPECT_EQ(login.FormField("keep_logged_in"), "1");
    EXPECT_FALSE(login.FormField("wst").has_value());

    const auto link = source->ResolveProtectedLinkAsync(Find("F1"), std::nullopt).Result();
    EXPECT_EQ(link.Address, "https://vip.1.dl.example.test/F1/file.mkv");
    const auto linkRequest = server.RequestsTo("POST", "/api/file_link/").at(0);
    // Taking back() also fixes the token's place as the last field of the form.
    EXPECT_EQ(linkRequest.FormFields.back(), (Tavro::Core::FormField{"wst", *result.SessionToken}));
    EXPECT_EQ(linkRequest.FormField("force_https"), "1");
    // Search is anonymous.
    EXPECT_FALSE(server.RequestsTo("POST", "/api/search/").at(0).FormField("wst").has_value());
}

TEST_F(WebshareStreamSourceTest, ARefusedSignInIsAWebshareApiException) {
    // An unknown name has to fail with the same exception type as a wrong password.
    for (const auto& [name, password] : {std::pair{"alice", "wrong"}, std::pair{"nobody", "secret"}}) {
        EXPECT_THROW(source->SignInAsync(WebshareLoginHelper(name, password)).Result(), WebshareApiException) << name;
    }
    EXPECT_FALSE(client->HasSession());
    // A blank name is the caller's mistake, so it is reported as an argument error rather than as
    // a refusal by the service.
    EXPECT_THROW(source->SignInAsync(WebshareLoginHelper("  ", "secret")).Result(), Tavro::Core::ArgumentException);
}

// Tells which exception a failed account read must raise: Api stands for WebshareApiException, a
// refusal stated by the service, and Http for HttpRequestException, an answer that failed or could
// not be read.
enum class Failure { Http, Api };

struct HalfSignInCase {
    const char* name;
    ScriptedResponse userData;  // the answer to the account read after a successful log-in
    Failure expected;
};
// GoogleTest finds this overload through the namespace of its argument and prints the case name
// with it instead of the raw bytes of the struct.
void PrintTo(const HalfSignInCase& value, std::ostream* out) { *out << value.name; }

class HalfSignInTest : public WebshareStreamSourceTest, public ::testing::WithParamInterface<HalfSignInCase> {
protected:
    // Always signs in as alice, whose log-in succeeds, so the failure comes from the account read
    // that the test has scripted beforehand.
    void ExpectSignInFails() {
        auto signIn = source->SignInAsync(WebshareLoginHelper("alice", "secret"));
        if (GetParam().expected == Failure::Api) {
            EXPECT_THROW(signIn.Result(), WebshareApiException);
        } else {
            EXPECT_THROW(signIn.Result(), HttpRequestException);
        }
    }
};

// A sign-in either completes with a session or leaves the client as it was before it.
TEST_P(HalfSignInTest, ASignInWhoseAccountReadFailsLeavesTheClientAsItWas) {
    server.On("POST", "/api/user_data/", GetParam().userData);
    ExpectSignInFails();
    EXPECT_FALSE(client->HasSession());
    // Without a session the call has to fail before anything is sent, which the unchanged request
    // count proves.
    const auto requests = server.RequestCount();
    EXPECT_THROW(client->UserDataAsync().Result(), InvalidOperationException);
    EXPECT_EQ(server.RequestCount(), requests);
}

TEST_P(HalfSignInTest, AFailedSignInKeepsTheSessionTheClientHadBefore) {
    // Bob has to sign in before the failing answer is scripted, or his own account read would fail
    // as well.
    const auto bob = source->SignInAsync(WebshareLoginHelper("bob", "pass")).Result().SessionToken.value_or("");
    ASSERT_FALSE(bob.empty());
    server.On("POST", "/api/user_data/", GetParam().userData);
    ExpectSignInFails();
    EXPECT_TRUE(client->HasSession());
    server.ClearRequests();
    source->ResolveProtectedLinkAsync(Find("F1"), std::nullopt).Result();
    // Alice's log-in had already issued a token when her account read failed. Finding bob's here
    // shows that hers did not replace it.
    EXPECT_EQ(server.RequestsTo("POST", "/api/file_link/").at(0).FormField("wst"), bob);
}

// Runs both tests above with each of the four answers. The HTML page arrives with status 200 but
// is still an Http failure, since it is no readable answer. The case names become part of the test
// names, so they have to be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AccountReads, HalfSignInTest,
    ::testing::Values(HalfSignInCase{"ServerError", ScriptedResponse::StatusOnly(500), Failure::Http},
                      HalfSignInCase{"RefusedToken", ScriptedResponse::Xml(FakeWebshareService::Fatal("USER_DATA_FATAL_1", "Not logged in.")), Failure::Api},
                      HalfSignInCase{"UnreadableAnswer", ScriptedResponse::Text(200, "<html>maintenance</html>", "text/html"), Failure::Http},
                      HalfSignInCase{"DroppedConnection", ScriptedResponse::Dropped("<response>"), Failure::Http}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebshareStreamSourceTest, AnAccountWithoutSubscriptionIsInactive) {
    const auto result = source->SignInAsync(WebshareLoginHelper("bob", "pass")).Result();
    ASSERT_TRUE(result.Session);
    // Signing in succeeds without a subscription, so having a session does not mean that it is
    // active.
    EXPECT_FALSE(result.Session->IsActive());
    EXPECT_FALSE(result.Session->ExpiresAt().has_value());
}

TEST_F(WebshareStreamSourceTest, AnExpiredTokenMeansNoSession) {
    const std::string token = SignIn();
    // A second client over the same settings store that has not signed in itself; it gets its
    // session from the token alone.
    auto other = std::make_shared<WebshareStreamSource>(
        std::make_shared<WebshareClient>(http, std::make_shared<WebshareCredentials>(store), client->Options()), images);
    const auto session = other->OpenSessionAsync(token).Result();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->UserName(), "alice");

    service.RevokeTokens();
    // A revoked token gives a null session instead of an exception, just as no token at all does.
    EXPECT_EQ(other->OpenSessionAsync(token).Result(), nullptr);
    EXPECT_EQ(other->OpenSessionAsync(std::nullopt).Result(), nullptr);
    // Find goes through the fixture's own source, and searching is anonymous, so it still works
    // after the tokens were revoked. The exception comes from the other client, which is left
    // without a session.
    EXPECT_THROW(other->ResolveProtectedLinkAsync(Find("F1"), std::nullopt).Result(), InvalidOperationException);
}

TEST_F(WebshareStreamSourceTest, SearchPagesCarryItemsWithTheirPasswordFlag) {
    const auto first = source->SearchAsync("big movie", 0, 2).Result();
    const auto second = source->SearchAsync("big movie", 2, 2).Result();

    // The total counts all matches, not those on the page: pages of 2 and 1 items both belong to a
    // total of 3.
    EXPECT_EQ(first.TotalCount, 3);
    ASSERT_EQ(first.Items.size(), 2u);
    ASSERT_EQ(second.Items.size(), 1u);
    EXPECT_EQ(first.Items[0]->Key(), "F1");
    EXPECT_EQ(first.Items[0]->Name(), "Big Movie 2010.mkv");
    EXPECT_EQ(first.Items[0]->SizeBytes(), 4468006400LL);
    EXPECT_EQ(first.Items[0]->Link(), server.BaseAddress() + "/#/file/F1");
    // The cast is to a reference, so an item that lacks the interface throws std::bad_cast instead
    // of passing as unprotected.
    auto flag = [](const auto& item) { return dynamic_cast<const IPasswordProtectedItem&>(*item).IsPasswordProtected(); };
    EXPECT_FALSE(flag(first.Items[0]));
    EXPECT_TRUE(flag(first.Items[1]));
    EXPECT_FALSE(flag(second.Items[0])) << "a file whose answer does not say counts as unprotected";
    // Index 1 is the second search. Its offset of 2 shows that the source's second argument counts
    // items, not pages; page 2 of size 2 would have started at 4.
    const auto request = server.RequestsTo("POST", "/api/search/").at(1);
    EXPECT_EQ(request.FormField("what"), "big movie");
    EXPECT_EQ(request.FormField("limit"), "2");
    EXPECT_EQ(request.FormField("offset"), "2");
    EXPECT_FALSE(request.FormField("category").has_value());

    EXPECT_THROW(source->SearchAsync(" ", 0, 2).Result(), Tavro::Core::ArgumentException);
}

TEST_F(WebshareStreamSourceTest, SuggestionsComeFromTheService) {
    // Of the three suggestions loaded, "bigger" does not contain the query and is left out. Blank
    // text gives an empty list here, whereas a blank search throws.
    const auto suggestions = source->SuggestAsync("big movie").Result();
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0]->Text(), "big movie");
    EXPECT_EQ(suggestions[1]->Text(), "big movie 2010");
    EXPECT_TRUE(source->SuggestAsync("   ").Result().empty());
}

TEST_F(WebshareStreamSourceTest, AProtectedLinkResolvesOnlyWithItsPassword) {
    SignIn();
    const auto item = Find("F2");
    ASSERT_TRUE(item);

    // Counted after Find, whose search would otherwise be taken for a request made by the link
    // call.
    const std::size_t before = server.RequestCount();
    EXPECT_THROW(source->ResolveProtectedLinkAsync(item, std::nullopt).Result(), StreamSourceException);
    EXPECT_EQ(server.RequestCount(), before) << "a protected item without password needs no request";
    EXPECT_THROW(source->ResolveProtectedLinkAsync(item, std::string("wrong")).Result(), StreamSourceException);

    const auto link = source->ResolveProtectedLinkAsync(item, std::string("heslo")).Result();
    EXPECT_EQ(link.Address, "https://vip.1.dl.example.test/F2/file.mkv");
    EXPECT_EQ(server.RequestsTo("POST", "/api/file_link/").back().FormField("password"),
              "8c041e43df34d68a9ed8b409c8a8c6eca8e74fb7");

    // The player knows only the key: a refused link still asks for the password.
    const auto bare = std::make_shared<InMemoryStreamItem>("F2", "protected", 0, std::nullopt, false);
    // This item does not claim to be protected, so the source has no reason to stop early and
    // learns of the password only from the service's refusal.
    EXPECT_THROW(source->ResolveProtectedLinkAsync(bare, std::nullopt).Result(), StreamSourceException);
    const auto missing = std::make_shared<InMemoryStreamItem>("NOPE", "gone", 0, std::nullopt, false);
    EXPECT_THROW(source->ResolveProtectedLinkAsync(missing, std::nullopt).Result(), WebshareApiException);
}

TEST_F(WebshareStreamSourceTest, ALinkAnswerWithoutAddressIsAnHttpError) {
    SignIn();
    // The answer is well formed and reports success, but a javascript address does not count as a
    // link, so the call fails as if the address were absent.
    server.On("POST", "/api/file_link/", ScriptedResponse::Xml(FakeWebshareService::Ok("<link>javascript:alert(1)</link>")));
    EXPECT_THROW(source->ResolveProtectedLinkAsync(Find("F1"), std::nullopt).Result(), HttpRequestException);
}

TEST_F(WebshareStreamSourceTest, ThumbnailsAreTheStripeFoundByKey) {
    const auto item = Find("F1");
    ASSERT_TRUE(item);
    const auto sheet = source->GetThumbnailAsync(item).Result();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Count, 10);
    const std::string expected = FakeWebshareService::ImageBytes("F1", true);
    EXPECT_EQ(std::string(sheet->Image.begin(), sheet->Image.end()), expected);

    // The player's own item carries only the key.
    const auto byKey = source->GetThumbnailAsync(std::make_shared<InMemoryStreamItem>("F1", "x", 0, std::nullopt)).Result();
    ASSERT_TRUE(byKey);
    // The second item has a made-up name and size, so equal pictures show that the key alone
    // decides which are fetched.
    EXPECT_EQ(byKey->Image, sheet->Image);

    // A file without pictures and an unknown key both give an empty result, not an exception.
    EXPECT_FALSE(source->GetThumbnailAsync(Find("F3")).Result().has_value()) << "no pictures";
    EXPECT_FALSE(source->GetThumbnailAsync(std::make_shared<InMemoryStreamItem>("unknown", "x", 0, std::nullopt))
                     .Result()
                     .has_value());
}

TEST(WebshareSessionTest, ReadsTheSubscriptionEndInCzechTime) {
    struct Case {
        const char* local;
        std::optional<sys_seconds> utc;
    };
    // Winter time is one hour ahead of UTC and summer time two, so 12:00 becomes 11:00 in January
    // and 10:00 in July. On 31 March the clock jumps from 01:59:59 to 03:00:00, which are 00:59:59
    // and 01:00:00 in UTC, one second apart. A date that does not exist, such as 30 February, is
    // rejected rather than carried over into March.
    const Case cases[] = {
        {"2031-01-15 12:00:00", sys_days{2031y / January / 15} + 11h},          // winter: UTC+1
        {"2030-07-01 12:00:00", sys_days{2030y / July / 1} + 10h},              // summer: UTC+2
        {"2030-03-31 01:59:59", sys_days{2030y / March / 31} + 0h + 59min + 59s},  // before the spring change
        {"2030-03-31 03:00:00", sys_days{2030y / March / 31} + 1h},             // after it
        {"2030-10-27 03:00:00", sys_days{2030y / October / 27} + 2h},           // after the autumn change
        {"2030-02-30 10:00:00", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = WebshareSession::ParsePragueTime(c.local);
        if (c.utc) {
            // Has to be an ASSERT, since the next line dereferences the value.
            ASSERT_TRUE(parsed.has_value()) << c.local;
            EXPECT_EQ(time_point_cast<seconds>(*parsed), *c.utc) << c.local;
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.local;
        }
    }
}

// Without a name in the account data the session takes the one typed at log-in, and without an end
// date it adds the days left to the given time.
TEST(WebshareSessionTest, FallsBackOnTheDaysLeft) {
    UserDataResponse data;
    data.UserName = "";
    data.VipDays = 3;
    // The time is passed in and reused below, so the expected end, exactly three days later, does
    // not depend on how long the test runs.
    const auto now = system_clock::now();
    const auto session = WebshareSession::FromUserData(data, "typed", now);
    EXPECT_EQ(session.UserName(), "typed");
    EXPECT_TRUE(session.IsActive());
    EXPECT_EQ(session.ExpiresAt(), now + days{3});
    // The three days left stay set, so this shows that a false Vip alone makes the session
    // inactive.
    data.Vip = false;
    EXPECT_FALSE(WebshareSession::FromUserData(data, "typed", now).IsActive());
}

}  // namespace
