#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace Tavro::Core {

// Whether AppSettings keeps a key once for the device or once per viewer profile.
enum class PreferenceScope { DeviceWide, PerProfile };

// One row of the setting key table.
struct PreferenceKey {
    std::string_view Key;
    // The stored text that reads the same as nothing stored; none when the reader computes its
    // default (or has none).
    std::optional<std::string_view> Default;
    PreferenceScope Scope = PreferenceScope::DeviceWide;
    // Whether a pairing payload may write the key. Profiles, PINs, bookkeeping, markers and
    // seen or acknowledged records never are.
    bool PairingWritable = false;
};

// The table of every key kept through IAppSettings, with its default text, its scope and whether
// pairing may write it. Each key text exists once, here: the setting objects and the other
// callers take their keys from these constants.
//
// To add a key: add its constant below and one row to the table in PreferenceKeys.cpp (the build
// refuses a key listed twice). Keys never contain '/'.
class PreferenceKeys {
public:
    // ---- profiles (ProfileStore) ----
    static constexpr std::string_view ProfilesListKey = "profiles.list";
    static constexpr std::string_view CurrentProfileKey = "profiles.current";
    // Where an unreadable profile document is kept aside before anything replaces it.
    static constexpr std::string_view ProfilesListAsideKey = "profiles.list.unreadable";

    // ---- update bookkeeping (UpdateBookkeeping, UpdateStateSetting, UpdateSwitchSetting) ----
    static constexpr std::string_view UpdateLastCheckKey = "updates.last-check";
    static constexpr std::string_view UpdateDeclinedVersionKey = "updates.declined-version";
    static constexpr std::string_view UpdateStateKey = "updates.last-outcome";
    static constexpr std::string_view UpdateSwitchKey = "updates.auto-check";

    // ---- account reminders (AccountReminder) ----
    static constexpr std::string_view AccountReminderShownKey = "account.reminder.shown";
    static constexpr std::string_view AccountReminderSuppressedKey = "account.reminder.suppressed";

    // ---- one-time markers of the guided settings ----
    static constexpr std::string_view MetadataSetupDoneKey = "setup.metadata-done";
    static constexpr std::string_view UpdateCheckDoneKey = "setup.update-check-done";

    // ---- the backend's record of this installation: the acknowledged one and when ----
    static constexpr std::string_view BackendRecordAcknowledgedKey = "backend.record.acknowledged-key";
    static constexpr std::string_view BackendRecordAcknowledgedAtKey = "backend.record.acknowledged-at";
    // The seen revision of a backend notice is kept under this prefix and the notice's id
    // (device-wide; never written by pairing, as no table row matches it).
    static constexpr std::string_view NoticeSeenKeyPrefix = "notices.seen.";

    // ---- stored switch overrides, read from the plain file by the configuration ----
    static constexpr std::string_view StreamSourceSwitchOverrideKey = "config.source-switch";
    static constexpr std::string_view MetadataSwitchOverrideKey = "config.metadata-switch";

    // ---- setting objects ----
    static constexpr std::string_view UiLanguageKey = "ui.language";
    static constexpr std::string_view PlaybackChoicesKey = "playback.choices";
    static constexpr std::string_view AudioPassthroughKey = "playback.audio-passthrough";
    static constexpr std::string_view NextItemKey = "player.next-item";
    static constexpr std::string_view HomeScreenKey = "home.disabled-options";
    // The row ids of the two home-screen preview channels (also the channels' provider ids).
    static constexpr std::string_view HomeCatalogChannelKey = "tavro.home.channel.catalogue";
    static constexpr std::string_view HomeRegionalChannelKey = "tavro.home.channel.regional";
    static constexpr std::string_view StorageReserveKey = "jobs.storage-reserve";
    static constexpr std::string_view JobListKey = "jobs.keep-finished";
    static constexpr std::string_view PreferredLanguageKey = "search.language";
    static constexpr std::string_view BrowseContentKey = "browse.content-code";
    static constexpr std::string_view RowOrderKey = "browse.row-order";
    static constexpr std::string_view BrowseRowsKey = "browse.hidden-rows";
    static constexpr std::string_view DisplayModeSwitchKey = "player.display-mode-switch";
    static constexpr std::string_view TrackChoiceKey = "player.track-language";
    static constexpr std::string_view InfoActionKey = "player.network-buffer";
    static constexpr std::string_view DirectPlayKey = "play.direct";
    static constexpr std::string_view SearchKindKey = "search.kind";
    static constexpr std::string_view FeedbackKey = "feedback.contact";
    static constexpr std::string_view SearchSwitchKey = "search.relevance-order";
    static constexpr std::string_view SearchSuggestionsKey = "search.suggestions";
    static constexpr std::string_view PlayerStartKey = "player.accelerated-seek";
    static constexpr std::string_view PlaybackExtrasKey = "player.seek-thumbnails";
    static constexpr std::string_view CatalogueOptionKey = "catalogue.hide-watched";
    static constexpr std::string_view PlaybackEngineKey = "player.subtitle-style";
    static constexpr std::string_view LockDelayKey = "lock.delay-minutes";

    // The application's table. Cheap to create and copy; it only refers to the one table.
    PreferenceKeys() noexcept;

    // Every row, in table order.
    std::span<const PreferenceKey> Entries() const noexcept { return m_entries; }
    // The row of the key (exact, case-sensitive), or none for a key that is not in the table.
    const PreferenceKey* Find(std::string_view key) const noexcept;
    // Keys that are not in the table are device-wide.
    bool IsPerProfile(std::string_view key) const noexcept;
    // Keys that are not in the table are never pairing-writable.
    bool IsPairingWritable(std::string_view key) const noexcept;
    std::optional<std::string_view> DefaultFor(std::string_view key) const noexcept;

private:
    std::span<const PreferenceKey> m_entries;
};

}  // namespace Tavro::Core
