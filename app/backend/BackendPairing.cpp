/*
 * Turns a pairing payload into lines for display and, as a separate step, writes its values and
 * signs in to the stream source. Display is synchronous: MapSettings finds each definition and
 * sends the value through MaskSecret or FormatValue. Applying is a chain of coroutines that
 * finishes one write before starting the next and signs in last. The public apply methods are
 * ordinary functions that check their arguments first, so a missing argument throws at the call
 * and not through the returned task.
 */
#include "app/backend/BackendPairing.h"

#include <algorithm>

#include "app/backend/BackendHttp.h"
#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "sources/webshare/WebshareApiException.h"
#include "core/catalogue/StreamSourceException.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace Contracts = BackendServices::Contracts;
using BackendHttp::OnAnyThread;
using Contracts::PairingNames;
using Contracts::PairingPayload;
using Contracts::PairingValueDefinition;
using Core::CancellationToken;
using Core::Task;

namespace {

constexpr std::string_view Bullet = "\xE2\x80\xA2";  // U+2022
// This limit must not fall below ShownTail - 1: MaskSecret subtracts ShownTail from lengths above
// it, and an unsigned result below zero would wrap to a huge index.
constexpr std::size_t FullyMaskedUpTo = 12;
constexpr std::size_t MostBullets = 8;
constexpr std::size_t ShownTail = 4;

// Byte offsets of the code points of UTF-8 text (a stray byte counts as one).
std::vector<std::size_t> CodePointStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 and they are
        // passed over. The bytes 61 C3 A9 (a, then e with an acute accent) give the offsets 0 and
        // 1.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    return starts;
}

// The six characters are compared directly, so the result does not depend on the locale. The
// returned view points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Made anew on each call without a factory, so it follows whatever the process default is at that
// moment.
Core::Logger Log() { return BackendHttp::CreateLogger(nullptr, "BackendPairing"); }

}  // namespace

std::string BackendPairing::LabelFor(const PairingValueDefinition& definition) {
    return LocalizedLabel(definition.LabelKey);
}

std::string BackendPairing::LocalizedLabel(std::string_view labelKey) {
    // Each part between '.' and '-' becomes a capitalized word of the role's name.
    std::string role;
    bool wordStart = true;
    for (const char c : labelKey) {
        if (c == '.' || c == '-') {
            wordStart = true;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // The change is limited to ASCII a to z; other bytes are copied as they are. A digit also
        // uses up the word start, so "list.4k-only" becomes "List4kOnly", with a small k.
        role += wordStart && byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : c;
        wordStart = false;
    }
    if (auto text = Resources::UiTexts::Find(role)) return *text;
    return std::string(labelKey);
}

std::vector<BackendEntry> BackendPairing::MapSettings(const PairingPayload& payload, const LabelLookup& labels) {
    // Checked before the loop, so a missing lookup is reported even when the payload has no entry
    // that needs it.
    if (!labels) throw Core::ArgumentNullException("labels");
    std::vector<BackendEntry> entries;
    for (const auto& entry : payload.Entries()) {
        const auto definition = PairingValueDefinition::Find(entry.Name);
        if (!definition) continue;
        // The definition's kind decides, not the value. A secret goes straight to MaskSecret and
        // never passes through FormatValue, which would return it in clear.
        entries.push_back(BackendEntry{labels(definition->LabelKey), definition->Kind == PairingValueDefinition::Secret
                                                                         ? MaskSecret(entry.Value)
                                                                         : FormatValue(*definition, entry.Value, labels)});
    }
    return entries;
}

std::string BackendPairing::MaskSecret(std::string_view text) {
    const std::vector<std::size_t> starts = CodePointStarts(text);
    const std::size_t length = starts.size();
    std::string masked;
    // Five characters give five bullets; eight, ten or twelve all give eight, so from eight up the
    // bullets no longer tell the length.
    const std::size_t bullets = length <= FullyMaskedUpTo ? std::min(length, MostBullets) : MostBullets;
    for (std::size_t i = 0; i < bullets; ++i) masked += Bullet;
    // The length counts code points, so the cut is looked up as a byte offset and cannot split a
    // character. With 13 characters the tail starts at starts[9] and shows the last four.
    if (length > FullyMaskedUpTo) masked += text.substr(starts[length - ShownTail]);
    return masked;
}

std::string BackendPairing::FormatValue(const PairingValueDefinition& definition, std::string_view value,
                                        const LabelLookup& labels) {
    if (definition.Kind != PairingValueDefinition::Choice && definition.Kind != PairingValueDefinition::ChoiceList) {
        return std::string(value);
    }
    std::vector<std::string> shown;
    std::size_t at = 0;
    while (at <= value.size()) {
        // With no further comma, find returns npos, which min turns into the text's end; the step
        // past it then ends the loop instead of wrapping to zero. For "a, b" the first pass takes
        // 0 to 1, the second takes 2 to 4, and at becomes 5, beyond the size of 4.
        const std::size_t comma = std::min(value.find(',', at), value.size());
        const std::string_view element = Trim(value.substr(at, comma - at));
        if (!element.empty()) {
            const auto option = std::find_if(definition.Options.begin(), definition.Options.end(),
                                             [&](const auto& each) { return each.Value == element; });
            if (option == definition.Options.end()) {
                shown.emplace_back(element);
            } else {
                // The lookup is needed only once an option matches, so plain kinds and unknown
                // elements can be formatted without one.
                if (!labels) throw Core::ArgumentNullException("labels");
                shown.push_back(labels(option->LabelKey));
            }
        }
        at = comma + 1;
    }
    // Text such as " , " has no elements left and is shown as received. This return also keeps
    // front() from being called on an empty vector.
    if (shown.empty()) return std::string(value);
    std::string joined = shown.front();
    for (std::size_t i = 1; i < shown.size(); ++i) joined += std::string(ListSeparator) + shown[i];
    return joined;
}

std::optional<std::string> BackendPairing::StoreKeyFor(std::string_view name) {
    for (const std::string_view stored : {PairingNames::TmdbApiKeySetting, PairingNames::SubtitleApiKeySetting,
                                          PairingNames::SubtitleUserNameSetting, PairingNames::SubtitlePasswordSetting}) {
        if (name == stored) return std::string(stored);
    }
    return std::nullopt;
}

namespace {

// Counts the values that took effect. With two settings and one credential written the count is 3,
// and a successful sign-in makes it 5.
Task<BackendSetup> ApplyCoreAsync(PairingPayload payload, std::shared_ptr<Core::ISettingsStore> store,
                                  std::shared_ptr<Core::IAppSettings> settings, std::shared_ptr<Core::IStreamSource> source,
                                  BackendPairing::SourceSignIn signIn, BackendPairing::PairableCheck isPairable,
                                  CancellationToken token) {
    std::int32_t count = 0;
    for (const auto& entry : payload.Settings) {
        if (!isPairable(entry.Name)) {
            Log().Information("Pairing skipped the setting {Name}, which it may not write", entry.Name);
            continue;
        }
        // Each write is awaited before the next starts, so a failure leaves the later ones
        // untouched, and the count rises only after the write has finished.
        Task<> writing = settings->SetAsync(entry.Name, entry.Value, token);
        co_await OnAnyThread(writing);
        ++count;
    }
    for (const auto& entry : payload.Credentials) {
        const auto key = BackendPairing::StoreKeyFor(entry.Name);
        // Credentials without a store key, such as the stream-source account, are passed over
        // here; the sign-in step reads the account from the payload itself.
        if (!key) continue;
        Task<> writing = store->SetValueAsync(*key, entry.Value, token);
        co_await OnAnyThread(writing);
        ++count;
    }
    // The payload is moved away here, so this has to come after both loops.
    Task<std::optional<bool>> signingIn = BackendPairing::ApplyCredentialsAsync(std::move(payload), store, source, signIn, token);
    const std::optional<bool> signedIn = co_await OnAnyThread(signingIn);
    // Both none and false fail this comparison. The two added stand for the account's user name
    // and password.
    if (signedIn == true) count += 2;
    co_return BackendSetup{count, signedIn};
}

Task<std::optional<bool>> SignInCoreAsync(std::shared_ptr<Core::ISettingsStore> store,
                                          std::shared_ptr<Core::IStreamSource> source, BackendPairing::SourceSignIn signIn,
                                          std::string userName, std::string password, CancellationToken token) {
    // The sign-in function is called inside the try, so an error it throws before returning a task
    // is handled like one from the await. Its result is not looked at: finishing without an
    // exception counts as success. The handlers list the expected failures one by one, so an error
    // of another type still reaches the caller.
    try {
        Task<Core::StreamSourceLoginResult> signingIn = signIn(source, store, std::move(userName), std::move(password), token);
        co_await OnAnyThread(signingIn);
        co_return true;
    } catch (const Core::HttpRequestException& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    } catch (const Core::InvalidOperationException& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    } catch (const Core::IOException& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    } catch (const Core::StorageError& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    } catch (const Sources::Webshare::WebshareApiException& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    } catch (const Core::StreamSourceException& error) {
        Log().Log(Core::LogLevel::Information, error, "The paired stream-source account could not sign in");
    }
    co_return false;
}

}  // namespace

Task<BackendSetup> BackendPairing::ApplyPayloadAsync(PairingPayload payload, std::shared_ptr<Core::ISettingsStore> store,
                                                     std::shared_ptr<Core::IAppSettings> settings,
                                                     std::shared_ptr<Core::IStreamSource> source, SourceSignIn signIn,
                                                     PairableCheck isPairable, CancellationToken cancellationToken) {
    // The source is left out of these checks on purpose of the contract: without one the values
    // are still written and the sign-in reports none.
    if (!store) throw Core::ArgumentNullException("store");
    if (!settings) throw Core::ArgumentNullException("settings");
    if (!signIn) throw Core::ArgumentNullException("signIn");
    if (!isPairable) throw Core::ArgumentNullException("isPairable");
    return ApplyCoreAsync(std::move(payload), std::move(store), std::move(settings), std::move(source), std::move(signIn),
                          std::move(isPairable), cancellationToken);
}

Task<std::optional<bool>> BackendPairing::ApplyCredentialsAsync(PairingPayload payload,
                                                                std::shared_ptr<Core::ISettingsStore> store,
                                                                std::shared_ptr<Core::IStreamSource> source,
                                                                SourceSignIn signIn, CancellationToken cancellationToken) {
    if (!store) throw Core::ArgumentNullException("store");
    if (!signIn) throw Core::ArgumentNullException("signIn");
    auto userName = payload.ValueOf(PairingNames::SourceUserNameSetting);
    auto password = payload.ValueOf(PairingNames::SourcePasswordSetting);
    // None means that no sign-in was tried, which callers can tell apart from false, a sign-in
    // that failed.
    if (!userName || !password || !source) return Task<>::FromResult(std::optional<bool>());
    return SignInCoreAsync(std::move(store), std::move(source), std::move(signIn), std::move(*userName),
                           std::move(*password), cancellationToken);
}

}  // namespace Tavro::App
