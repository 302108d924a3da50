/*
 * Maps the catalogue's calls onto the Webshare client and its answers back onto the core's types.
 * Most methods check their arguments, await the client and convert the answer, letting client
 * failures pass through; only a refused file password is translated. Searching also fills a
 * bounded store of preview addresses, guarded by a mutex, which GetThumbnailAsync consults when an
 * item carries no pictures itself. The session token is returned to the caller and not kept in
 * this class.
 */
#include "sources/webshare/WebshareStreamSource.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"
#include "core/catalogue/StreamSourceException.h"
#include "sources/webshare/WebsharePasswordHash.h"
#include "sources/webshare/WebshareSession.h"
#include "sources/webshare/WebshareSuggestion.h"

namespace Tavro::Sources::Webshare {

using Core::CancellationToken;
using Core::Task;

namespace {

constexpr auto ThumbnailTimeout = std::chrono::seconds(15);
// 16 MiB, or 16,777,216 bytes.
constexpr std::int64_t MaxThumbnailBytes = 16LL * 1024 * 1024;

bool IsBlank(const std::string& text) {
    // True for an empty text as well. The unsigned char parameter matters: isspace is undefined
    // for negative values, which bytes above 127 can be in a plain char.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal takes no end for b and would
    // read past it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsAbsoluteHttpAddress(std::string_view address) {
    auto startsWith = [&](std::string_view prefix) {
        return address.size() > prefix.size() && EqualsIgnoringCase(address.substr(0, prefix.size()), prefix);
    };
    return startsWith("https://") || startsWith("http://");
}

// The refusal of a protected file's password, rethrown as the core's stream-source error.
bool IsWrongFilePassword(const std::exception_ptr& failure) {
    // Only answers yes or no; ResolveProtectedLinkAsync does the translating. The failure must not
    // be null, since rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const WebshareApiException& error) {
        return EqualsIgnoringCase(error.Code(), WebshareProtocol::WrongFilePasswordCode);
    } catch (...) {
        return false;
    }
}

}  // namespace

WebshareStreamSource::WebshareStreamSource(std::shared_ptr<WebshareClient> client,
                                           std::shared_ptr<Core::IHttpClient> imageClient,
                                           std::shared_ptr<Core::LoggerFactory> loggers)
    : m_client(std::move(client)),
      m_imageClient(std::move(imageClient)),
      m_logger((loggers ? loggers : Core::LoggerFactory::Default())->CreateLogger("WebshareStreamSource")) {
    // The methods use both clients without further checks, so a missing one has to be caught here.
    if (!m_client) throw Core::ArgumentNullException("client");
    if (!m_imageClient) throw Core::ArgumentNullException("imageClient");
}

Task<Core::StreamSourceLoginResult> WebshareStreamSource::SignInAsync(Core::StreamSourceLogin login,
                                                                      CancellationToken cancellationToken) {
    if (IsBlank(login.UserName)) throw Core::ArgumentException("The user name must not be blank.", "login");
    // The salt must come first, as the password field is computed from it; the digest needs only
    // the name and the password.
    auto salting = m_client->SaltAsync(login.UserName, cancellationToken);
    const SaltResponse salt = co_await salting;
    const std::string passwordField = WebsharePasswordHash::PasswordField(login.Password, salt.Salt);
    const std::string digest = WebsharePasswordHash::LoginDigest(login.UserName, login.Password);
    auto signingIn = m_client->SignInAsync(login.UserName, passwordField, digest, cancellationToken);
    const WebshareSignIn signedIn = co_await signingIn;
    const LoginResponse& answer = signedIn.Login;
    const UserDataResponse& user = signedIn.User;
    m_logger.Information("Signed in to Webshare as {UserName}", user.UserName.empty() ? login.UserName : user.UserName);
    Core::StreamSourceLoginResult result;
    // The typed name serves as fallback when the account answer names no user. The time is taken
    // after the answers have arrived, so remaining days count from then.
    result.Session = std::make_shared<WebshareSession>(
        WebshareSession::FromUserData(user, login.UserName, std::chrono::system_clock::now()));
    result.SessionToken = answer.Token;
    co_return result;
}

Task<std::shared_ptr<Core::IStreamSourceSession>> WebshareStreamSource::OpenSessionAsync(
    std::optional<std::string> sessionToken, CancellationToken cancellationToken) {
    auto opening = m_client->OpenSessionAsync(std::move(sessionToken), cancellationToken);
    const std::optional<UserDataResponse> user = co_await opening;
    // No user data gives a null session rather than an exception, so callers must test the
    // pointer.
    if (!user) co_return nullptr;
    co_return std::make_shared<WebshareSession>(
        WebshareSession::FromUserData(*user, std::string(), std::chrono::system_clock::now()));
}

Task<Core::StreamSourceSearchResult> WebshareStreamSource::SearchAsync(std::string query, std::int32_t offset,
                                                                       std::int32_t limit,
                                                                       std::optional<std::string> filter,
                                                                       CancellationToken cancellationToken) {
    if (IsBlank(query)) throw Core::ArgumentException("The query must not be blank.", "query");
    if (offset < 0) throw Core::ArgumentOutOfRangeException("offset");
    if (limit < 1) throw Core::ArgumentOutOfRangeException("limit");
    // The reserved filter, when a caller gives one, is the service's file category.
    auto searching = m_client->SearchAsync(std::move(query), std::move(filter), std::nullopt, limit, offset,
                                           cancellationToken);
    const SearchResponse answer = co_await searching;
    Core::StreamSourceSearchResult result;
    result.Items = ToItems(answer);
    // Added in 64 bits, because a large offset plus the page size could overflow 32.
    const auto seen = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(result.Items.size());
    // The total is never below what has been reached: offset 40 with 20 items and a reported total
    // of 0 gives 60, while a reported 500 stays 500. The upper bound keeps the narrowing cast in
    // range.
    result.TotalCount = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::max<std::int64_t>(answer.Total, seen)));
    co_return result;
}

std::vector<std::shared_ptr<const Core::IStreamItem>> WebshareStreamSource::ToItems(const SearchResponse& response) {
    std::vector<std::shared_ptr<const Core::IStreamItem>> items;
    items.reserve(response.Files.size());
    for (const WebshareFile& file : response.Files) {
        // The id becomes the item's key, and ResolveProtectedLinkAsync rejects an item with an
        // empty one.
        if (file.Ident.empty()) continue;
        WebshareThumbnail thumbnail{file.Image, file.Stripe, file.StripeCount};
        // Has to happen before the thumbnail is moved into the item below. Files without pictures
        // are not stored, so they neither push out other entries nor overwrite an earlier one.
        if (thumbnail.HasPictures()) Remember(file.Ident, thumbnail);
        // A file whose answer does not say counts as unprotected; a refused link then asks for it.
        items.push_back(std::make_shared<WebshareStreamItem>(file.Ident, file.Name, file.SizeBytes,
                                                             m_client->FilePageAddress(file.Ident),
                                                             file.Password.value_or(false), std::move(thumbnail)));
    }
    return items;
}

Task<std::vector<std::shared_ptr<const Core::ISearchSuggestion>>> WebshareStreamSource::SuggestAsync(
    std::string query, CancellationToken cancellationToken) {
    std::vector<std::shared_ptr<const Core::ISearchSuggestion>> suggestions;
    // Unlike SearchAsync, a blank query is no error here: it gives an empty list and sends no
    // request.
    if (IsBlank(query)) co_return suggestions;
    auto suggesting = m_client->SuggestAsync(std::move(query), SuggestionLimit, cancellationToken);
    const SuggestResponse answer = co_await suggesting;
    for (const std::string& text : answer.Suggestions) suggestions.push_back(std::make_shared<WebshareSuggestion>(text));
    co_return suggestions;
}

Task<Core::ResolvedLink> WebshareStreamSource::ResolveProtectedLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                                         std::optional<std::string> password,
                                                                         CancellationToken cancellationToken) {
    if (!item) throw Core::ArgumentNullException("item");
    const std::string ident = item->Key();
    if (ident.empty()) throw Core::ArgumentException("The item has no key.", "item");
    // An empty password counts as none given.
    const bool hasPassword = password && !password->empty();
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(item.get());
    // An item known to be protected fails before any request is sent. Items that do not implement
    // the interface go on, and the service's answer decides.
    if (!hasPassword && protectedItem && protectedItem->IsPasswordProtected()) {
        throw Core::StreamSourceException("The file is protected by a password.");
    }
    std::optional<std::string> passwordField;
    if (hasPassword) {
        auto salting = m_client->FilePasswordSaltAsync(ident, cancellationToken);
        const FilePasswordSaltResponse salt = co_await salting;
        // The salt belongs to this one file, so it is asked for by the file's id each time a
        // password is given.
        passwordField = WebsharePasswordHash::PasswordField(*password, salt.Salt);
    }
    auto linking = m_client->FileLinkAsync(ident, std::move(passwordField), cancellationToken);
    // Awaiting the end without throwing leaves the failure to be inspected and, if need be,
    // replaced.
    co_await linking.WhenCompleted();
    if (!linking.IsCompletedSuccessfully()) {
        const std::exception_ptr failure = linking.Exception();
        if (IsWrongFilePassword(failure)) {
            // The same refusal code covers both cases: with a password sent it was wrong, without
            // one the file turned out to be protected although the item did not say so.
            throw Core::StreamSourceException(hasPassword ? "The password of the file is not correct."
                                                          : "The file is protected by a password.");
        }
        std::rethrow_exception(failure);
    }
    const FileLinkResponse answer = linking.Result();
    // A successful answer can still carry an empty or relative link; it is reported as a failed
    // request instead of being passed on.
    if (!IsAbsoluteHttpAddress(answer.Link)) {
        throw Core::HttpRequestException("The Webshare link answer carried no usable address.");
    }
    Core::ResolvedLink link;
    link.Address = answer.Link;
    co_return link;
}

Task<std::optional<Core::ThumbnailSheet>> WebshareStreamSource::GetThumbnailAsync(
    std::shared_ptr<const Core::IStreamItem> item, CancellationToken cancellationToken) {
    if (!item) throw Core::ArgumentNullException("item");
    std::optional<WebshareThumbnail> thumbnail;
    // The item's own pictures come first; the store serves foreign item types and own items
    // without pictures.
    if (const auto* own = dynamic_cast<const WebshareStreamItem*>(item.get()); own && own->Thumbnail().HasPictures()) {
        thumbnail = own->Thumbnail();
    } else {
        thumbnail = Recall(item->Key());
    }
    if (!thumbnail) co_return std::nullopt;
    // A strip needs both an address and a frame count. When either is lacking, HasPictures has
    // ensured that Image is filled, as both sources of the thumbnail are tested with it.
    const bool strip = !thumbnail->Stripe.empty() && thumbnail->StripeCount > 0;
    const std::string address = strip ? thumbnail->Stripe : thumbnail->Image;
    if (!IsAbsoluteHttpAddress(address)) co_return std::nullopt;
    Core::HttpRequest request = Core::HttpRequest::Get(address);
    request.Timeout = ThumbnailTimeout;
    request.MaxResponseBodyBytes = MaxThumbnailBytes;
    auto fetching = m_imageClient->SendAsync(std::move(request), cancellationToken);
    const Core::HttpResponse response = co_await fetching;
    // A bad status or an empty body means no picture, but a failure thrown by the request itself
    // reaches the caller.
    if (!response.IsSuccessStatusCode() || response.Body.empty()) {
        m_logger.Debug("No preview picture for {Key}: status {Status}", item->Key(), response.StatusCode);
        co_return std::nullopt;
    }
    Core::ThumbnailSheet sheet;
    sheet.Image = response.BodyBytes();
    // The count describes the picture just fetched: a strip of 25 frames gives 25, a single
    // thumbnail 1.
    sheet.Count = strip ? thumbnail->StripeCount : 1;
    co_return sheet;
}

// Map and queue hold the same keys and change under one lock. The queue is in order of first
// insertion, so the entry dropped is the one added longest ago, not the one least used.
void WebshareStreamSource::Remember(const std::string& key, const WebshareThumbnail& thumbnail) {
    std::lock_guard lock(m_thumbnailMutex);
    auto [position, added] = m_thumbnails.insert_or_assign(key, thumbnail);
    (void)position;
    // A known key gets its new addresses but keeps its place. Queuing it twice would let the older
    // place erase an entry that is still queued.
    if (!added) return;
    m_thumbnailOrder.push_back(key);
    if (m_thumbnailOrder.size() > MaxRemembered) {
        // The 5001st key pushes out the first. The erase comes before the pop because it reads the
        // key from the queue's front.
        m_thumbnails.erase(m_thumbnailOrder.front());
        m_thumbnailOrder.pop_front();
    }
}

std::optional<WebshareThumbnail> WebshareStreamSource::Recall(const std::string& key) const {
    std::lock_guard lock(m_thumbnailMutex);
    // Returns a copy made under the lock; a reference could dangle once another thread's Remember
    // erases the entry.
    if (auto found = m_thumbnails.find(key); found != m_thumbnails.end()) return found->second;
    return std::nullopt;
}

}  // namespace Tavro::Sources::Webshare
