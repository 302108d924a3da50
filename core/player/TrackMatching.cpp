/*
 * Translates between the track ids of one media file and a track choice. Describe turns an id into
 * a choice keyed by the normalised language, and the Find methods turn a choice back into an id by
 * normalising both sides before comparing. Subtitles also have an off state with its own key and
 * id, which audio lacks.
 */
#include "core/player/TrackMatching.h"

#include <string>
#include <vector>

#include "core/playback/PlaybackTrack.h"
#include "core/search/FileNameFacts.h"

namespace Tavro::Core {

namespace {

std::optional<std::int32_t> FindByLanguage(const std::vector<MediaTrackEntry>& tracks,
                                           const std::optional<TrackChoice>& choice) {
    // The off key names no language, so an audio choice holding it finds nothing.
    if (!choice || !choice->IsUsable() || *choice->Key == TrackChoice::OffKey) return std::nullopt;
    const std::string wanted = FileNameFacts::NormalizeLanguage(choice->Key);
    // An empty wanted language would otherwise match a track whose own language also normalises to
    // empty.
    if (wanted.empty()) return std::nullopt;
    for (const auto& track : tracks) {
        // When several tracks share the language, the first in list order wins.
        if (track.Language && FileNameFacts::NormalizeLanguage(track.Language) == wanted) return track.Id;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> TrackMatching::FindAudio(const MediaDetails& details,
                                                     const std::optional<TrackChoice>& choice) {
    return FindByLanguage(details.AudioTracks, choice);
}

std::optional<std::int32_t> TrackMatching::FindSubtitle(const MediaDetails& details,
                                                        const std::optional<TrackChoice>& choice) {
    // Has to be tested before the language search, which answers the off key with none.
    if (choice && choice->Key && *choice->Key == TrackChoice::OffKey) return PlaybackTrack::OffId;
    return FindByLanguage(details.SubtitleTracks, choice);
}

std::optional<TrackChoice> TrackMatching::Describe(TrackKind kind, const MediaDetails& details, std::int32_t id) {
    if (kind == TrackKind::Subtitle && id == PlaybackTrack::OffId) {
        return TrackChoice{std::string(TrackChoice::OffKey), std::string("off")};
    }
    const auto& tracks = kind == TrackKind::Audio ? details.AudioTracks : details.SubtitleTracks;
    for (const auto& track : tracks) {
        if (track.Id != id) continue;
        const std::string language = FileNameFacts::NormalizeLanguage(track.Language);
        // A choice without a language could not be matched by FindByLanguage later, so none is
        // returned.
        if (language.empty()) return std::nullopt;
        // The normalised language becomes the key; the text beside it is the track's name or, if
        // that is absent or empty, its language as delivered.
        return TrackChoice{language, track.Name && !track.Name->empty() ? track.Name : track.Language};
    }
    return std::nullopt;
}

}  // namespace Tavro::Core
