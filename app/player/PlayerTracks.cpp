// Audio and subtitle tracks of the player: the pickers, the remembered choice per source and kind
// and its restore at first play, the two delays with their menu rows and dialog, and the track texts
// of the details entry.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/player/DelayAdjustment.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/ILibraryStore.h"
#include "core/library/ITrackPreferenceStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/TrackMatching.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "platform/os/Culture.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// Words for the log lines, not for the user interface. Every kind other than audio reads as
// subtitle.
const char* KindName(Core::TrackKind kind) { return kind == Core::TrackKind::Audio ? "audio" : "subtitle"; }

// Empty text counts as blank. The unsigned char matters because std::isspace is undefined for
// negative values, which plain char can yield for non-ASCII bytes.
bool IsBlank(const std::string& text) {
    for (unsigned char c : text) {
        if (!std::isspace(c)) return false;
    }
    return true;
}

// Builds a comparison key only, so that "ENG" and "eng" count as the same label; the shown text
// keeps its own spelling.
std::string Folded(const std::string& text) {
    std::string folded;
    for (unsigned char c : text) folded.push_back(static_cast<char>(std::tolower(c)));
    return folded;
}

// The delay setters start this without awaiting it, so task, logger and name are taken by value
// and live in the coroutine. A storage error ends as a warning, and the delay already applied
// stays in force.
Core::Task<> SaveDelayQuietlyAsync(Core::Task<> save, Core::Logger log, std::string what) {
    try {
        co_await save;
    } catch (const Core::StorageError& error) {
        log.Warning(error, "The {What} could not be saved", what);
    }
}

}  // namespace

// ---- pickers ----

std::string PlayerActivity::TrackLabel(const Core::PlaybackTrack& track, Core::TrackKind kind, std::size_t position) const {
    // Id -1 is the entry that turns the track off. Otherwise the engine's name wins, then the name
    // and the language from the details entry with the same id, and last a number.
    if (track.Id == -1) return UiTexts::PlayerTrackOff();
    if (!track.Name.empty()) return track.Name;
    if (TrackDetailsSnapshot) {
        const auto& entries =
            kind == Core::TrackKind::Audio ? TrackDetailsSnapshot->AudioTracks : TrackDetailsSnapshot->SubtitleTracks;
        for (const auto& entry : entries) {
            if (entry.Id != track.Id) continue;
            if (entry.Name && !entry.Name->empty()) return *entry.Name;
            if (entry.Language && !entry.Language->empty()) return *entry.Language;
        }
    }
    // Positions count from 0 and labels from 1, so the track at position 2 is shown as number 3.
    return TextFormat::Format(UiTexts::PlayerTrackNumber(), static_cast<std::int64_t>(position + 1));
}

// An empty list gives a short message instead of an empty dialog. The choice goes through
// SelectAudioTrackAndRemember, so a pick by hand is also stored for the source.
void PlayerActivity::ShowAudioTrackPicker() {
    if (!Engine) return;
    const auto tracks = Engine->AudioTracks();
    if (tracks.empty()) {
        Platform::Toast::MakeText(this, UiTexts::PlayerNothingToChoose(), Platform::Toast::LengthShort)->Show();
        return;
    }
    // The dialog holds the callback, so it captures a weak pointer: an open dialog does not keep
    // the activity alive, and a late choice does nothing.
    std::weak_ptr<PlayerActivity> weak = Self();
    ShowTrackChoiceDialog(UiTexts::PlayerAudioTrack(), tracks, Engine->CurrentAudioTrack(),
                          [weak](std::int32_t id) {
                              if (auto self = weak.lock()) self->SelectAudioTrackAndRemember(id);
                          },
                          Core::TrackKind::Audio);
}

// Same course as the audio picker, but the chosen id may be -1, which turns subtitles off and can
// be remembered like a track.
void PlayerActivity::ShowSubtitleTrackPicker() {
    if (!Engine) return;
    const auto tracks = Engine->SubtitleTracks();
    if (tracks.empty()) {
        Platform::Toast::MakeText(this, UiTexts::PlayerNothingToChoose(), Platform::Toast::LengthShort)->Show();
        return;
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    ShowTrackChoiceDialog(UiTexts::PlayerSubtitles(), tracks, Engine->CurrentSubtitleTrack(),
                          [weak](std::int32_t id) {
                              if (auto self = weak.lock()) self->SelectSubtitleTrackAndRemember(id);
                          },
                          Core::TrackKind::Subtitle);
}

void PlayerActivity::ShowTrackChoiceDialog(const std::string& title, const std::vector<Core::PlaybackTrack>& tracks,
                                           std::int32_t currentId, std::function<void(std::int32_t)> onChosen,
                                           Core::TrackKind kind) {
    std::vector<std::string> labels;
    // Stays -1 when the current id is not in the list, so no row is marked.
    int selected = -1;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        labels.push_back(TrackLabel(tracks[i], kind, i));
        if (tracks[i].Id == currentId) selected = static_cast<int>(i);
    }
    // The callback keeps its own copy of the tracks. A row index therefore maps to the list the
    // labels were built from, even if the engine's list has changed while the dialog was open.
    Dialogs::ShowSingleChoice(this, title, labels, selected, [tracks, onChosen](int index) {
        if (index >= 0 && index < static_cast<int>(tracks.size()) && onChosen) onChosen(tracks[index].Id);
    });
}

// The engine switches first and the save runs on unawaited, so playback does not wait for storage.
// Without a details snapshot the track still changes but is not remembered.
void PlayerActivity::SelectAudioTrackAndRemember(std::int32_t id) {
    if (!Engine) return;
    Engine->SelectAudioTrack(id);
    RememberTrackChoiceAsync(Core::TrackKind::Audio, id);
}

void PlayerActivity::SelectSubtitleTrackAndRemember(std::int32_t id) {
    if (!Engine) return;
    Engine->SelectSubtitleTrack(id);
    RememberTrackChoiceAsync(Core::TrackKind::Subtitle, id);
}

// ---- remembered choices ----

Core::Task<> PlayerActivity::RememberTrackChoiceAsync(Core::TrackKind kind, std::int32_t id) {
    auto self = Self();
    if (!self->TrackChoices || !self->Source || !self->TrackDetailsSnapshot) co_return;
    // A track id has meaning only within the current media, so the choice is described by a key
    // that RestoreTrackChoicesAsync can match against other streams of the source. Without a
    // description nothing is saved.
    const auto choice = Core::TrackMatching::Describe(kind, *self->TrackDetailsSnapshot, id);
    if (!choice) co_return;
    // Copied before the await, so the save and its log line name the same source whatever happens
    // to the field meanwhile.
    const std::string sourceId = self->Source->Id();
    try {
        auto save = self->TrackChoices->SavePreferredTrackAsync(sourceId, kind, choice->Key);
        co_await save;
        self->Log.Information("Remembered the {Kind} track {Choice} for {Source}", KindName(kind),
                              choice->Label.value_or(choice->Key.value_or("")), sourceId);
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The {Kind} track choice could not be remembered", KindName(kind));
    }
}

// Applies the audio choice first, then the subtitles. Each has its own try block, so a failed read
// of one does not stop the other. The details are taken by value because the matching happens
// after awaits, when a caller's object might be gone.
Core::Task<> PlayerActivity::RestoreTrackChoicesAsync(Core::MediaDetails details) {
    auto self = Self();
    if (!self->TrackChoices || !self->Engine || !self->Source) co_return;
    const std::string sourceId = self->Source->Id();
    Core::TrackChoice fallback;
    if (self->Settings) {
        const Core::TrackChoiceSetting setting(self->Settings);
        auto load = setting.LoadDefaultChoiceAsync();
        fallback = co_await load;
    }
    // A remembered, non-empty key beats the default from the settings and fills both members of
    // the choice. With neither settings nor memory, the default-constructed choice goes to the
    // matching.
    auto preferenceOf = [&fallback](const std::optional<std::string>& remembered) {
        if (remembered && !remembered->empty()) return Core::TrackChoice{remembered, remembered};
        return fallback;
    };
    try {
        auto read = self->TrackChoices->GetPreferredTrackAsync(sourceId, Core::TrackKind::Audio);
        const auto remembered = co_await read;
        // The engine may have been let go during the read, so the check at the top no longer
        // counts.
        if (!self->Engine) co_return;
        const auto preference = preferenceOf(remembered);
        const auto id = Core::TrackMatching::FindAudio(details, preference);
        // No match leaves the engine's own pick alone, and a track that is already current is not
        // selected again.
        if (id && *id != self->Engine->CurrentAudioTrack()) {
            const bool selected = self->Engine->SelectAudioTrack(*id);
            self->Log.Information("Audio track {Id} for {Preference}: {Outcome}", static_cast<std::int64_t>(*id),
                                  preference.Key.value_or(""), selected ? "selected" : "not selected");
        }
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The audio track choice of {Source} could not be read", sourceId);
    }
    // A subtitle attached at the start takes precedence: neither the remembered choice nor the
    // wanted language is applied over it.
    if (self->StartSubtitleAttached) co_return;
    try {
        auto read = self->TrackChoices->GetPreferredTrackAsync(sourceId, Core::TrackKind::Subtitle);
        const auto remembered = co_await read;
        if (!self->Engine) co_return;
        const auto preference = preferenceOf(remembered);
        // IsUsable is asked before the key is dereferenced. The off key is left out because it
        // names no language.
        if (preference.IsUsable() && *preference.Key != Core::TrackChoice::OffKey) {
            // Set before the matching, so the wish is kept even when none of the present subtitle
            // tracks fits it.
            self->WantedSubtitleLanguage = preference.Key;
        }
        const auto id = Core::TrackMatching::FindSubtitle(details, preference);
        // Id -1 is a valid result here and switches subtitles off, unlike an empty result, which
        // changes nothing.
        if (id && *id != self->Engine->CurrentSubtitleTrack()) {
            const bool selected = self->Engine->SelectSubtitleTrack(*id);
            self->Log.Information("Subtitles {State} {Id} for {Preference}: {Outcome}", *id == -1 ? "off" : "track",
                                  static_cast<std::int64_t>(*id), preference.Key.value_or(""),
                                  selected ? "selected" : "not selected");
        }
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The subtitle track choice of {Source} could not be read", sourceId);
    }
}

// ---- delays ----

DelayAdjustment PlayerActivity::CreateSubtitleDelayAdjustment() {
    // The adjustment is copied into the dialog's callback and can outlive this call, so its
    // functions hold the activity weakly. Once it is gone, Current answers zero and Apply does
    // nothing.
    std::weak_ptr<PlayerActivity> weak = Self();
    DelayAdjustment adjustment;
    adjustment.Step = SubtitleDelayStep;
    adjustment.Current = [weak] {
        auto self = weak.lock();
        return self ? self->GetSubtitleDelay() : milliseconds{0};
    };
    adjustment.Apply = [weak](milliseconds delay) {
        if (auto self = weak.lock()) self->ApplySubtitleDelay(delay);
    };
    // The formatter takes microseconds; the conversion from milliseconds is implicit and exact, so
    // 500 ms arrives as 500000.
    adjustment.Format = [](milliseconds delay) { return FormatSubtitleDelay(delay); };
    adjustment.MenuText = UiTexts::PlayerSubtitleDelay();
    adjustment.MenuValueFormat = UiTexts::PlayerSubtitleDelayValue().Text();
    adjustment.DialogTitle = UiTexts::PlayerSubtitleDelayTitle();
    adjustment.DecreaseText = UiTexts::PlayerSubtitleDelayDecrease();
    adjustment.ResetText = UiTexts::PlayerSubtitleDelayReset();
    adjustment.IncreaseText = UiTexts::PlayerSubtitleDelayIncrease();
    return adjustment;
}

// Fills the same structure with the audio step, accessors and texts. DescribeDelayAdjustment and
// ShowDelayDialog work only through these members, so neither has to know which delay it handles;
// a new kind of delay needs all of them set.
DelayAdjustment PlayerActivity::CreateAudioDelayAdjustment() {
    std::weak_ptr<PlayerActivity> weak = Self();
    DelayAdjustment adjustment;
    adjustment.Step = AudioDelayStep;
    adjustment.Current = [weak] {
        auto self = weak.lock();
        return self ? self->GetAudioDelay() : milliseconds{0};
    };
    adjustment.Apply = [weak](milliseconds delay) {
        if (auto self = weak.lock()) self->ApplyAudioDelay(delay);
    };
    adjustment.Format = [](milliseconds delay) { return FormatAudioDelay(delay); };
    adjustment.MenuText = UiTexts::PlayerAudioDelay();
    adjustment.MenuValueFormat = UiTexts::PlayerAudioDelayValue().Text();
    adjustment.DialogTitle = UiTexts::PlayerAudioDelayTitle();
    adjustment.DecreaseText = UiTexts::PlayerAudioDelayDecrease();
    adjustment.ResetText = UiTexts::PlayerAudioDelayReset();
    adjustment.IncreaseText = UiTexts::PlayerAudioDelayIncrease();
    return adjustment;
}

// Reads the delay through Current at each call, so a row built after a change shows the new value.
// A zero delay shows the plain menu text without a value.
std::string PlayerActivity::DescribeDelayAdjustment(const DelayAdjustment& adjustment) {
    const auto value = adjustment.Current ? adjustment.Current() : milliseconds{0};
    if (value == milliseconds{0}) return adjustment.MenuText;
    return TextFormat::Fill(adjustment.MenuValueFormat, {TextFormat::Argument(adjustment.Format(value))});
}

// The sign comes from the texts and the number from the magnitude, so the culture only shapes the
// digits. -1500 ms becomes -1.5, shown as the minus sign and 1.5 with one decimal; 2000 ms shows
// as 2 with none. Zero takes the plus sign.
std::string PlayerActivity::FormatSubtitleDelay(std::chrono::microseconds delay) {
    const double seconds = static_cast<double>(delay.count()) / 1e6;
    const std::string sign = seconds < 0 ? UiTexts::PlayerMinusSign() : UiTexts::PlayerPlusSign();
    const double magnitude = std::fabs(seconds);
    const bool whole = magnitude == std::floor(magnitude);
    const auto number = Platform::Culture::FormatNumber(magnitude, whole ? 0 : 1, Platform::Culture::Current());
    return TextFormat::Format(UiTexts::PlayerSecondsFormat(), sign + number);
}

std::string PlayerActivity::FormatAudioDelay(std::chrono::microseconds delay) {
    // Halves to even: 2.5 ms reads as 2, 3.5 ms as 4.
    const double exact = static_cast<double>(delay.count()) / 1000.0;
    double rounded = std::round(exact);
    // std::round sends halves away from zero, so exact halves are redone by rounding half the
    // value and doubling it. For -2.5 that is 2 × round(-1.25) = -2, where std::round alone gives
    // -3.
    if (std::fabs(exact - std::trunc(exact)) == 0.5) rounded = 2.0 * std::round(exact / 2.0);
    const auto ms = static_cast<std::int64_t>(rounded);
    // The sign is taken after rounding: -0.4 ms has become 0 by now and reads as plus 0, not as
    // minus 0.
    const std::string sign = ms < 0 ? UiTexts::PlayerMinusSign() : UiTexts::PlayerPlusSign();
    return TextFormat::Format(UiTexts::PlayerMillisecondsFormat(), sign + std::to_string(ms < 0 ? -ms : ms));
}

// Offers the rows decrease, reset and increase. The order of the three texts must match the index
// handling in the callback.
void PlayerActivity::ShowDelayDialog(const DelayAdjustment& adjustment) {
    if (!Engine) return;
    std::weak_ptr<PlayerActivity> weak = Self();
    Dialogs::ShowTextList(this, adjustment.DialogTitle,
                          {adjustment.DecreaseText, adjustment.ResetText, adjustment.IncreaseText},
                          [weak, adjustment](int index) {
                              auto self = weak.lock();
                              if (!self || self->IsDestroyed() || index < 0 || index > 2) return;
                              // Read when a row is tapped, not when the dialog opens, so the step
                              // starts from the delay then in force. At 100 ms with a step of 50,
                              // row 0 applies 50, row 1 applies 0 and row 2 applies 150.
                              const auto current = adjustment.Current();
                              const auto value = index == 1   ? milliseconds{0}
                                                 : index == 0 ? current - adjustment.Step
                                                              : current + adjustment.Step;
                              adjustment.Apply(value);
                              // Comes after Apply, so menu texts built now already read the new
                              // delay. Tapping through the menu again allows several steps in a
                              // row.
                              self->ShowOptionsMenu();
                          });
}

// The field is set even without an engine, so GetSubtitleDelay and the engine do not depend on the
// save. Storing needs a library, a source and a stream key, since the delay is kept per stream,
// not per source like the track choice.
void PlayerActivity::ApplySubtitleDelay(milliseconds delay) {
    CurrentSubtitleDelay = delay;
    if (Engine) Engine->SetSubtitleDelay(delay);
    if (Library && Source && !StreamKey.empty()) {
        SaveDelayQuietlyAsync(Library->SaveSubtitleDelayAsync(Source->Id(), StreamKey, delay), Log, "subtitle delay");
    }
}

// Follows the same order as the subtitle delay: field, engine, then the unawaited save under the
// source id and stream key.
void PlayerActivity::ApplyAudioDelay(milliseconds delay) {
    CurrentAudioDelay = delay;
    if (Engine) Engine->SetAudioDelay(delay);
    if (Library && Source && !StreamKey.empty()) {
        SaveDelayQuietlyAsync(Library->SaveAudioDelayAsync(Source->Id(), StreamKey, delay), Log, "audio delay");
    }
}

// ---- texts ----

std::string PlayerActivity::FormatTrackSummary(std::size_t count, const std::vector<std::optional<std::string>>& labels) {
    // The count is passed apart from the labels because tracks without a usable label still count.
    // Four tracks labelled en, EN, blank and de give 4, followed by en and de between the opening
    // and closing texts.
    std::vector<std::string> kept;
    std::vector<std::string> seen;
    for (const auto& label : labels) {
        if (!label || label->empty() || IsBlank(*label)) continue;
        const auto folded = Folded(*label);
        // Compares the folded forms but keeps the label as written, so the first spelling and the
        // original order survive. A linear search will do for a handful of tracks.
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
        seen.push_back(folded);
        kept.push_back(*label);
    }
    std::string text = std::to_string(count);
    // Without any usable label the bare number is returned, with no empty brackets after it.
    if (kept.empty()) return text;
    text += UiTexts::PlayerSummaryOpen();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) text += UiTexts::PlayerSummarySeparator();
        text += kept[i];
    }
    return text + UiTexts::PlayerSummaryClose();
}

// Builds one line per kind that has tracks and joins them. With no tracks of either kind the
// result is empty rather than a blank string, so a caller can tell that there is nothing to show.
std::optional<std::string> PlayerActivity::FormatTrackLanguages(const Core::MediaDetails& details) {
    auto languages = [](const std::vector<Core::MediaTrackEntry>& entries) {
        std::vector<std::optional<std::string>> labels;
        // A missing language is passed on as an empty optional; FormatTrackSummary drops it from
        // the list, while the size handed over beside it still counts that track.
        for (const auto& entry : entries) labels.push_back(entry.Language);
        return labels;
    };
    std::vector<std::string> lines;
    if (!details.AudioTracks.empty()) {
        lines.push_back(TextFormat::Format(UiTexts::PlayerAudioTracksLine(),
                                           FormatTrackSummary(details.AudioTracks.size(), languages(details.AudioTracks))));
    }
    if (!details.SubtitleTracks.empty()) {
        lines.push_back(TextFormat::Format(
            UiTexts::PlayerSubtitleTracksLine(),
            FormatTrackSummary(details.SubtitleTracks.size(), languages(details.SubtitleTracks))));
    }
    if (lines.empty()) return std::nullopt;
    std::string text = lines[0];
    // Starts at 1 because the first line is already in the text, so the separator appears only
    // between two lines and not when one kind stands alone.
    for (std::size_t i = 1; i < lines.size(); ++i) text += " · " + lines[i];
    return text;
}

// The warning sign is put in front here, outside the text resource, so that resource needs only
// the place for the format's label.
std::string PlayerActivity::FormatPictureWarningLine(const std::string& label) {
    return "⚠ " + TextFormat::Format(UiTexts::PlayerUnsupportedFormat(), label);
}

}  // namespace Tavro::App
