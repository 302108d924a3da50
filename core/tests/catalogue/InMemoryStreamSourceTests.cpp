/*
 * Runs the in-memory stream source through the shared contract suite, then tests the scripting
 * features that the contract cannot reach. MakeSource supplies one account, nine "Harbour Lights"
 * files of which one is password protected, one unrelated file and one scripted suggestion list.
 * The factory hands the contract queries that fit this data. Each test makes its own source, so
 * held searches, failures and recorded calls stay local to it.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/catalogue/StreamSourceException.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/testing/contract/StreamSourceContract.h"

using namespace Tavro::Core;
using namespace Tavro::Core::Testing;
using namespace Tavro::Core::Testing::Contract;

namespace {

std::shared_ptr<InMemoryStreamSource> MakeSource() {
    auto source = std::make_shared<InMemoryStreamSource>("memory");
    source->AddAccount("viewer", "secret");
    // Starts at 1, so keys run from "k1" to "k8" and sizes from 1001 to 1008, which keeps every
    // file distinguishable.
    for (int i = 1; i <= 8; ++i) {
        source->AddFile({"k" + std::to_string(i), "Harbour.Lights.2019.Part" + std::to_string(i) + ".1080p.mkv",
                         1000 + i, "file:///media/harbour" + std::to_string(i) + ".mkv", std::nullopt});
    }
    // The last field is the password. This name also contains "Harbour" and "Lights", so it counts
    // as the ninth match for those words.
    source->AddFile({"locked", "Harbour.Lights.2019.Locked.mkv", 5, "file:///media/locked.mkv", "pw"});
    source->AddFile({"other", "Quiet_Field-720p.mp4", 7, "file:///media/field.mp4", std::nullopt});
    source->SetSuggestions("harb", {"harbour lights", "harbour lights 2019"});
    return source;
}

struct InMemoryStreamSourceFactory {
    static StreamSourceContractSetup Create() {
        StreamSourceContractSetup setup;
        setup.Source = MakeSource();
        setup.ValidLogin = {"viewer", "secret"};
        setup.RefusedLogin = StreamSourceLogin{"viewer", "wrong"};
        setup.PagedQuery = "harbour lights";
        // Nine files match "harbour lights", so pages of three give the contract several pages to
        // walk.
        setup.PageSize = 3;
        setup.NoMatchQuery = "nothing like it";
        setup.SuggestQuery = "harb";
        setup.ProtectedQuery = "locked";
        setup.ProtectedPassword = "pw";
        return setup;
    }
};

}  // namespace

namespace Tavro::Core::Testing::Contract {
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, StreamSourceContract, ::testing::Types<InMemoryStreamSourceFactory>);
}

TEST(InMemoryStreamSource, WordsMatchIgnoringCaseAndSeparators) {
    auto source = MakeSource();
    struct Case {
        std::string query;
        std::int32_t expected;
    };
    // Every query word has to match: "harbour part3" finds one file, while "harbour x" finds none
    // although "harbour" alone finds 9 (eight parts and the locked file). A blank query matches
    // nothing rather than everything.
    const std::vector<Case> cases = {
        {"QUIET field", 1}, {"field 720p", 1}, {"harbour part3", 1}, {"harbour", 9}, {"  ", 0}, {"harbour x", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(source->SearchAsync(c.query, 0, 50).Result().TotalCount, c.expected) << c.query;
    }
}

TEST(InMemoryStreamSource, ScriptedFailureRepeatsUntilCleared) {
    auto source = MakeSource();
    source->SetFailure(InMemoryStreamSource::Operation::Search,
                       std::make_exception_ptr(HttpRequestException("offline", 503)));
    EXPECT_THROW(source->SearchAsync("harbour", 0, 5).Result(), HttpRequestException);
    // The second identical call shows that a scripted failure is not used up by the first throw.
    EXPECT_THROW(source->SearchAsync("harbour", 0, 5).Result(), HttpRequestException);
    source->SetFailure(InMemoryStreamSource::Operation::Search, nullptr);
    EXPECT_EQ(source->SearchAsync("harbour", 0, 5).Result().Items.size(), 5u);
    // Searches that threw are recorded too: two failures and one success.
    EXPECT_EQ(source->Searches().size(), 3u);
}

TEST(InMemoryStreamSource, HeldSearchWaitsForReleaseOrCancellation) {
    auto source = MakeSource();
    source->HoldSearches();
    CancellationTokenSource cancellation;
    // Both searches are pending together, and only the first carries the token, so cancelling must
    // end that one and leave the other waiting.
    auto cancelled = source->SearchAsync("harbour", 0, 5, std::nullopt, cancellation.Token());
    auto released = source->SearchAsync("harbour", 0, 5);
    EXPECT_FALSE(cancelled.IsCompleted());
    EXPECT_FALSE(released.IsCompleted());
    cancellation.Cancel();
    EXPECT_THROW(cancelled.Result(), OperationCanceledException);
    EXPECT_FALSE(released.IsCompleted());
    // Release lets the remaining search finish with its normal result, five items out of nine
    // matches.
    source->ReleaseSearches();
    EXPECT_EQ(released.Result().Items.size(), 5u);
}

TEST(InMemoryStreamSource, SearchNeedsAnOpenSessionWhenScripted) {
    auto source = MakeSource();
    source->SetRequiresSession(true);
    EXPECT_THROW(source->SearchAsync("harbour", 0, 5).Result(), InvalidOperationException);
    auto login = source->SignInAsync({"viewer", "secret"}).Result();
    // Signing in only yields a token; the session is opened by passing that token on. ASSERT stops
    // the test here, since the last search depends on it.
    ASSERT_TRUE(source->OpenSessionAsync(login.SessionToken).Result());
    EXPECT_EQ(source->SearchAsync("harbour", 0, 5).Result().Items.size(), 5u);
}

TEST(InMemoryStreamSource, ProtectedItemHasNoLinkAndRecordsResolutions) {
    auto source = MakeSource();
    auto page = source->SearchAsync("locked", 0, 5).Result();
    ASSERT_EQ(page.Items.size(), 1u);
    // A protected item turns up in search results, but without a link. The address comes only from
    // resolving it with the password, and that adds the item's key to ResolvedKeys.
    EXPECT_FALSE(page.Items[0]->Link());
    EXPECT_EQ(source->ResolveProtectedLinkAsync(page.Items[0], std::string("pw")).Result().Address,
              "file:///media/locked.mkv");
    EXPECT_EQ(source->ResolvedKeys(), std::vector<std::string>{"locked"});
}

TEST(InMemoryStreamSource, UnscriptedSuggestionsAreMatchingNames) {
    auto source = MakeSource();
    auto suggestions = source->SuggestAsync("quiet").Result();
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0]->Text(), "Quiet_Field-720p.mp4");
    // "harbour" is not the scripted text "harb", so file names are used; nine match, but only five
    // are returned.
    EXPECT_EQ(source->SuggestAsync("harbour").Result().size(), 5u);
}
