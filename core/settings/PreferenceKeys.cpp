/*
 * Holds the single list of setting keys with their default text, scope and pairing permission, and
 * answers lookups on it. The questions about one key all go through Find, and an unlisted key gets
 * the cautious answer: device-wide, not pairing-writable, no default. AppSettings relies on the
 * scope to choose the name a value is stored under. The list is checked while compiling, so the
 * lookups need not handle duplicates.
 */
#include "core/settings/PreferenceKeys.h"

#include <array>

namespace Tavro::Core {

namespace {

using K = PreferenceKeys;
// Device and Profile fill the scope column. Moving an entry from one to the other changes its
// stored name between "k" and "profile/<id>/k", so values already stored would no longer be found.
constexpr auto Device = PreferenceScope::DeviceWide;
constexpr auto Profile = PreferenceScope::PerProfile;
// Pairing and Local name the two values of the last column, which would otherwise be bare true and
// false.
constexpr bool Pairing = true;
constexpr bool Local = false;
// Marks an entry without a fixed default text; DefaultFor then answers none.
constexpr std::optional<std::string_view> Computed = std::nullopt;

// The one table. Viewer tastes (rows, search and player habits) follow the profile; what belongs
// to the device, its screen and its account stays device-wide. Only settings a viewer chooses in
// the settings screens are pairing-writable.
constexpr std::array Table{
    // key, default text, scope, pairing-writable
    PreferenceKey{K::ProfilesListKey, Computed, Device, Local},
    PreferenceKey{K::CurrentProfileKey, Computed, Device, Local},
    PreferenceKey{K::ProfilesListAsideKey, Computed, Device, Local},

    PreferenceKey{K::UpdateLastCheckKey, Computed, Device, Local},
    PreferenceKey{K::UpdateDeclinedVersionKey, Computed, Device, Local},
    PreferenceKey{K::UpdateStateKey, "0", Device, Local},
    PreferenceKey{K::UpdateSwitchKey, "true", Device, Pairing},

    PreferenceKey{K::AccountReminderShownKey, Computed, Device, Local},
    PreferenceKey{K::AccountReminderSuppressedKey, "false", Device, Local},

    PreferenceKey{K::MetadataSetupDoneKey, Computed, Device, Local},
    PreferenceKey{K::BackendRecordAcknowledgedKey, Computed, Device, Local},
    PreferenceKey{K::BackendRecordAcknowledgedAtKey, Computed, Device, Local},
    PreferenceKey{K::UpdateCheckDoneKey, Computed, Device, Local},

    PreferenceKey{K::StreamSourceSwitchOverrideKey, Computed, Device, Local},
    PreferenceKey{K::MetadataSwitchOverrideKey, Computed, Device, Local},

    PreferenceKey{K::UiLanguageKey, Computed, Device, Pairing},
    PreferenceKey{K::PlaybackChoicesKey, "[]", Device, Pairing},
    PreferenceKey{K::AudioPassthroughKey, "0", Device, Pairing},
    PreferenceKey{K::HomeScreenKey, "[]", Device, Pairing},
    PreferenceKey{K::StorageReserveKey, "1", Device, Pairing},
    PreferenceKey{K::JobListKey, "0", Device, Pairing},
    PreferenceKey{K::BrowseContentKey, Computed, Device, Pairing},
    PreferenceKey{K::DisplayModeSwitchKey, "false", Device, Pairing},
    PreferenceKey{K::InfoActionKey, "0", Device, Pairing},
    PreferenceKey{K::PlaybackEngineKey, Computed, Device, Pairing},
    PreferenceKey{K::FeedbackKey, Computed, Device, Local},
    PreferenceKey{K::LockDelayKey, "0", Device, Local},

    PreferenceKey{K::RowOrderKey, Computed, Profile, Pairing},
    PreferenceKey{K::BrowseRowsKey, "[]", Profile, Pairing},
    PreferenceKey{K::CatalogueOptionKey, "false", Profile, Pairing},
    PreferenceKey{K::DirectPlayKey, "false", Profile, Pairing},
    PreferenceKey{K::PreferredLanguageKey, Computed, Profile, Pairing},
    PreferenceKey{K::SearchKindKey, "0", Profile, Pairing},
    PreferenceKey{K::SearchSwitchKey, "false", Profile, Pairing},
    PreferenceKey{K::SearchSuggestionsKey, "true", Profile, Pairing},
    PreferenceKey{K::TrackChoiceKey, Computed, Profile, Pairing},
    PreferenceKey{K::NextItemKey, "true", Profile, Pairing},
    PreferenceKey{K::PlayerStartKey, "true", Profile, Pairing},
    PreferenceKey{K::PlaybackExtrasKey, "true", Profile, Pairing},

    PreferenceKey{K::HomeCatalogChannelKey, Computed, Device, Local},
    PreferenceKey{K::HomeRegionalChannelKey, Computed, Device, Local},
};

// Being constexpr, it can run in the static_assert below. A '/' is refused because ProfileStoreKey
// uses it as separator: a device-wide key "profile/p2/k" would share its stored name with key "k"
// of profile "p2".
constexpr bool KeysAreUniqueAndPlain() {
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (Table[i].Key.empty() || Table[i].Key.find('/') != std::string_view::npos) return false;
        // Starting at i + 1 compares each pair once and no entry with itself. With keys a, b, a
        // the match is found at i = 0, j = 2.
        for (std::size_t j = i + 1; j < Table.size(); ++j) {
            if (Table[i].Key == Table[j].Key) return false;
        }
    }
    return true;
}

// A repeated, empty or slashed key stops the build, so a mistake in a new entry shows up before
// the program runs.
static_assert(KeysAreUniqueAndPlain(), "every setting key is listed once, non-empty and without '/'");

}  // namespace

PreferenceKeys::PreferenceKeys() noexcept : m_entries(Table) {}

// A linear search over the short list; upper and lower case count as different.
const PreferenceKey* PreferenceKeys::Find(std::string_view key) const noexcept {
    // The loop variable has to stay a reference, because its address is returned; a copy would be
    // gone by then.
    for (const auto& entry : m_entries) {
        if (entry.Key == key) return &entry;
    }
    return nullptr;
}

bool PreferenceKeys::IsPerProfile(std::string_view key) const noexcept {
    const auto* entry = Find(key);
    // The null test comes first since an unlisted key has no entry to read. Its false makes
    // AppSettings store such a key under its own text.
    return entry != nullptr && entry->Scope == PreferenceScope::PerProfile;
}

bool PreferenceKeys::IsPairingWritable(std::string_view key) const noexcept {
    const auto* entry = Find(key);
    // Scope plays no part here: UiLanguageKey is device-wide and writable, FeedbackKey device-wide
    // and not.
    return entry != nullptr && entry->PairingWritable;
}

// None has two meanings, an unlisted key or an entry marked Computed; Find tells them apart.
// UpdateStateKey gives "0", UiLanguageKey none. AppSettings does not fill in this text itself, so
// its GetAsync still yields none when nothing is stored.
std::optional<std::string_view> PreferenceKeys::DefaultFor(std::string_view key) const noexcept {
    const auto* entry = Find(key);
    if (entry == nullptr) return std::nullopt;
    return entry->Default;
}

}  // namespace Tavro::Core
