/*
 * Holds profiles in a vector and their PIN states in a separate map, both guarded by m_mutex.
 * Setters validate first, then check for cancellation, then edit the stored profile through
 * Change, which does the locking and rejects unknown ids. Readers return copies, so callers never
 * hold references into the store. The default profile is put in by the constructor and cannot be
 * deleted.
 */
#include "core/testing/InMemoryUserPreferences.h"

#include <algorithm>

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

namespace {

// Empty text counts as blank, since all_of is true for an empty range. Besides the space, the
// range from tab to carriage return covers the ASCII line and tab characters; other Unicode spaces
// are not blank.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

void RequireName(const std::string& name) {
    if (IsBlank(name)) throw ArgumentException("A profile needs a name.", "name");
}

// No limit at all passes, as does zero.
void RequireAgeLimit(const std::optional<std::int32_t>& ageLimit) {
    if (ageLimit && *ageLimit < 0) throw ArgumentOutOfRangeException("ageLimit", "The age limit must not be negative.");
}

}  // namespace

InMemoryUserPreferences::InMemoryUserPreferences(std::shared_ptr<IClock> clock, std::string defaultColour)
    : m_clock(clock ? std::move(clock) : Clock::Current()), m_defaultColour(std::move(defaultColour)) {
    EnsureDefault();
}

// Does not lock: the constructor calls it before the object is shared, and LoadAsync calls it with
// m_mutex held. Inserting at the front keeps the default profile first, and a second call changes
// nothing.
void InMemoryUserPreferences::EnsureDefault() {
    const bool present = std::any_of(m_profiles.begin(), m_profiles.end(),
                                     [](const UserProfile& p) { return p.Id == DefaultProfileId; });
    if (present) return;
    UserProfile profile;
    profile.Id = std::string(DefaultProfileId);
    profile.Colour = m_defaultColour;
    profile.Timestamp = m_clock->WallNow();
    m_profiles.insert(m_profiles.begin(), std::move(profile));
}

// The callback runs with m_mutex held, so it must not call a method that locks, and the reference
// it gets must not outlive the call. The template is defined here, so it can be used in this
// source file alone.
template <class F>
void InMemoryUserPreferences::Change(const std::string& profileId, F&& change) {
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(),
                                    [&](const UserProfile& p) { return p.Id == profileId; });
    if (found == m_profiles.end()) throw InvalidOperationException("There is no profile '" + profileId + "'.");
    change(*found);
}

Task<> InMemoryUserPreferences::LoadAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureDefault();
    co_return;
}

Task<std::vector<UserProfile>> InMemoryUserPreferences::GetProfilesAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    co_return m_profiles;
}

// An unknown profile reads as not restricted instead of raising an error.
Task<bool> InMemoryUserPreferences::GetCatalogueOnlyAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    for (const auto& profile : m_profiles) {
        if (profile.Id == profileId) co_return UserProfile::IsRestricted(profile);
    }
    co_return false;
}

Task<std::optional<UserProfile>> InMemoryUserPreferences::GetProfileAsync(std::string profileId,
                                                                          CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    for (const auto& profile : m_profiles) {
        if (profile.Id == profileId) co_return profile;
    }
    co_return std::nullopt;
}

Task<UserProfile> InMemoryUserPreferences::CreateProfileAsync(std::string name, std::string colour,
                                                              std::optional<std::string> avatar,
                                                              CancellationToken cancellationToken) {
    RequireName(name);
    StoreArguments::RequireText(colour, "colour");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    UserProfile profile;
    // Ids run profile-1, profile-2 and so on. The counter never goes back on deletion, so a
    // deleted profile's id is not given to a new one; it advances after validation, so a rejected
    // call uses up no number.
    profile.Id = "profile-" + std::to_string(m_nextId++);
    profile.Name = std::move(name);
    profile.Colour = std::move(colour);
    profile.Avatar = std::move(avatar);
    profile.Timestamp = m_clock->WallNow();
    // Stored as a copy because the same object is returned to the caller. Names are not checked
    // for duplicates; the id is what tells profiles apart.
    m_profiles.push_back(profile);
    co_return profile;
}

Task<> InMemoryUserPreferences::RenameProfileAsync(std::string profileId, std::string name,
                                                   CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    RequireName(name);
    cancellationToken.ThrowIfCancellationRequested();
    Change(profileId, [&](UserProfile& p) { p.Name = name; });
    co_return;
}

Task<> InMemoryUserPreferences::SetProfileColourAsync(std::string profileId, std::string colour,
                                                      CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    StoreArguments::RequireText(colour, "colour");
    cancellationToken.ThrowIfCancellationRequested();
    Change(profileId, [&](UserProfile& p) { p.Colour = colour; });
    co_return;
}

Task<> InMemoryUserPreferences::SetProfileAvatarAsync(std::string profileId, std::optional<std::string> avatar,
                                                      CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    Change(profileId, [&](UserProfile& p) { p.Avatar = avatar; });
    co_return;
}

Task<> InMemoryUserPreferences::SetProfileAgeLimitAsync(std::string profileId, std::optional<std::int32_t> ageLimit,
                                                        CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    RequireAgeLimit(ageLimit);
    cancellationToken.ThrowIfCancellationRequested();
    Change(profileId, [&](UserProfile& p) { p.AgeLimit = ageLimit; });
    co_return;
}

Task<> InMemoryUserPreferences::DeleteProfileAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    // Checked ahead of cancellation, so this error is raised even with a cancelled token.
    if (profileId == DefaultProfileId) throw InvalidOperationException("The default profile cannot be deleted.");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    // An unknown id is not an error here, unlike in the setters. The PIN state is erased under the
    // same lock, so no reader sees it outlive its profile.
    std::erase_if(m_profiles, [&](const UserProfile& p) { return p.Id == profileId; });
    m_pins.erase(profileId);
    co_return;
}

Task<std::optional<PinState>> InMemoryUserPreferences::GetPinStateAsync(std::string profileId,
                                                                       CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    const auto found = m_pins.find(profileId);
    // No PIN state and no such profile give the same empty answer.
    if (found == m_pins.end()) co_return std::nullopt;
    co_return found->second;
}

Task<> InMemoryUserPreferences::SavePinStateAsync(std::string profileId, std::optional<PinState> state,
                                                  CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    cancellationToken.ThrowIfCancellationRequested();
    // A state without a hash is still stored below, but the profile then shows no PIN.
    const bool hasPin = state && state->Hash.has_value();
    // Must run before the lock below is taken, because Change locks the same non-recursive mutex.
    // It also throws for an unknown profile, so no PIN state is stored without one.
    Change(profileId, [&](UserProfile& p) { p.HasPin = hasPin; });
    std::lock_guard lock(m_mutex);
    if (state) {
        m_pins[profileId] = *state;
    } else {
        m_pins.erase(profileId);
    }
    co_return;
}

}  // namespace Tavro::Core
