/*
 * Keeps the profile list, with each PIN state, as one JSON text in the settings, and the active
 * profile's id under a second key. Getters read and parse that text anew through ReadAsync, as no
 * list is held in memory. A change checks its arguments, then hands a small function to
 * UpdateAsync, which takes m_lock, reads the list, applies the function and writes the whole list
 * back through WriteAsync. SetCurrentProfileIdAsync takes the same lock, so a deletion in this
 * store cannot slip between its check and its write. New code that changes either key has to hold
 * m_lock from its read to its write.
 */
#include "core/profiles/ProfileStore.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/profiles/ProfileOptions.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

// One entry of the list. Pin can be present without a hash, when failures were counted for a
// profile that has no PIN of its own, so its presence alone does not mean that the profile has a
// PIN.
struct ProfileStore::Record {
    UserProfile Profile;
    std::optional<PinState> Pin;
};

// The list in memory for the length of one operation. ReadAsync guarantees at least one entry with
// the default profile at the front, which LoadAsync relies on when it calls front().
struct ProfileStore::Document {
    std::vector<Record> Profiles;  // default first, then creation order

    // The pointer goes into the vector, so adding or erasing an entry can leave it dangling; use
    // it before changing the list.
    Record* Find(const std::string& id) {
        for (auto& record : Profiles) {
            if (record.Profile.Id == id) return &record;
        }
        return nullptr;
    }
};

namespace {

using Json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// An empty text counts as blank too. The range from '\t' to '\r' covers tab, line feed, vertical
// tab, form feed and carriage return; spaces outside ASCII do not count as blank.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

void RequireId(const std::string& profileId) {
    if (profileId.empty()) throw ArgumentNullException("profileId");
}

void RequireName(const std::string& name) {
    if (IsBlank(name)) throw ArgumentException("A profile needs a name.", "name");
}

void RequireColour(const std::string& colour) {
    if (ProfileOptions::ColourIndexOf(colour) < 0) {
        throw ArgumentException("The colour is not one of the offered profile colours.", "colour");
    }
}

// An empty key means no picture.
std::optional<std::string> CheckedAvatar(const std::optional<std::string>& avatar) {
    if (!avatar || avatar->empty()) return std::nullopt;
    if (!ProfileOptions::IsAvatarKey(*avatar)) {
        throw ArgumentException("The picture is not one of the offered profile pictures.", "avatar");
    }
    return avatar;
}

// No value passes as well as 0 and 99; -1 and 100 throw.
void RequireAgeLimit(const std::optional<std::int32_t>& ageLimit) {
    if (ageLimit && (*ageLimit < 0 || *ageLimit > 99)) {
        throw ArgumentOutOfRangeException("ageLimit", "The age limit must be 0 to 99 years.");
    }
}

[[noreturn]] void ThrowUnknown(const std::string& profileId) {
    throw InvalidOperationException("There is no profile '" + profileId + "'.");
}

// Fractions of a millisecond are cut off: 1.2349 s after the epoch becomes 1234. Callers that
// return a time they also store cut it beforehand, so that both agree.
std::int64_t ToMilliseconds(system_clock::time_point time) {
    return std::chrono::duration_cast<milliseconds>(time.time_since_epoch()).count();
}

// The cast is explicit because the tick of system_clock differs between platforms.
system_clock::time_point FromMilliseconds(std::int64_t value) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(milliseconds(value)));
}

// The name stays empty, which RequireName would refuse from a caller; RenameProfileAsync can give
// the profile one later.
UserProfile MakeDefaultProfile(system_clock::time_point created) {
    UserProfile profile;
    profile.Id = std::string(DefaultProfileId);
    profile.Name = "";
    profile.Colour = std::string(PreferenceOptions[0]);
    profile.Timestamp = created;
    return profile;
}

// Absent values are written as explicit nulls, and PinFromJson treats a null like a missing key.
// Two failures without a PIN give a null hash, failed 2, a null lockedUntil and lockoutMs 0.
Json PinToJson(const PinState& pin) {
    Json json = Json::object();
    json["hash"] = pin.Hash ? Json(*pin.Hash) : Json(nullptr);
    json["failed"] = pin.FailedAttempts;
    json["lockedUntil"] = pin.LockedUntil ? Json(ToMilliseconds(*pin.LockedUntil)) : Json(nullptr);
    json["lockoutMs"] = static_cast<std::int64_t>(pin.LockoutLength.count());
    return json;
}

// Reads leniently where null is a legal value and strictly elsewhere: a hash or lockedUntil of
// another type is ignored, while a failed or lockoutMs that is not a number throws a
// Json::exception, which makes Parse leave out the whole profile.
PinState PinFromJson(const Json& json) {
    PinState pin;
    // The contains test has to come first: operator[] on a const Json has no defined result for a
    // missing key.
    if (json.contains("hash") && json["hash"].is_string()) pin.Hash = json["hash"].get<std::string>();
    pin.FailedAttempts = json.value("failed", 0);
    if (json.contains("lockedUntil") && json["lockedUntil"].is_number_integer()) {
        pin.LockedUntil = FromMilliseconds(json["lockedUntil"].get<std::int64_t>());
    }
    pin.LockoutLength = milliseconds(json.value("lockoutMs", std::int64_t{0}));
    return pin;
}

// The array keeps the order of the records, which is how creation order survives a restart. HasPin
// is not written, since ParseRecord derives it from the hash. A name that is not valid UTF-8 makes
// dump throw, and as this happens before SetAsync is called, the stored list stays as it was.
std::string Serialize(const std::vector<ProfileStore::Record>& records) {
    Json list = Json::array();
    for (const auto& record : records) {
        const auto& p = record.Profile;
        Json item = Json::object();
        item["id"] = p.Id;
        item["name"] = p.Name;
        item["colour"] = p.Colour;
        item["avatar"] = p.Avatar ? Json(*p.Avatar) : Json(nullptr);
        item["created"] = ToMilliseconds(p.Timestamp);
        item["ageLimit"] = p.AgeLimit ? Json(*p.AgeLimit) : Json(nullptr);
        item["pin"] = record.Pin ? PinToJson(*record.Pin) : Json(nullptr);
        list.push_back(std::move(item));
    }
    Json document = Json::object();
    document["version"] = 1;
    document["profiles"] = std::move(list);
    return document.dump();
}

// Throws a Json::exception when the item is not an object, has no text id, or holds a name, colour
// or creation time of the wrong type. An avatar, ageLimit or pin of the wrong type is read as
// absent instead. Colours and pictures are not compared with the offered lists here, so an entry
// whose picture is no longer offered still loads.
ProfileStore::Record ParseRecord(const Json& item) {
    ProfileStore::Record record;
    record.Profile.Id = item.at("id").get<std::string>();
    record.Profile.Name = item.value("name", std::string());
    record.Profile.Colour = item.value("colour", std::string(PreferenceOptions[0]));
    if (item.contains("avatar") && item["avatar"].is_string()) record.Profile.Avatar = item["avatar"].get<std::string>();
    record.Profile.Timestamp = FromMilliseconds(item.value("created", std::int64_t{0}));
    if (item.contains("ageLimit") && item["ageLimit"].is_number_integer()) {
        record.Profile.AgeLimit = item["ageLimit"].get<std::int32_t>();
    }
    if (item.contains("pin") && item["pin"].is_object()) record.Pin = PinFromJson(item["pin"]);
    // Follows the hash and not the presence of Pin, because a state may hold nothing but a failure
    // count.
    record.Profile.HasPin = record.Pin && record.Pin->Hash.has_value();
    return record;
}

// What could be read of a stored text.
struct ParsedDocument {
    std::vector<ProfileStore::Record> Records;
    // False when the text is no profile document at all; nothing of it could be read.
    bool Readable = true;
    // Entries that could not be read and were left out.
    std::int32_t SkippedEntries = 0;
};

// Reads the stored text entry by entry: an entry that cannot be read is left out on its own, so
// one damaged entry costs only that profile.
ParsedDocument Parse(const std::string& text) {
    ParsedDocument parsed;
    // With exceptions switched off, a syntax error gives a discarded value, which the next test
    // catches. The text "{}" is valid JSON but no profile document, whereas an object with an
    // empty profiles array is readable and simply yields no records.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("profiles") ||
        !document["profiles"].is_array()) {
        parsed.Readable = false;
        return parsed;
    }
    for (const auto& item : document["profiles"]) {
        ProfileStore::Record record;
        // Only JSON errors are caught, so a failure of another kind, such as running out of
        // memory, ends the read and is not taken for a damaged entry.
        try {
            record = ParseRecord(item);
        } catch (const Json::exception&) {
            ++parsed.SkippedEntries;
            continue;
        }
        // The public methods refuse an empty id, so such an entry could never be addressed.
        if (record.Profile.Id.empty()) {
            ++parsed.SkippedEntries;
            continue;
        }
        // Of several entries with one id the first is kept, the same one that Document::Find would
        // return.
        const bool duplicate = std::any_of(parsed.Records.begin(), parsed.Records.end(), [&](const auto& r) {
            return r.Profile.Id == record.Profile.Id;
        });
        if (!duplicate) parsed.Records.push_back(std::move(record));
    }
    return parsed;
}

}  // namespace

ProfileStore::ProfileStore(std::shared_ptr<IAppSettings> settings, std::shared_ptr<IClock> clock,
                           std::shared_ptr<LoggerFactory> loggerFactory)
    : m_settings(std::move(settings)),
      m_clock(clock ? std::move(clock) : Clock::Current()),
      m_logger((loggerFactory ? loggerFactory : LoggerFactory::Default())->CreateLogger("ProfileStore")),
      m_lock(std::make_shared<AsyncSemaphore>(1)) {
    // The test is on the member because the parameter has already been moved from.
    if (!m_settings) throw ArgumentNullException("settings");
}

// Joins two random 32-bit values, each padded to eight digits: 0x2a and 0xff give
// "0000002a000000ff". The buffer has room for the 16 digits and the terminator. Uniqueness is not
// checked here; CreateProfileAsync does that against the list.
std::string ProfileStore::NewProfileId() const {
    std::random_device random;
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%08x%08x", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return buffer;
}

// Takes no lock itself, so getters can call it freely, and UpdateAsync and
// SetCurrentProfileIdAsync can call it while they hold m_lock; waiting for the lock in here would
// block those two forever. It repairs only the returned document: the text under ProfilesKey stays
// as it is until a change writes the list.
Task<ProfileStore::Document> ProfileStore::ReadAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    auto read = m_settings->GetAsync(std::string(ProfilesKey), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    Document document;
    // A missing or empty text is a first start, not damage, so nothing is copied aside and no
    // warning is logged.
    if (text && !text->empty()) {
        ParsedDocument parsed = Parse(*text);
        // As the damaged text remains under ProfilesKey, each read repeats this copy and the
        // warning until a change stores the list without the bad entries.
        if (!parsed.Readable || parsed.SkippedEntries > 0) {
            // Keep the stored text before any write replaces it; when that fails, nothing goes on.
            auto keep = m_settings->SetAsync(std::string(PreferenceKeys::ProfilesListAsideKey), *text,
                                             cancellationToken);
            co_await SettingText::OnAnyThread(keep);
            if (!parsed.Readable) {
                m_logger.Warning("The stored profiles cannot be read; they are kept aside under {Key} and only the "
                                 "default profile is offered",
                                 PreferenceKeys::ProfilesListAsideKey);
            } else {
                m_logger.Warning("{Count} stored profiles cannot be read and are left out; the stored list is kept "
                                 "aside under {Key}",
                                 parsed.SkippedEntries, PreferenceKeys::ProfilesListAsideKey);
            }
        }
        document.Profiles = std::move(parsed.Records);
    }
    // The default profile always exists and comes first.
    const auto found = std::find_if(document.Profiles.begin(), document.Profiles.end(),
                                    [](const Record& r) { return r.Profile.Id == DefaultProfileId; });
    // The epoch stands for an unknown creation time; LoadAsync looks for exactly this value. If
    // another change stores the list first, the value is written as 0, reads back as the epoch and
    // is still recognised.
    if (found == document.Profiles.end()) {
        document.Profiles.insert(document.Profiles.begin(), Record{MakeDefaultProfile(system_clock::time_point{}), {}});
    } else if (found != document.Profiles.begin()) {
        // The record is moved out before the erase, which destroys the element and invalidates
        // found.
        Record record = std::move(*found);
        document.Profiles.erase(found);
        document.Profiles.insert(document.Profiles.begin(), std::move(record));
    }
    co_return document;
}

// Replaces the whole stored list. The caller has to hold m_lock since the read that produced the
// document, or changes stored in between would be overwritten.
Task<> ProfileStore::WriteAsync(Document document, CancellationToken cancellationToken) {
    std::string text = Serialize(document.Profiles);
    auto write = m_settings->SetAsync(std::string(ProfilesKey), std::move(text), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

// The change function gets the freshly read document, runs synchronously with the lock held, and
// returns whether there is anything to write. If it throws, as it does for an unknown id, nothing
// is written and the exception reaches the caller. It must not wait for a method that takes
// m_lock, because the semaphore admits one holder.
template <class Change>
Task<> ProfileStore::UpdateAsync(CancellationToken cancellationToken, Change change) {
    cancellationToken.ThrowIfCancellationRequested();
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    Document document = co_await ReadAsync(cancellationToken);
    const bool changed = change(document);
    if (changed) co_await WriteAsync(document, cancellationToken);
}

Task<> ProfileStore::LoadAsync(CancellationToken cancellationToken) {
    const auto now = std::chrono::time_point_cast<milliseconds>(m_clock->WallNow());
    const auto change = [now](Document& document) {
        // ReadAsync supplies a missing default profile with no creation time; store it now.
        auto& first = document.Profiles.front();
        // A stored default entry without a creation time reads as the epoch too and is completed
        // here. On later loads the time is set, the function returns false and nothing is written.
        if (first.Profile.Timestamp == system_clock::time_point{}) {
            first.Profile.Timestamp = now;
            return true;
        }
        return false;
    };
    co_await UpdateAsync(cancellationToken, change);
}

// Record::Pin is not copied into the result, so callers see whether a PIN is set but not its hash.
Task<std::vector<UserProfile>> ProfileStore::GetProfilesAsync(CancellationToken cancellationToken) {
    const Document document = co_await ReadAsync(cancellationToken);
    std::vector<UserProfile> profiles;
    profiles.reserve(document.Profiles.size());
    for (const auto& record : document.Profiles) profiles.push_back(record.Profile);
    co_return profiles;
}

// An unknown id gives false, just as an unrestricted profile does; GetProfileAsync tells the two
// apart.
Task<bool> ProfileStore::GetCatalogueOnlyAsync(std::string profileId, CancellationToken cancellationToken) {
    RequireId(profileId);
    Document document = co_await ReadAsync(cancellationToken);
    const Record* record = document.Find(profileId);
    co_return record != nullptr && UserProfile::IsRestricted(record->Profile);
}

Task<std::optional<UserProfile>> ProfileStore::GetProfileAsync(std::string profileId,
                                                               CancellationToken cancellationToken) {
    RequireId(profileId);
    Document document = co_await ReadAsync(cancellationToken);
    const Record* record = document.Find(profileId);
    if (record == nullptr) co_return std::nullopt;
    co_return record->Profile;
}

Task<UserProfile> ProfileStore::CreateProfileAsync(std::string name, std::string colour,
                                                   std::optional<std::string> avatar,
                                                   CancellationToken cancellationToken) {
    RequireName(name);
    RequireColour(colour);
    UserProfile profile;
    profile.Id = NewProfileId();
    profile.Name = std::move(name);
    profile.Colour = std::move(colour);
    profile.Avatar = CheckedAvatar(avatar);
    // Cut to the precision of the stored form, so the returned profile equals the one a later read
    // gives.
    profile.Timestamp = std::chrono::time_point_cast<milliseconds>(m_clock->WallNow());
    // The profile is captured by reference so that an id replaced after a collision also reaches
    // the log line and the returned value. The search for a free id runs under the lock, so two
    // simultaneous creations cannot settle on the same one.
    const auto change = [&profile, this](Document& document) {
        while (document.Find(profile.Id) != nullptr) profile.Id = NewProfileId();
        document.Profiles.push_back(Record{profile, {}});
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
    m_logger.Information("Created profile {ProfileId}", profile.Id);
    co_return profile;
}

Task<> ProfileStore::RenameProfileAsync(std::string profileId, std::string name, CancellationToken cancellationToken) {
    RequireId(profileId);
    RequireName(name);
    // The references point to parameters in this coroutine's frame. They stay valid because
    // UpdateAsync is awaited here; a task left running on its own would outlive them. The other
    // setters follow the same pattern.
    const auto change = [&](Document& document) {
        Record* record = document.Find(profileId);
        if (record == nullptr) ThrowUnknown(profileId);
        record->Profile.Name = name;
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
}

Task<> ProfileStore::SetProfileColourAsync(std::string profileId, std::string colour,
                                           CancellationToken cancellationToken) {
    RequireId(profileId);
    RequireColour(colour);
    const auto change = [&](Document& document) {
        Record* record = document.Find(profileId);
        if (record == nullptr) ThrowUnknown(profileId);
        record->Profile.Colour = colour;
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
}

Task<> ProfileStore::SetProfileAvatarAsync(std::string profileId, std::optional<std::string> avatar,
                                           CancellationToken cancellationToken) {
    RequireId(profileId);
    // Checked before the lock is taken, so a bad key fails without touching the settings; an empty
    // key becomes none and clears the picture.
    const auto checked = CheckedAvatar(avatar);
    const auto change = [&](Document& document) {
        Record* record = document.Find(profileId);
        if (record == nullptr) ThrowUnknown(profileId);
        record->Profile.Avatar = checked;
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
}

Task<> ProfileStore::SetProfileAgeLimitAsync(std::string profileId, std::optional<std::int32_t> ageLimit,
                                             CancellationToken cancellationToken) {
    RequireId(profileId);
    RequireAgeLimit(ageLimit);
    const auto change = [&](Document& document) {
        Record* record = document.Find(profileId);
        if (record == nullptr) ThrowUnknown(profileId);
        record->Profile.AgeLimit = ageLimit;
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
}

// An unknown id is no error here, unlike in the setters: nothing is erased, so nothing is written
// or logged. The stored active id is left alone even when it names the deleted profile, because
// GetCurrentProfileIdAsync then falls back to the default.
Task<> ProfileStore::DeleteProfileAsync(std::string profileId, CancellationToken cancellationToken) {
    RequireId(profileId);
    if (profileId == DefaultProfileId) throw InvalidOperationException("The default profile cannot be deleted.");
    bool removed = false;
    const auto change = [&](Document& document) {
        const auto before = document.Profiles.size();
        std::erase_if(document.Profiles, [&](const Record& r) { return r.Profile.Id == profileId; });
        removed = document.Profiles.size() != before;
        return removed;
    };
    co_await UpdateAsync(cancellationToken, change);
    if (removed) m_logger.Information("Deleted profile {ProfileId}", profileId);
}

// None means either an unknown profile or one without any PIN state.
Task<std::optional<PinState>> ProfileStore::GetPinStateAsync(std::string profileId,
                                                             CancellationToken cancellationToken) {
    RequireId(profileId);
    Document document = co_await ReadAsync(cancellationToken);
    const Record* record = document.Find(profileId);
    if (record == nullptr) co_return std::nullopt;
    co_return record->Pin;
}

// Replaces the whole state, so a caller that changes one field has to start from the state it
// read. The lock here covers this single write only; StartupCoordinator holds its own lock across
// its read and its save.
Task<> ProfileStore::SavePinStateAsync(std::string profileId, std::optional<PinState> state,
                                       CancellationToken cancellationToken) {
    RequireId(profileId);
    // A state without hash and without failures is the same as none.
    if (state && *state == PinState{}) state.reset();
    const auto change = [&](Document& document) {
        Record* record = document.Find(profileId);
        if (record == nullptr) ThrowUnknown(profileId);
        record->Pin = state;
        record->Profile.HasPin = state && state->Hash.has_value();
        return true;
    };
    co_await UpdateAsync(cancellationToken, change);
}

Task<std::string> ProfileStore::GetCurrentProfileIdAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    auto read = m_settings->GetAsync(std::string(CurrentProfileKey), cancellationToken);
    const auto stored = co_await SettingText::OnAnyThread(read);
    // These cases need no look at the list, which spares reading and parsing it.
    if (!stored || stored->empty() || *stored == DefaultProfileId) co_return std::string(DefaultProfileId);
    Document document = co_await ReadAsync(cancellationToken);
    // The outdated id stays stored; only the answer changes.
    if (document.Find(*stored) == nullptr) co_return std::string(DefaultProfileId);
    co_return *stored;
}

Task<> ProfileStore::SetCurrentProfileIdAsync(std::string profileId, CancellationToken cancellationToken) {
    RequireId(profileId);
    cancellationToken.ThrowIfCancellationRequested();
    // UpdateAsync does not fit, as it writes the list and this method writes the other key, so the
    // lock is taken by hand.
    co_await SettingText::OnAnyThread(m_lock->WaitAsync(cancellationToken));
    AsyncSemaphoreLease hold(m_lock);
    Document document = co_await ReadAsync(cancellationToken);
    if (document.Find(profileId) == nullptr) ThrowUnknown(profileId);
    auto write = m_settings->SetAsync(std::string(CurrentProfileKey), profileId, cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

}  // namespace Tavro::Core
