/*
 * Tests what happens to a pairing payload once it is opened: how its values are shown for
 * confirmation and how they are applied. The display tests use pure functions with a stub label
 * lookup, apart from the one that reads the real texts. The apply tests run against in-memory
 * stores and a fake stream source, in the order the code relies on: settings first, then
 * credentials, then the sign-in. The resulting count and sign-in outcome are compared with what
 * the stores hold, and the captured log is searched for values that must not appear there.
 */
#include <atomic>
#include <set>

#include "app/backend/BackendPairing.h"
#include "app/tests/backend/BackendTestSupport.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/library/StorageError.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/InMemoryStreamSource.h"
#include "metadata/tmdb/TmdbApiKeySetting.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"
#include "subtitles/opensubtitles/OpenSubtitlesAccountSettings.h"

namespace Tavro::App::Tests {
namespace {

namespace Contracts = BackendServices::Contracts;
using Contracts::PairingNames;
using Contracts::PairingPayload;
using Contracts::PairingValueDefinition;
using Core::Testing::InMemoryStreamSource;

// The UTF-8 bytes of the bullet character, three per bullet, so masks have to be counted in
// bullets and not in bytes.
const std::string Bullet = "\xE2\x80\xA2";
std::string Bullets(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += Bullet;
    return text;
}

// Stands in for the localized lookup. The angle brackets show that a text went through the label
// function and was not copied from the payload.
std::string Label(std::string_view key) { return "<" + std::string(key) + ">"; }

// The allow list for settings. Credentials are not in it, because those are matched to store keys
// by StoreKeyFor.
const std::set<std::string> Pairable{"ui.language", "player.next-item"};
bool IsPairable(std::string_view key) { return Pairable.contains(std::string(key)); }

const char* const SourcePassword = "source-password-42";

// A full payload: metadata key, the subtitle account, two settings and
// the stream-source account.
PairingPayload FullPayload() {
    // The order matters to the tests below: display entries are checked by index, the write order
    // decides which value fails, and the source password has to stay last because two tests reach
    // it through the end of the list.
    return PairingPayload{{{"ui.language", "cs"}, {"player.next-item", "false"}},
                          {{std::string(PairingNames::TmdbApiKeySetting), "tmdb-key-0123456789"},
                           {std::string(PairingNames::SubtitleApiKeySetting), "os-key-0123456789"},
                           {std::string(PairingNames::SubtitleUserNameSetting), "viewer"},
                           {std::string(PairingNames::SubtitlePasswordSetting), "os-password-99"},
                           {std::string(PairingNames::SourceUserNameSetting), "account"},
                           {std::string(PairingNames::SourcePasswordSetting), SourcePassword}}};
}

// Settings whose writes fail from the given write on.
class FailingAppSettings : public Core::InMemoryAppSettings {
public:
    explicit FailingAppSettings(int failFrom) : m_failFrom(failFrom) {}
    Core::Task<> SetAsync(std::string key, std::optional<std::string> value, Core::CancellationToken token) override {
        if (++m_writes >= m_failFrom) {
            // The error is delivered through the returned task, as a real asynchronous write would
            // do, and not thrown by the call.
            return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("disk full")));
        }
        return InMemoryAppSettings::SetAsync(std::move(key), std::move(value), token);
    }

private:
    int m_failFrom;
    std::atomic<int> m_writes{0};
};

class BackendPairingTest : public BackendTest {
protected:
    BackendPairingTest() {
        // Apply is given no logger, so the default factory is the route by which its records reach
        // the fixture's Sink.
        Core::LoggerFactory::SetDefault(Loggers);
        Source->AddAccount("account", SourcePassword);
    }
    // The default is global to the process and would otherwise carry this fixture's loggers into
    // later tests.
    ~BackendPairingTest() override { Core::LoggerFactory::SetDefault(nullptr); }

    // Signs in as the application service does: the source's sign-in, then the token into the store.
    BackendPairing::SourceSignIn SignIn() {
        // The parameters are taken by value so that they live in the coroutine's frame across the
        // awaits. References to the caller's temporaries could be gone by then.
        return [this](std::shared_ptr<Core::IStreamSource> source, std::shared_ptr<Core::ISettingsStore> store,
                      std::string userName, std::string password,
                      Core::CancellationToken token) -> Core::Task<Core::StreamSourceLoginResult> {
            // Counted before a prepared failure is thrown, so a failed attempt still shows as an
            // attempt.
            ++SignIns;
            if (SignInFailure) std::rethrow_exception(SignInFailure);
            Core::Task<Core::StreamSourceLoginResult> signing = source->SignInAsync({userName, password}, token);
            const Core::StreamSourceLoginResult result = co_await signing;
            // A result without a token becomes an exception, which gives a refused account the
            // same path as the other sign-in failures.
            if (!result.SessionToken) throw Core::InvalidOperationException("The sign-in was refused.");
            Core::Task<> storing = store->SetValueAsync("webshare_token", *result.SessionToken, token);
            co_await storing;
            co_return result;
        };
    }

    Core::Task<BackendSetup> Apply(PairingPayload payload) {
        // All arguments but the payload come from the fixture. Tests that need another store or no
        // source call ApplyPayloadAsync themselves.
        return BackendPairing::ApplyPayloadAsync(std::move(payload), Store, Settings, Source, SignIn(), IsPairable);
    }

    std::shared_ptr<Core::InMemorySettingsStore> Store = std::make_shared<Core::InMemorySettingsStore>();
    std::shared_ptr<Core::InMemoryAppSettings> Settings = std::make_shared<Core::InMemoryAppSettings>();
    std::shared_ptr<InMemoryStreamSource> Source = std::make_shared<InMemoryStreamSource>();
    std::exception_ptr SignInFailure;
    int SignIns = 0;
};

TEST(BackendPairingDisplay, MaskSecret) {
    struct Case {
        std::string Secret;
        std::string Masked;
    };
    // Up to 8 characters there is one bullet for each, and from then on always 8, so the mask does
    // not reveal the length. The last four characters show only from 13 on: 12 letters give 8
    // bullets, 13 give 8 bullets and jklm. The last case has 13 characters in 18 bytes.
    const std::vector<Case> cases{
        {"", ""},
        {"abc", Bullets(3)},
        {"abcd", Bullets(4)},
        {"abcde", Bullets(5)},
        {"abcdefghijkl", Bullets(8)},
        {"abcdefghijklm", Bullets(8) + "jklm"},
        {"abcdefghijklmnopqrst", Bullets(8) + "qrst"},
        {"\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA" "12345678", Bullets(8) + "5678"},
    };
    // A failure prints only the length, as the mask itself may be hard to read in a test report.
    for (const auto& c : cases) EXPECT_EQ(BackendPairing::MaskSecret(c.Secret), c.Masked) << c.Secret.size();
}

TEST(BackendPairingDisplay, ListValuesShowTheirOptionLabels) {
    PairingValueDefinition list{"list", PairingValueDefinition::ChoiceList, {{"a", "label.a"}, {"b", "label.b"}}};
    // The text is split at commas, the parts are trimmed and empty ones dropped. Here a and b
    // become labels, while c matches no option and stays as it is.
    EXPECT_EQ(BackendPairing::FormatValue(list, " a , ,b,c ", Label), "<label.a>, <label.b>, c");
    // With no part left after the trimming, the raw text is returned, so the user still sees what
    // was sent.
    EXPECT_EQ(BackendPairing::FormatValue(list, " , ,", Label), " , ,");
    EXPECT_EQ(BackendPairing::FormatValue(list, "A", Label), "A");  // options match case-sensitively

    PairingValueDefinition choice{"choice", PairingValueDefinition::Choice, {{"true", "label.on"}}};
    EXPECT_EQ(BackendPairing::FormatValue(choice, "true", Label), "<label.on>");

    PairingValueDefinition text{"text", PairingValueDefinition::Text, {{"a", "label.a"}}};
    // A Text value is never matched to options or trimmed, even if the definition carries some.
    EXPECT_EQ(BackendPairing::FormatValue(text, " a, b ", Label), " a, b ");
}

TEST(BackendPairingDisplay, MapSettingsInPayloadOrderMaskingSecretsAndLeavingOutUnknownNames) {
    PairingPayload payload = FullPayload();
    // Becomes the third setting, ahead of the credentials. If it got a row, the count would be 9
    // and the indexes from 2 on would move by one.
    payload.Settings.push_back({"some.unknown-key", "x"});
    const auto entries = BackendPairing::MapSettings(payload, Label);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0], (BackendEntry{"<pairing.label.ui-language>", "<pairing.option.language-cs>"}));
    EXPECT_EQ(entries[1], (BackendEntry{"<pairing.label.next-item>", "<pairing.option.off>"}));
    // A 19-character key is long enough to show its last four. The user name in entry 4 is not a
    // secret and stays readable.
    EXPECT_EQ(entries[2], (BackendEntry{"<pairing.label.tmdb-api-key>", Bullets(8) + "6789"}));
    EXPECT_EQ(entries[4], (BackendEntry{"<pairing.label.subtitle-user-name>", "viewer"}));
    EXPECT_EQ(entries[5], (BackendEntry{"<pairing.label.subtitle-password>", Bullets(8) + "d-99"}));
    EXPECT_EQ(entries[7], (BackendEntry{"<pairing.label.source-password>", Bullets(8) + "d-42"}));
    EXPECT_TRUE(BackendPairing::MapSettings(PairingPayload{}, Label).empty());
}

TEST(BackendPairingDisplay, EveryDefinedNameAndOptionHasALocalizedLabel) {
    std::string culture = "en-US";
    // The source reads the variable by reference, so the assignments below switch the language
    // without installing a new source.
    Resources::UiTexts::SetCultureSource([&culture] { return culture; });
    for (const std::string language : {"cs-CZ", "en-US"}) {
        culture = language;
        for (const auto& name : PairingValueDefinition::DefinedNames()) {
            SCOPED_TRACE(language + " " + name);
            const auto definition = PairingValueDefinition::Find(name);
            ASSERT_TRUE(definition);
            const std::string label = BackendPairing::LabelFor(*definition);
            // LocalizedLabel falls back to the key itself, so a label equal to its key means that
            // a text is missing in this language.
            EXPECT_NE(label, definition->LabelKey);
            EXPECT_FALSE(label.empty());
            for (const auto& option : definition->Options) {
                EXPECT_NE(BackendPairing::LocalizedLabel(option.LabelKey), option.LabelKey) << option.LabelKey;
            }
        }
    }
    culture = "cs-CZ";
    // Compares with the generated text accessors while Czech is active, which ties the payload's
    // label keys to the intended texts and not just to some text.
    EXPECT_EQ(BackendPairing::LocalizedLabel("pairing.label.tmdb-api-key"), Resources::UiTexts::PairingLabelTmdbApiKey());
    EXPECT_EQ(BackendPairing::LocalizedLabel("pairing.option.search-kind-2"), Resources::UiTexts::PairingOptionSearchKind2());
    culture = "en-US";
    // The display of a payload through the localized labels.
    const auto entries = BackendPairing::MapSettings(FullPayload(), BackendPairing::LocalizedLabel);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (BackendEntry{"Application language", "Czech"}));
    // A key without a text shows as itself.
    EXPECT_EQ(BackendPairing::LocalizedLabel("pairing.label.no-such-thing"), "pairing.label.no-such-thing");
    EXPECT_EQ(BackendPairing::LocalizedLabel(""), "");
    Resources::UiTexts::SetCultureSource(nullptr);
}

TEST(BackendPairingDisplay, StoreKeysAreTheSettingsScreensKeys) {
    // Paired values have to land under the keys that the settings constants name, or the features
    // reading them would not find them.
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::TmdbApiKeySetting), std::string(Metadata::Tmdb::TmdbApiKeySetting));
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::SubtitleApiKeySetting),
              std::string(Subtitles::OpenSubtitles::SubtitleApiKeySetting));
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::SubtitleUserNameSetting),
              std::string(Subtitles::OpenSubtitles::SubtitleUserNameSetting));
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::SubtitlePasswordSetting),
              std::string(Subtitles::OpenSubtitles::SubtitlePasswordSetting));
    // The source account has no store key because it is used for signing in and not kept.
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::SourceUserNameSetting), std::nullopt);
    EXPECT_EQ(BackendPairing::StoreKeyFor(PairingNames::SourcePasswordSetting), std::nullopt);
    // A payload naming the session token directly gets no key, so it cannot replace the token that
    // a sign-in stores. The next check shows that names match case-sensitively.
    EXPECT_EQ(BackendPairing::StoreKeyFor("webshare_token"), std::nullopt);
    EXPECT_EQ(BackendPairing::StoreKeyFor("TMDB.API-KEY"), std::nullopt);
}

TEST_F(BackendPairingTest, AFullPayloadAppliesEightValuesAndSignsIn) {
    const BackendSetup setup = Await(Apply(FullPayload()));
    // Eight is two settings, four stored credentials and the source's user name and password,
    // which count once the sign-in succeeds.
    EXPECT_EQ(setup, (BackendSetup{8, true}));
    EXPECT_TRUE(setup.SignInAttempted());
    EXPECT_TRUE(setup.SignInSucceeded());
    EXPECT_EQ(Settings->Snapshot(), (std::map<std::string, std::string>{{"ui.language", "cs"}, {"player.next-item", "false"}}));
    const auto stored = Store->Snapshot();
    EXPECT_EQ(stored.at("tmdb.api-key"), "tmdb-key-0123456789");
    EXPECT_EQ(stored.at("opensubtitles.api-key"), "os-key-0123456789");
    EXPECT_EQ(stored.at("opensubtitles.user-name"), "viewer");
    EXPECT_EQ(stored.at("opensubtitles.password"), "os-password-99");
    EXPECT_TRUE(stored.contains("webshare_token"));
    // Four credentials plus the token written by the sign-in. The source's user name is therefore
    // not stored either.
    EXPECT_EQ(stored.size(), 5u);
    // The source password is never stored, and no value is logged.
    for (const auto& [key, value] : stored) EXPECT_NE(value, SourcePassword) << key;
    for (const auto& entry : FullPayload().Entries()) EXPECT_TRUE(NeverLogged(entry.Value)) << entry.Name;
}

TEST_F(BackendPairingTest, WithoutThePasswordNoSignInIsAttempted) {
    PairingPayload payload = FullPayload();
    // Removes the source password, the last credential. The user name alone cannot sign in and is
    // not counted, which leaves two settings and four credentials.
    payload.Credentials.pop_back();
    const BackendSetup setup = Await(Apply(payload));
    // An empty sign-in outcome means it was not attempted, as opposed to false for an attempt that
    // failed.
    EXPECT_EQ(setup, (BackendSetup{6, std::nullopt}));
    EXPECT_FALSE(setup.SignInAttempted());
    EXPECT_EQ(SignIns, 0);

    // A missing stream source is allowed and only skips the sign-in, although the payload carries
    // a complete account.
    const auto withoutSource = BackendPairing::ApplyPayloadAsync(FullPayload(), Store, Settings, nullptr, SignIn(), IsPairable);
    EXPECT_EQ(Await(withoutSource), (BackendSetup{6, std::nullopt}));
}

TEST_F(BackendPairingTest, NamesOutsideTheAllowListAreNeitherWrittenNorCounted) {
    PairingPayload payload;
    // The first two names fail the allow list and the last two credentials have no store key, so
    // one value out of five is applied.
    payload.Settings = {{"profiles.current", "2"}, {"updates.declined-version", "999"}, {"ui.language", "en"}};
    payload.Credentials = {{"webshare_token", "forged-token"}, {"other.secret", "x"}};
    const BackendSetup setup = Await(Apply(payload));
    EXPECT_EQ(setup, (BackendSetup{1, std::nullopt}));
    EXPECT_EQ(Settings->Snapshot(), (std::map<std::string, std::string>{{"ui.language", "en"}}));
    EXPECT_TRUE(Store->Snapshot().empty());
    // Skipped settings are logged by name only.
    EXPECT_TRUE(Sink->Contains("profiles.current"));
    EXPECT_TRUE(Sink->Contains("updates.declined-version"));
    // The value is checked separately from the name, because a rejected setting may still hold
    // something private.
    EXPECT_TRUE(NeverLogged("999"));
    EXPECT_TRUE(NeverLogged("forged-token"));
}

TEST_F(BackendPairingTest, ASignInFailureIsFalseAndNotCounted) {
    const std::vector<std::exception_ptr> failures{
        std::make_exception_ptr(Sources::Webshare::WebshareApiException("LoginResponse", "FATAL", "LOGIN_FATAL_1", "Wrong")),
        std::make_exception_ptr(Core::StreamSourceException("refused")),
        std::make_exception_ptr(Core::HttpRequestException("no network")),
        std::make_exception_ptr(Core::InvalidOperationException("no token")),
        std::make_exception_ptr(Core::IOException("unwritable")),
        std::make_exception_ptr(Core::StorageError("unwritable")),
    };
    // The stores are not emptied between rounds, yet the count stays at 6: writing a value that is
    // already there still counts as applied. The source account's two values are left out when the
    // sign-in fails.
    for (const auto& failure : failures) {
        SignInFailure = failure;
        EXPECT_EQ(Await(Apply(FullPayload())), (BackendSetup{6, false}));
    }
    // A refused account (no token) is false as well.
    SignInFailure = nullptr;
    PairingPayload wrong = FullPayload();
    // Changes the source password, so the fake source itself turns the account down and no
    // prepared exception is involved.
    wrong.Credentials.back().Value = "wrong";
    EXPECT_EQ(Await(Apply(wrong)), (BackendSetup{6, false}));
}

TEST_F(BackendPairingTest, OtherSignInErrorsRaise) {
    // An ArgumentException points to a wrong call and not to a refused account or a lost
    // connection, so it must not be turned into a plain false.
    SignInFailure = std::make_exception_ptr(Core::ArgumentException("blank", "userName"));
    EXPECT_TRUE(FailsWith<Core::ArgumentException>(Apply(FullPayload())));
}

TEST_F(BackendPairingTest, AFailingWriteEndsTheApplyAndEarlierValuesStay) {
    // The first write is ui.language and the second, player.next-item, fails. The kept value shows
    // that nothing is rolled back; the empty store and the zero sign-ins show that both come after
    // the settings.
    auto failing = std::make_shared<FailingAppSettings>(2);
    const auto applying = BackendPairing::ApplyPayloadAsync(FullPayload(), Store, failing, Source, SignIn(), IsPairable);
    EXPECT_TRUE(FailsWith<Core::StorageError>(applying));
    EXPECT_EQ(failing->Snapshot(), (std::map<std::string, std::string>{{"ui.language", "cs"}}));
    EXPECT_TRUE(Store->Snapshot().empty());
    EXPECT_EQ(SignIns, 0);
}

TEST_F(BackendPairingTest, MissingServicesAreArgumentErrorsBeforeAnyWrite) {
    struct Case {
        std::shared_ptr<Core::ISettingsStore> Store;
        std::shared_ptr<Core::IAppSettings> Settings;
        BackendPairing::SourceSignIn SignIn;
        BackendPairing::PairableCheck Pairable;
        const char* Parameter;
    };
    // Each row leaves out one required service and names the parameter the error has to report.
    // The source is not among them, as it may be null.
    const std::vector<Case> cases{
        {nullptr, Settings, SignIn(), IsPairable, "store"},
        {Store, nullptr, SignIn(), IsPairable, "settings"},
        {Store, Settings, nullptr, IsPairable, "signIn"},
        {Store, Settings, SignIn(), nullptr, "isPairable"},
    };
    for (const auto& c : cases) {
        try {
            (void)BackendPairing::ApplyPayloadAsync(FullPayload(), c.Store, c.Settings, Source, c.SignIn, c.Pairable);
            ADD_FAILURE() << c.Parameter;
        } catch (const Core::ArgumentNullException& error) {
            EXPECT_EQ(error.ParamName(), c.Parameter);
        }
    }
    EXPECT_TRUE(Settings->Snapshot().empty());
    EXPECT_TRUE(Store->Snapshot().empty());
}

}  // namespace
}  // namespace Tavro::App::Tests
