#pragma once

// Shows and applies a pairing payload.
// - Display: each delivered name that has a definition becomes a BackendEntry (names without one
//   are left out, since they cannot be labelled); secrets are masked, list values show their
//   option labels. Labels come from a lookup by label key (the localized texts).
// - Apply: plain settings only under names the allow-list marks writable by pairing (others are
//   skipped and logged by name); the four stored credentials under their settings-store keys; a
//   stream-source sign-in when both account values came. The source password is never stored.
//   Values are never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/backend/BackendEntry.h"
#include "app/backend/BackendSetup.h"
#include "backend/contracts/PairingPayload.h"
#include "backend/contracts/PairingValueDefinition.h"
#include "core/async/Task.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceLoginResult.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"

namespace Tavro::App {

class BackendPairing {
public:
    // Signs in to the stream source and stores its session token (the application service's
    // source sign-in): (source, store, user name, password, cancellation).
    using SourceSignIn = std::function<Core::Task<Core::StreamSourceLoginResult>(
        std::shared_ptr<Core::IStreamSource>, std::shared_ptr<Core::ISettingsStore>, std::string, std::string,
        Core::CancellationToken)>;
    // True for a settings key that pairing may write (the settings table's pairable flag).
    using PairableCheck = std::function<bool(std::string_view key)>;
    // The localized text under a label key.
    using LabelLookup = std::function<std::string(std::string_view labelKey)>;

    // The list separator of FormatValue.
    static constexpr std::string_view ListSeparator = ", ";

    // The localized label of a definition: the text under its label key.
    static std::string LabelFor(const BackendServices::Contracts::PairingValueDefinition& definition);
    // The localized text under a label key, whose words name the text's role
    // ("pairing.label.tmdb-api-key" is PairingLabelTmdbApiKey); the key itself when no text has it.
    // Serves as the LabelLookup of the pairing step.
    static std::string LocalizedLabel(std::string_view labelKey);

    // One entry per delivered name that has a definition, in payload order.
    static std::vector<BackendEntry> MapSettings(const BackendServices::Contracts::PairingPayload& payload,
                                                 const LabelLookup& labels);
    // U+2022 bullets: up to 12 characters only bullets (one each, at most 8); longer ones 8
    // bullets and the last four characters.
    static std::string MaskSecret(std::string_view text);
    // Plain kinds: the value. List kinds: the comma-separated elements, trimmed, empty ones
    // dropped, each shown as its option's label (or as itself without a matching option), joined
    // by ListSeparator; the value itself when no element remains.
    static std::string FormatValue(const BackendServices::Contracts::PairingValueDefinition& definition,
                                   std::string_view value, const LabelLookup& labels);
    // The settings-store key of a credential name: the metadata key and the three subtitle account
    // names map to themselves; every other name (the stream-source account included) to none.
    static std::optional<std::string> StoreKeyFor(std::string_view name);

    // Writes the payload in order (settings, then credentials), then signs in. A missing store,
    // settings, sign-in or pairable check is an argument error before anything is written; a
    // failing write ends the operation with its error, earlier values staying written.
    static Core::Task<BackendSetup> ApplyPayloadAsync(BackendServices::Contracts::PairingPayload payload,
                                                      std::shared_ptr<Core::ISettingsStore> store,
                                                      std::shared_ptr<Core::IAppSettings> settings,
                                                      std::shared_ptr<Core::IStreamSource> source, SourceSignIn signIn,
                                                      PairableCheck isPairable,
                                                      Core::CancellationToken cancellationToken = {});
    // None when the source or an account value is missing; true after the sign-in; false when it
    // failed with a transport, source, invalid-operation or storage error. Other errors raise.
    static Core::Task<std::optional<bool>> ApplyCredentialsAsync(BackendServices::Contracts::PairingPayload payload,
                                                                 std::shared_ptr<Core::ISettingsStore> store,
                                                                 std::shared_ptr<Core::IStreamSource> source,
                                                                 SourceSignIn signIn,
                                                                 Core::CancellationToken cancellationToken = {});
};

}  // namespace Tavro::App
