/*
 * Runs a stream source through sign-in, search, suggestion, link resolution and thumbnails, using
 * sample queries and logins supplied by the factory. SetUp builds the source; tests that need an
 * account then call SignIn, which passes the token from the sign-in on to OpenSessionAsync, and
 * after that search for items to resolve or inspect. Calls block on Result(), so errors and
 * cancellations surface as exceptions in the test body. Behaviour that a source may lack is found
 * through optional setup fields or a dynamic cast, and its test is skipped when absent.
 */
#pragma once

// The contract every IStreamSource implementation meets: sign-in and sessions, search paging,
// suggestions, link resolution (protected files included), thumbnails when the source offers
// them, argument errors and cancellation.
// Templated over a factory type with `static StreamSourceContractSetup Create();`, which builds a
// fresh source (and whatever it needs, kept in KeepAlive) for each test. Include this header in
// exactly one .cpp of a test program and instantiate it there:
//
//   struct MySourceFactory { static StreamSourceContractSetup Create(); };
//   INSTANTIATE_TYPED_TEST_SUITE_P(MySource, StreamSourceContract, ::testing::Types<MySourceFactory>);

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/async/Task.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/testing/contract/ContractAssertions.h"

namespace Tavro::Core::Testing::Contract {

// Carries the source together with the inputs that bring out each behaviour. The optional fields
// adapt the suite: without ProtectedQuery the password test is skipped, and without RefusedLogin
// just the empty user name is tried as a refused login.
struct StreamSourceContractSetup {
    std::shared_ptr<IStreamSource> Source{};
    StreamSourceLogin ValidLogin{};                   // signs in to an active account
    std::optional<StreamSourceLogin> RefusedLogin{};  // a login the source refuses, if it refuses any
    std::string PagedQuery{};                         // finds more than 2 * PageSize files
    // With the default of 3, PagedQuery must find at least 7 files, because the paging test reads
    // two full pages and expects more to follow.
    std::int32_t PageSize = 3;
    std::string NoMatchQuery{};                       // finds nothing
    std::string SuggestQuery{};                       // has at least one suggestion
    std::optional<std::string> ProtectedQuery{};      // finds a password-protected file in its first 50
    std::string ProtectedPassword{};                  // that file's password
    // A shared_ptr<void> can hold an object of whatever type and still runs the deleter it was
    // created with. The fixture keeps the setup, and so this object, until the test is over.
    std::shared_ptr<void> KeepAlive{};                // servers, folders... the source needs
};

namespace detail {

// Keeps the order of the result, so comparing two key lists also compares their order. Items must
// not be null, as each one is dereferenced.
inline std::vector<std::string> KeysOf(const StreamSourceSearchResult& result) {
    std::vector<std::string> keys;
    for (const auto& item : result.Items) keys.push_back(item->Key());
    return keys;
}

// An item that does not implement the password interface counts as unprotected, just like one that
// implements it and answers false.
inline bool IsProtected(const IStreamItem& item) {
    auto capability = dynamic_cast<const IPasswordProtectedItem*>(&item);
    return capability != nullptr && capability->IsPasswordProtected();
}

// An absolute address: a scheme of letters, digits, + - . followed by "://".
inline bool IsAbsoluteAddress(const std::string& address) {
    auto separator = address.find("://");
    // Position 0 would mean an empty scheme, so "://x" is refused along with text that has no
    // separator.
    if (separator == std::string::npos || separator == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
    return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(separator), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace detail

template <class Factory>
class StreamSourceContract : public ::testing::Test {
protected:
    void SetUp() override {
        setup = Factory::Create();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // source without a null check.
        ASSERT_TRUE(setup.Source) << "the factory built no source";
        source = setup.Source;
    }

    // Signs in with the valid login and opens the session, as the application does before searching.
    void SignIn() {
        // The ASSERT macros leave the function with a plain return, which is why this helper
        // returns void.
        auto result = source->SignInAsync(setup.ValidLogin).Result();
        ASSERT_TRUE(result.Session);
        ASSERT_TRUE(result.SessionToken);
        // The token goes on exactly as the sign-in returned it, so this also exercises the
        // handover between the two calls.
        auto session = source->OpenSessionAsync(result.SessionToken).Result();
        ASSERT_TRUE(session);
    }

    StreamSourceSearchResult Search(const std::string& query, std::int32_t offset, std::int32_t limit) {
        return source->SearchAsync(query, offset, limit, std::nullopt).Result();
    }

    StreamSourceContractSetup setup;
    std::shared_ptr<IStreamSource> source;
};

TYPED_TEST_SUITE_P(StreamSourceContract);

TYPED_TEST_P(StreamSourceContract, IdIsShortFixedText) {
    const std::string id = this->source->Id();
    EXPECT_FALSE(id.empty());
    EXPECT_LE(id.size(), 32u);
    // A second call must give the same text, so the id cannot be generated anew on each request.
    EXPECT_EQ(this->source->Id(), id);
}

TYPED_TEST_P(StreamSourceContract, ValidLoginYieldsActiveSessionAndToken) {
    auto result = this->source->SignInAsync(this->setup.ValidLogin).Result();
    ASSERT_TRUE(result.Session);
    EXPECT_TRUE(result.Session->IsActive());
    EXPECT_FALSE(result.Session->UserName().empty());
    ASSERT_TRUE(result.SessionToken);
    EXPECT_FALSE(result.SessionToken->empty());
}

TYPED_TEST_P(StreamSourceContract, TokenOfSignInOpensTheSameAccount) {
    auto result = this->source->SignInAsync(this->setup.ValidLogin).Result();
    ASSERT_TRUE(result.Session && result.SessionToken);
    auto session = this->source->OpenSessionAsync(result.SessionToken).Result();
    ASSERT_TRUE(session);
    // The token alone must lead back to the same user; the session object itself may be a
    // different one.
    EXPECT_EQ(session->UserName(), result.Session->UserName());
    EXPECT_TRUE(session->IsActive());
}

// A refused sign-in is a result without session and token, or the source's own error.
TYPED_TEST_P(StreamSourceContract, RefusedLoginsYieldNoSession) {
    // An empty user name is tried against every source, with or without a RefusedLogin in the
    // setup.
    std::vector<StreamSourceLogin> refused = {StreamSourceLogin{"", "password"}};
    if (this->setup.RefusedLogin) refused.push_back(*this->setup.RefusedLogin);
    for (const auto& login : refused) {
        SCOPED_TRACE("user name '" + login.UserName + "'");
        try {
            auto result = this->source->SignInAsync(login).Result();
            EXPECT_FALSE(result.Session);
            EXPECT_FALSE(result.SessionToken);
        } catch (const OperationCanceledException&) {
            // Handlers are tried in order, so cancellation is caught ahead of the general handler,
            // which accepts other standard exceptions as a refusal.
            ADD_FAILURE() << "a refused sign-in must not read as a cancellation";
        } catch (const std::exception&) {
        }
    }
}

TYPED_TEST_P(StreamSourceContract, MissingOrUnknownTokenOpensNoAccount) {
    // Two answers are accepted here: no session at all, or an anonymous one whose user name is
    // empty.
    auto withoutToken = this->source->OpenSessionAsync(std::nullopt).Result();
    if (withoutToken) {
        EXPECT_EQ(withoutToken->UserName(), "");
    }
    try {
        auto unknown = this->source->OpenSessionAsync(std::string("contract-unknown-token")).Result();
        if (unknown) {
            EXPECT_EQ(unknown->UserName(), "");
        }
    } catch (const ArgumentException& error) {
        // This handler comes ahead of the general one so that an argument error is reported as a
        // failure and not accepted as the source's own error.
        ADD_FAILURE() << "an unknown token is not an argument error: " << error.what();
    } catch (const std::exception&) {
        // the source's own error for a dead token also means "no session"
    }
}

TYPED_TEST_P(StreamSourceContract, PagesFollowEachOtherWithoutOverlap) {
    this->SignIn();
    const std::int32_t size = this->setup.PageSize;
    auto first = this->Search(this->setup.PagedQuery, 0, size);
    // The offset counts items, not pages. With a size of 3 the first search covers items 0 to 2,
    // the second 3 to 5, and the combined one 0 to 5.
    auto second = this->Search(this->setup.PagedQuery, size, size);
    auto both = this->Search(this->setup.PagedQuery, 0, 2 * size);

    ASSERT_EQ(first.Items.size(), static_cast<std::size_t>(size));
    ASSERT_EQ(second.Items.size(), static_cast<std::size_t>(size));
    EXPECT_GT(first.TotalCount, 2 * size);
    // The total describes the whole query, so it must not change with the offset or the limit.
    EXPECT_EQ(second.TotalCount, first.TotalCount);
    EXPECT_EQ(both.TotalCount, first.TotalCount);

    auto keys = detail::KeysOf(first);
    auto secondKeys = detail::KeysOf(second);
    keys.insert(keys.end(), secondKeys.begin(), secondKeys.end());
    // One large page must equal the two small ones joined, in the same order. This fails if a
    // source orders its results differently from one request to the next.
    EXPECT_EQ(detail::KeysOf(both), keys);
    // A set drops duplicates, so a smaller set means that some key occurred twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "keys repeat";
    for (const auto& item : both.Items) {
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->Key().empty());
        EXPECT_FALSE(item->Name().empty());
        EXPECT_GE(item->SizeBytes(), 0);
    }
}

TYPED_TEST_P(StreamSourceContract, LastPageHoldsTheRemainderAndThenNothing) {
    this->SignIn();
    // A limit of 1 is enough here, since the total does not depend on the page size.
    const std::int32_t total = this->Search(this->setup.PagedQuery, 0, 1).TotalCount;
    ASSERT_GT(total, 1);
    // If the total is 7, offset 6 leaves a single item although more were asked for. Offset 7 is
    // just past the end and must give an empty page, not an error.
    auto last = this->Search(this->setup.PagedQuery, total - 1, this->setup.PageSize);
    EXPECT_EQ(last.Items.size(), 1u);
    auto beyond = this->Search(this->setup.PagedQuery, total, this->setup.PageSize);
    EXPECT_TRUE(beyond.Items.empty());
}

TYPED_TEST_P(StreamSourceContract, QueryWithoutMatchesYieldsEmptyResult) {
    this->SignIn();
    auto result = this->Search(this->setup.NoMatchQuery, 0, this->setup.PageSize);
    EXPECT_TRUE(result.Items.empty());
    EXPECT_EQ(result.TotalCount, 0);
}

TYPED_TEST_P(StreamSourceContract, BadPagingIsAnArgumentError) {
    auto source = this->source;
    const std::string query = this->setup.PagedQuery;
    // There is no sign-in before these calls, so the arguments must be checked without relying on
    // an open session. A limit of 0 is refused here and does not mean an empty page.
    ExpectArgumentError<ArgumentOutOfRangeException>(
        [&] { source->SearchAsync(query, -1, 10, std::nullopt).Result(); }, "offset");
    ExpectArgumentError<ArgumentOutOfRangeException>(
        [&] { source->SearchAsync(query, 0, 0, std::nullopt).Result(); }, "limit");
}

TYPED_TEST_P(StreamSourceContract, SuggestionsCarryText) {
    this->SignIn();
    auto suggestions = this->source->SuggestAsync(this->setup.SuggestQuery).Result();
    ASSERT_FALSE(suggestions.empty());
    for (const auto& suggestion : suggestions) {
        // Stops the test at a null suggestion before its text is read.
        ASSERT_TRUE(suggestion);
        EXPECT_FALSE(suggestion->Text().empty());
    }
}

TYPED_TEST_P(StreamSourceContract, UnprotectedItemsResolveToAbsoluteAddresses) {
    this->SignIn();
    auto page = this->Search(this->setup.PagedQuery, 0, 2 * this->setup.PageSize);
    std::int32_t resolved = 0;
    for (const auto& item : page.Items) {
        // Without a password a protected file would throw on resolving, so it is left to the test
        // that supplies one.
        if (detail::IsProtected(*item)) continue;
        auto link = this->source->ResolveProtectedLinkAsync(item, std::nullopt).Result();
        EXPECT_TRUE(detail::IsAbsoluteAddress(link.Address)) << link.Address;
        ++resolved;
    }
    // Without this check the test would pass without having resolved anything when each item was
    // skipped.
    EXPECT_GT(resolved, 0) << "the paged query found only protected files";
}

TYPED_TEST_P(StreamSourceContract, ProtectedItemResolvesOnlyWithItsPassword) {
    if (!this->setup.ProtectedQuery) GTEST_SKIP() << "the source has no password-protected files";
    this->SignIn();
    // The protected file has to be among the first 50 results, as no further page is searched.
    auto page = this->Search(*this->setup.ProtectedQuery, 0, 50);
    auto found = std::find_if(page.Items.begin(), page.Items.end(),
                              [](const auto& item) { return detail::IsProtected(*item); });
    ASSERT_NE(found, page.Items.end()) << "no protected file found";
    auto item = *found;
    // A missing password and a wrong one must both raise the source's own exception type. The same
    // item is then resolved with the right password, so the earlier failures must not lock it.
    EXPECT_THROW(this->source->ResolveProtectedLinkAsync(item, std::nullopt).Result(), StreamSourceException);
    EXPECT_THROW(this->source->ResolveProtectedLinkAsync(item, std::string("contract-wrong-password")).Result(),
                 StreamSourceException);
    auto link = this->source->ResolveProtectedLinkAsync(item, this->setup.ProtectedPassword).Result();
    EXPECT_TRUE(detail::IsAbsoluteAddress(link.Address)) << link.Address;
}

TYPED_TEST_P(StreamSourceContract, NullItemIsAnArgumentError) {
    auto source = this->source;
    // No session is opened first, so the null check must work without one.
    ExpectArgumentError<ArgumentNullException>(
        [&] { source->ResolveProtectedLinkAsync(nullptr, std::nullopt).Result(); }, "item");
}

TYPED_TEST_P(StreamSourceContract, CancelledTokenEndsEveryOperation) {
    this->SignIn();
    // The search has to run before the cancellation, because resolving a link below needs a real
    // item.
    auto page = this->Search(this->setup.PagedQuery, 0, this->setup.PageSize);
    ASSERT_FALSE(page.Items.empty());
    CancellationTokenSource cancellation;
    cancellation.Cancel();
    // One token that is already cancelled serves all the calls, so each must notice it without
    // waiting for a later signal.
    auto token = cancellation.Token();
    auto source = this->source;
    auto login = this->setup.ValidLogin;
    const std::string query = this->setup.PagedQuery;
    ExpectCanceled([&] { source->SignInAsync(login, token).Result(); }, "SignInAsync");
    // The text is no real session token. Cancellation must be reported ahead of any complaint
    // about it.
    ExpectCanceled([&] { source->OpenSessionAsync(std::string("token"), token).Result(); }, "OpenSessionAsync");
    ExpectCanceled([&] { source->SearchAsync(query, 0, 5, std::nullopt, token).Result(); }, "SearchAsync");
    ExpectCanceled([&] { source->SuggestAsync(query, token).Result(); }, "SuggestAsync");
    ExpectCanceled([&] { source->ResolveProtectedLinkAsync(page.Items.front(), std::nullopt, token).Result(); },
                   "ResolveProtectedLinkAsync");
}

TYPED_TEST_P(StreamSourceContract, ConcurrentSearchesAgree) {
    this->SignIn();
    // This search runs alone first and gives the result that the parallel ones are measured
    // against.
    auto expected = detail::KeysOf(this->Search(this->setup.PagedQuery, 0, 2 * this->setup.PageSize));
    std::vector<Task<StreamSourceSearchResult>> searches;
    for (int i = 0; i < 8; ++i) {
        auto source = this->source;
        auto query = this->setup.PagedQuery;
        auto limit = 2 * this->setup.PageSize;
        // The lambda copies the source pointer, the query and the limit, so a running task does
        // not depend on loop variables that are gone by then.
        std::function<Task<StreamSourceSearchResult>()> search = [source, query, limit] {
            return source->SearchAsync(query, 0, limit);
        };
        searches.push_back(Task<>::Run(search));
    }
    // Results are collected after all eight searches have been started, so they can overlap.
    // Waiting inside the first loop would run them one after another.
    for (auto& search : searches) EXPECT_EQ(detail::KeysOf(search.Result()), expected);
}

TYPED_TEST_P(StreamSourceContract, ThumbnailsWhenOfferedHaveFrames) {
    // The cast gives null when the source does not implement the thumbnail interface. Otherwise it
    // shares ownership of the same object, so the sign-in below applies to it too.
    auto thumbnails = std::dynamic_pointer_cast<IStreamThumbnailProvider>(this->source);
    if (!thumbnails) GTEST_SKIP() << "the source offers no thumbnails";
    this->SignIn();
    for (const auto& item : this->Search(this->setup.PagedQuery, 0, this->setup.PageSize).Items) {
        auto sheet = thumbnails->GetThumbnailAsync(item).Result();
        // A source that offers thumbnails may still have none for a particular item, so a missing
        // sheet is accepted.
        if (!sheet) continue;
        EXPECT_GE(sheet->Count, 1);
        EXPECT_FALSE(sheet->Image.empty());
    }
    ExpectArgumentError<ArgumentNullException>([&] { thumbnails->GetThumbnailAsync(nullptr).Result(); }, "item");
}

// Each test has to be listed here by name, or GoogleTest reports it as unregistered. A new test
// therefore needs a second entry in this list.
REGISTER_TYPED_TEST_SUITE_P(StreamSourceContract, IdIsShortFixedText, ValidLoginYieldsActiveSessionAndToken,
                            TokenOfSignInOpensTheSameAccount, RefusedLoginsYieldNoSession,
                            MissingOrUnknownTokenOpensNoAccount, PagesFollowEachOtherWithoutOverlap,
                            LastPageHoldsTheRemainderAndThenNothing, QueryWithoutMatchesYieldsEmptyResult,
                            BadPagingIsAnArgumentError, SuggestionsCarryText,
                            UnprotectedItemsResolveToAbsoluteAddresses, ProtectedItemResolvesOnlyWithItsPassword,
                            NullItemIsAnArgumentError, CancelledTokenEndsEveryOperation, ConcurrentSearchesAgree,
                            ThumbnailsWhenOfferedHaveFrames);

}  // namespace Tavro::Core::Testing::Contract
