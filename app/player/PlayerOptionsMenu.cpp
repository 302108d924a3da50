// The player's options menu, its pickers (speed, picture, chapters, audio pass-through), the
// episode and season searches, the details entry and the Back key.
#include <map>

#include "app/browse/MainBrowseActivity.h"
#include "app/catalogue/TitleMenus.h"
#include "app/player/DelayAdjustment.h"
#include "app/player/PlayerActivity.h"
#include "app/player/PlayerDialogKeyListener.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/Dialogs.h"
#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/ILibraryStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackRates.h"
#include "core/player/PlaybackTime.h"
#include "core/player/ScaleModes.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/TitleQueries.h"
#include "platform/content/Resources.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/Adapter.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/ListView.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// Row order of the picture picker. The same table makes the labels and turns the chosen row back
// into a mode, so reordering it is enough to reorder the picker. CycleScaleMode doesn't use it;
// its order comes from Core::ScaleModes::Next.
constexpr Core::VideoScaleMode ScaleModeOrder[] = {Core::VideoScaleMode::Default, Core::VideoScaleMode::Fill,
                                                   Core::VideoScaleMode::Wide, Core::VideoScaleMode::Standard,
                                                   Core::VideoScaleMode::Original};
// Row order of the pass-through picker, used in both directions in the same way: row 1 shows Auto,
// and choosing row 1 gives Auto.
constexpr Core::AudioPassthroughMode PassthroughOrder[] = {
    Core::AudioPassthroughMode::Off, Core::AudioPassthroughMode::Auto, Core::AudioPassthroughMode::Always};

void ShortToast(Platform::Context* context, const std::string& text) {
    Platform::Toast::MakeText(context, text, Platform::Toast::LengthShort)->Show();
}

// The background save of a per-stream value: a storage failure is logged and dropped.
Core::Task<> SaveQuietlyAsync(Core::Task<> save, Core::Logger log, std::string what) {
    // ApplyScaleMode starts this without awaiting it. The task, the logger and the label are
    // therefore taken by value: they live in the coroutine frame and don't depend on the caller
    // still being there. Exceptions other than StorageError are not handled here.
    try {
        co_await save;
    } catch (const Core::StorageError& error) {
        log.Warning(error, "The {What} could not be saved", what);
    }
}

// The catalogue-only switch; a switch that cannot be read counts as set (a restricted profile
// stays restricted).
bool CatalogueOnly(const Core::Logger& log) {
    try {
        return CatalogueGate::IsSet(MainApplication::Services());
    } catch (const std::exception& error) {
        log.Warning(error, "The catalogue-only switch could not be read");
        // With true, ShowOptionsMenu leaves out the entry for choosing another source.
        return true;
    }
}

}  // namespace

// ---- the dialog's keys ----

PlayerDialogKeyListener::PlayerDialogKeyListener(const std::shared_ptr<Platform::AlertDialog>& dialog,
                                                 StepActions stepActions)
    : m_dialog(dialog), m_stepActions(std::make_shared<const StepActions>(std::move(stepActions))) {}

// Left and Right change the delay of the selected row in place, without closing the menu. That
// happens only on key down and only if the row has a step action; Left passes -1 and Right +1, and
// the key counts as handled. Everything else, including the key up of the same press, goes on to
// the guard.
bool PlayerDialogKeyListener::OnKey(Platform::DialogInterface& dialog, int keyCode, const Platform::KeyEvent* event) const {
    using Platform::KeyEvent;
    if (event && event->GetAction() == KeyEvent::ActionDown &&
        (keyCode == KeyEvent::KeycodeDpadLeft || keyCode == KeyEvent::KeycodeDpadRight)) {
        // The dialog stores this listener, so the listener holds the dialog only weakly; a strong
        // reference would make the two keep each other alive.
        auto shown = m_dialog.lock();
        auto list = shown ? shown->GetListView() : nullptr;
        if (list) {
            // Actions are keyed by list position. A row without one, or a position of -1 when
            // nothing is selected, isn't found and the key falls through to the guard.
            const auto found = m_stepActions->find(list->GetSelectedItemPosition());
            if (found != m_stepActions->end() && found->second) {
                found->second(keyCode == KeyEvent::KeycodeDpadLeft ? -1 : +1);
                return true;
            }
        }
    }
    return m_guard.OnKey(dialog, keyCode, event);
}

// Wraps a copy of the listener in a shared pointer that the returned function owns, so it may be
// called on a temporary, as ShowOptionsMenu does. Copies of the function share that one object,
// and with it the state of the guard.
Platform::DialogInterface::OnKeyListener PlayerDialogKeyListener::AsListener() const {
    auto self = std::make_shared<PlayerDialogKeyListener>(*this);
    return [self](Platform::DialogInterface& dialog, int keyCode, const Platform::KeyEvent* event) {
        return self->OnKey(dialog, keyCode, event);
    };
}

// ---- the menu ----

void PlayerActivity::ShowOptionsMenu() {
    // The menu is built from scratch on each opening. Labels and actions are collected as pairs in
    // display order and split just before the dialog is made, so a row's position is also the
    // index of its action. Entries that don't apply to the current stream are left out, which
    // means that row numbers differ from one opening to the next.
    if (!Engine) return;
    std::weak_ptr<PlayerActivity> weak = Self();
    // Wraps an action for storage in the dialog. It keeps only a weak reference, so an open menu
    // doesn't keep the activity alive, and an action that arrives after the activity was destroyed
    // does nothing.
    auto call = [weak](auto action) {
        return [weak, action] {
            if (auto self = weak.lock(); self && !self->IsDestroyed()) action(*self);
        };
    };
    std::vector<std::pair<std::string, std::function<void()>>> entries;
    // The delay entries by row number, kept aside because they are also stepped with Left and
    // Right.
    std::map<int, DelayAdjustment> delayRows;
    auto add = [&entries](std::string label, std::function<void()> action) {
        entries.emplace_back(std::move(label), std::move(action));
    };

    const auto audioTracks = Engine->AudioTracks();
    const auto subtitleTracks = Engine->SubtitleTracks();
    const auto chapters = Engine->Chapters();
    add(UiTexts::PlayerRestart(), call([](PlayerActivity& s) { s.RestartFromBeginning(); }));
    // A single audio track leaves nothing to choose, so the entry needs two; the same goes for
    // chapters below. For subtitles one track is enough.
    if (audioTracks.size() > 1) add(UiTexts::PlayerAudioTrack(), call([](PlayerActivity& s) { s.ShowAudioTrackPicker(); }));
    if (!subtitleTracks.empty()) {
        add(UiTexts::PlayerSubtitles(), call([](PlayerActivity& s) { s.ShowSubtitleTrackPicker(); }));
    }
    if (chapters.size() > 1) add(UiTexts::PlayerChapters(), call([](PlayerActivity& s) { s.ShowChapterPicker(); }));
    add(TextFormat::Format(UiTexts::PlayerPassthroughFormat(), CurrentAudioPassthroughText()),
        call([](PlayerActivity& s) { s.ShowAudioPassthroughPicker(); }));
    // With the speed locked, the entry stays in the menu under another label and explains itself
    // in a toast instead of opening the picker.
    if (!SpeedLock) {
        add(TextFormat::Format(UiTexts::PlayerSpeedFormat(), Core::PlaybackRates::Label(GetPlaybackRate())),
            call([](PlayerActivity& s) { s.ShowRatePicker(); }));
    } else {
        add(UiTexts::PlayerSpeedUnavailable(), call([](PlayerActivity& s) {
                Platform::Toast::MakeText(&s, UiTexts::PlayerSpeedLocked(), Platform::Toast::LengthLong)->Show();
            }));
    }
    if (EpisodeNumbers && EpisodeNumbers->IsEpisode()) {
        // A choice made in this player wins over the default. With no override and a default of
        // true, the entry reads "on"; choosing it stores false as the override and leaves the
        // default as it was.
        const bool effective = AutoNextOverride.value_or(AutoNextDefault);
        add(TextFormat::Format(UiTexts::PlayerAutoNextFormat(), effective ? UiTexts::PlayerOn() : UiTexts::PlayerOff()),
            call([effective](PlayerActivity& s) {
                s.AutoNextOverride = !effective;
                // Choosing an entry ends the dialog, so the menu is opened again; being rebuilt,
                // it shows the new state.
                s.ShowOptionsMenu();
            }));
    }
    add(HasWantedSubtitleTrack() ? UiTexts::PlayerSubtitleSearchOther() : UiTexts::PlayerSubtitleSearch(),
        call([](PlayerActivity& s) { s.StartSubtitleSearchAsync(); }));
    if (!subtitleTracks.empty()) {
        auto adjustment = CreateSubtitleDelayAdjustment();
        // The size before the add is the row the entry is about to get, so this line must stay
        // ahead of it. For a film with one audio track, one subtitle track and no chapters, the
        // rows are restart, subtitles, pass-through, speed and subtitle search (0 to 4), so the
        // subtitle delay gets row 5 and the audio delay row 6.
        delayRows.emplace(static_cast<int>(entries.size()), adjustment);
        add(DescribeDelayAdjustment(adjustment), call([adjustment](PlayerActivity& s) { s.ShowDelayDialog(adjustment); }));
    }
    {
        // Unlike the subtitle delay, this row doesn't depend on the track lists and is present in
        // every menu.
        auto adjustment = CreateAudioDelayAdjustment();
        delayRows.emplace(static_cast<int>(entries.size()), adjustment);
        add(DescribeDelayAdjustment(adjustment), call([adjustment](PlayerActivity& s) { s.ShowDelayDialog(adjustment); }));
    }
    add(TextFormat::Format(UiTexts::PlayerScaleFormat(), ScaleModeText(CurrentScaleMode)),
        call([](PlayerActivity& s) { s.ShowScaleModePicker(); }));
    add(SleepTimerMenuText(), call([](PlayerActivity& s) { s.ShowSleepTimerPicker(); }));
    // The switch is read only if a query can be made from the title and the episode numbers.
    if (Core::TitleStreamQuery::Create(TitleDetails, EpisodeNumbers) && !CatalogueOnly(Log)) {
        add(UiTexts::PlayerOtherSource(), call([](PlayerActivity& s) { s.ChooseSourceAsync(); }));
    }
    // Both numbers must be present and above zero, so season 0 or an unknown episode gets none of
    // these searches. The check also makes it valid to dereference the season further down.
    if (EpisodeNumbers && EpisodeNumbers->Season.value_or(0) > 0 && EpisodeNumbers->Episode.value_or(0) > 0) {
        const auto& numbers = *EpisodeNumbers;
        if (!Core::EpisodeNavigation::IsLastEpisode(numbers, TitleDetails)) {
            add(UiTexts::PlayerNextEpisodeSearch(), call([](PlayerActivity& s) { s.SearchEpisodeSources(+1); }));
        }
        if (Core::EpisodeNavigation::HasPreviousEpisode(numbers)) {
            add(UiTexts::PlayerPreviousEpisodeSearch(), call([](PlayerActivity& s) { s.SearchEpisodeSources(-1); }));
        }
        if (!Core::EpisodeNavigation::IsLastSeason(numbers, TitleDetails)) {
            add(UiTexts::PlayerNextSeasonSearch(), call([](PlayerActivity& s) { s.SearchNextSeasonSources(); }));
        }
        // There is a previous season only from season 2 on; season 1 gets no entry.
        if (*numbers.Season > 1) {
            add(UiTexts::PlayerPreviousSeasonSearch(), call([](PlayerActivity& s) { s.SearchPreviousSeasonSources(); }));
        }
    }
    add(UiTexts::PlayerPlaybackInfo(), call([](PlayerActivity& s) { s.ShowPlaybackInfo(); }));
    add(UiTexts::PlayerDetails(), call([](PlayerActivity& s) { s.ShowItemMenu(); }));

    std::vector<std::string> labels;
    std::vector<std::function<void()>> actions;
    for (auto& [label, action] : entries) {
        labels.push_back(label);
        // The actions are moved out, so the entries must not be used after this loop.
        actions.push_back(std::move(action));
    }
    auto adapter = std::make_shared<Platform::ArrayAdapter>(this, labels);
    auto dialog = Platform::AlertDialog::Builder(*this, Platform::Resources::ThemeMaterialDialogAlert)
                      .SetTitle(UiTexts::PlayerOptionsTitle())
                      .SetAdapter(adapter,
                                  [actions](Platform::DialogInterface&, int which) {
                                      // The list of actions is captured by value, because the
                                      // choice is made after this method has returned.
                                      if (which >= 0 && which < static_cast<int>(actions.size())) actions[which]();
                                  })
                      .Create();
    PlayerDialogKeyListener::StepActions steps;
    std::weak_ptr<Platform::ArrayAdapter> weakAdapter = adapter;
    for (const auto& [row, adjustment] : delayRows) {
        // Ties each delay row to its step. The activity and the adapter are held weakly, so the
        // key listener keeps neither alive; if one of them is gone, the key has no effect.
        steps.emplace(row, [weak, weakAdapter, adjustment, row](int direction) {
            auto self = weak.lock();
            auto rows = weakAdapter.lock();
            if (self && rows && !self->IsDestroyed()) self->StepDelayInMenu(adjustment, direction, *rows, row);
        });
    }
    // The listener needs the finished dialog to read its selected row, so it can only be set after
    // Create. It is set before Show so that it is in place for the first key.
    dialog->SetOnKeyListener(PlayerDialogKeyListener(dialog, std::move(steps)).AsListener());
    dialog->Show();
    // Replaced on each opening, so after the auto-next entry was used it refers to the rebuilt
    // menu.
    m_optionsDialog = dialog;
}

// Moves the delay by one step and refreshes its row while the menu stays open. The new value is
// applied first, so it takes effect even if the row is out of range and no label can be updated.
// The label is then described from the adjustment, as when the menu was built.
void PlayerActivity::StepDelayInMenu(const DelayAdjustment& adjustment, int direction, Platform::ArrayAdapter& adapter,
                                     int row) {
    const auto value = direction > 0 ? adjustment.Current() + adjustment.Step : adjustment.Current() - adjustment.Step;
    adjustment.Apply(value);
    if (row < 0 || row >= adapter.GetCount()) return;
    const std::string old = adapter.GetItemText(row);
    // The row is replaced by a removal and an insertion. With notifications off in between, the
    // list sees a single change and never a menu that is one row short.
    adapter.SetNotifyOnChange(false);
    // Removes by text and not by position, so it depends on this label being unique in the menu.
    adapter.Remove(old);
    adapter.Insert(DescribeDelayAdjustment(adjustment), row);
    adapter.SetNotifyOnChange(true);
    adapter.NotifyDataSetChanged();
}

void PlayerActivity::RestartFromBeginning() {
    if (!Engine) return;
    Engine->SeekTo(milliseconds{0});
    // A paused video starts playing too, so a restart never leaves the player standing at the
    // beginning. The seek comes first so that playback resumes from zero.
    if (Engine->State() != Core::PlaybackEngineState::Playing) Engine->Play();
}

// ---- speed ----

void PlayerActivity::ShowRatePicker() {
    if (!Engine) return;
    const auto& values = Core::PlaybackRates::Values();
    std::vector<std::string> labels;
    int selected = -1;
    const double current = GetPlaybackRate();
    for (std::size_t i = 0; i < values.size(); ++i) {
        labels.push_back(Core::PlaybackRates::Label(values[i]));
        // An exact comparison: a current rate that is not one of the listed values leaves the
        // selection at -1, and no row is marked.
        if (values[i] == current) selected = static_cast<int>(i);
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    Dialogs::ShowSingleChoice(this, UiTexts::PlayerRatePickerTitle(), labels, selected, [weak](int index) {
        auto self = weak.lock();
        const auto& rates = Core::PlaybackRates::Values();
        // The engine is checked again here, since it may have been released while the dialog was
        // open.
        if (!self || !self->Engine || index < 0 || index >= static_cast<int>(rates.size())) return;
        self->Engine->SetRate(static_cast<float>(rates[index]));
        self->ShowTitleOverlay();
        self->UpdateTimeLabels(self->Engine->Position(), self->Engine->State());
    });
}

// ---- picture ----

std::string PlayerActivity::ScaleModeText(Core::VideoScaleMode mode) {
    switch (mode) {
        case Core::VideoScaleMode::Fill: return UiTexts::PlayerScaleFill();
        case Core::VideoScaleMode::Wide: return UiTexts::PlayerScaleWide();
        case Core::VideoScaleMode::Standard: return UiTexts::PlayerScaleStandard();
        case Core::VideoScaleMode::Original: return UiTexts::PlayerScaleOriginal();
        // Covers Default and also any mode that has no case of its own.
        default: return UiTexts::PlayerScaleDefault();
    }
}

void PlayerActivity::ShowScaleModePicker() {
    if (!Engine) return;
    std::vector<std::string> labels;
    int selected = -1;
    for (std::size_t i = 0; i < std::size(ScaleModeOrder); ++i) {
        labels.push_back(ScaleModeText(ScaleModeOrder[i]));
        // Marks the current mode; row 2 is marked, for example, while the mode is Wide.
        if (ScaleModeOrder[i] == CurrentScaleMode) selected = static_cast<int>(i);
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    Dialogs::ShowSingleChoice(this, UiTexts::PlayerScalePickerTitle(), labels, selected, [weak](int index) {
        auto self = weak.lock();
        if (!self || index < 0 || index >= static_cast<int>(std::size(ScaleModeOrder))) return;
        self->ApplyScaleMode(ScaleModeOrder[index]);
    });
}

// Common path of the picker and of CycleScaleMode, so both save the choice. The mode is remembered
// even without an engine. It is saved per stream, under the source's id and the stream key; if the
// library, the source or the key is missing, it lasts only as long as this activity.
void PlayerActivity::ApplyScaleMode(Core::VideoScaleMode mode) {
    CurrentScaleMode = mode;
    if (Engine) Engine->SetScaleMode(mode);
    if (Library && Source && !StreamKey.empty()) {
        SaveQuietlyAsync(Library->SaveScaleModeAsync(Source->Id(), StreamKey, mode), Log, "picture mode");
    }
}

void PlayerActivity::CycleScaleMode() {
    if (!Engine) return;
    // Steps from the remembered mode, not from one read back from the engine, so repeated calls go
    // on through the cycle. The toast uses the same format as the menu row.
    const auto next = Core::ScaleModes::Next(CurrentScaleMode);
    ApplyScaleMode(next);
    ShortToast(this, TextFormat::Format(UiTexts::PlayerScaleFormat(), ScaleModeText(next)));
}

// ---- chapters ----

void PlayerActivity::ShowChapterPicker() {
    if (!Engine) return;
    const auto chapters = Engine->Chapters();
    // The chapters are read again here, so the list may be empty even though the menu offered the
    // entry.
    if (chapters.empty()) {
        ShortToast(this, UiTexts::PlayerNothingToChoose());
        return;
    }
    const auto current = Engine->CurrentChapter();
    std::vector<std::string> labels;
    int selected = -1;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        labels.push_back(
            TextFormat::Format(UiTexts::PlayerChapterFormat(), Core::PlaybackTime::Format(chapters[i].Start), chapters[i].Name));
        // The engine identifies a chapter by its Index, which need not equal the position in the
        // list. That is why the current chapter is compared by Index and the callback passes Index
        // on, not the chosen row.
        if (chapters[i].Index == current) selected = static_cast<int>(i);
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    // Captures the chapter list itself, so a chosen row refers to the chapters that were shown
    // even if the engine's list has changed since.
    Dialogs::ShowSingleChoice(this, UiTexts::PlayerChapterPickerTitle(), labels, selected, [weak, chapters](int index) {
        auto self = weak.lock();
        if (!self || !self->Engine || index < 0 || index >= static_cast<int>(chapters.size())) return;
        self->Engine->SetChapter(chapters[index].Index);
    });
}

// ---- audio pass-through ----

std::string PlayerActivity::AudioPassthroughText(Core::AudioPassthroughMode mode) {
    switch (mode) {
        case Core::AudioPassthroughMode::Auto: return UiTexts::PlayerPassthroughAuto();
        case Core::AudioPassthroughMode::Always: return UiTexts::PlayerPassthroughAlways();
        default: return UiTexts::PlayerPassthroughOff();
    }
}

Core::AudioPassthroughMode PlayerActivity::CurrentAudioPassthroughMode() const {
    // A mode picked in this player takes precedence; until then the resolved mode applies. The
    // menu label and the picker's marked row both come from here.
    return PassthroughChoice.value_or(ResolvedPassthroughMode);
}

std::string PlayerActivity::CurrentAudioPassthroughText() const { return AudioPassthroughText(CurrentAudioPassthroughMode()); }

void PlayerActivity::ShowAudioPassthroughPicker() {
    std::vector<std::string> labels;
    int selected = -1;
    const auto current = CurrentAudioPassthroughMode();
    for (std::size_t i = 0; i < std::size(PassthroughOrder); ++i) {
        labels.push_back(AudioPassthroughText(PassthroughOrder[i]));
        if (PassthroughOrder[i] == current) selected = static_cast<int>(i);
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    Dialogs::ShowSingleChoice(this, UiTexts::PlayerPassthroughPickerTitle(), labels, selected, [weak](int index) {
        auto self = weak.lock();
        if (!self || index < 0 || index >= static_cast<int>(std::size(PassthroughOrder))) return;
        const auto mode = PassthroughOrder[index];
        // Choosing the mode already in effect ends here, which avoids a needless reload of the
        // playback.
        if (mode == self->CurrentAudioPassthroughMode()) return;
        // Stored before the reload starts, because the reload isn't given the mode. From here on
        // CurrentAudioPassthroughMode returns the new one.
        self->PassthroughChoice = mode;
        self->ApplyAudioPassthroughAsync(mode);
    });
}

Core::Task<> PlayerActivity::ApplyAudioPassthroughAsync(Core::AudioPassthroughMode mode) {
    // The strong reference lives in the coroutine frame and keeps the activity alive until the
    // reload has ended. Without an engine there is nothing to reload, and the choice simply stays
    // stored.
    auto self = Self();
    if (!self->Engine) co_return;
    ShortToast(self.get(), TextFormat::Format(UiTexts::PlayerPassthroughChanged(), AudioPassthroughText(mode)));
    auto reload = self->ReloadPlaybackAsync(std::nullopt);
    co_await reload;
}

// ---- searches ----

void PlayerActivity::SearchEpisodeSources(int offset) {
    // Needs both the episode numbers and a stream name to start from, and does nothing without
    // them. The offset is passed on as it is: +1 from the next-episode entry, -1 from the previous
    // one. Without loaded title details the id falls back to TitleId and the name is left out.
    if (!EpisodeNumbers || StreamName.empty()) return;
    Log.Information("Searching the episode {Offset} from {Name}", static_cast<std::int64_t>(offset), StreamName);
    StreamSearchActivity::StartForItemByQueryA(this, &*EpisodeNumbers, StreamName, offset,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Id()) : TitleId,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Name()) : std::nullopt);
}

void PlayerActivity::SearchNextSeasonSources() {
    // Same conditions and same fallback for the title as in SearchEpisodeSources. No offset is
    // passed; the start function that is called decides the direction.
    if (!EpisodeNumbers || StreamName.empty()) return;
    Log.Information("Searching the next season from {Name}", StreamName);
    StreamSearchActivity::StartForItemByQueryB(this, &*EpisodeNumbers, StreamName,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Id()) : TitleId,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Name()) : std::nullopt);
}

void PlayerActivity::SearchPreviousSeasonSources() {
    // Counterpart of SearchNextSeasonSources, differing only in the start function. The menu
    // offers it from season 2 on.
    if (!EpisodeNumbers || StreamName.empty()) return;
    Log.Information("Searching the previous season from {Name}", StreamName);
    StreamSearchActivity::StartForItemByQueryC(this, &*EpisodeNumbers, StreamName,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Id()) : TitleId,
                                               TitleDetails ? std::optional<std::string>(TitleDetails->Name()) : std::nullopt);
}

// ---- details ----

void PlayerActivity::ShowItemMenu() {
    // Collects up to two lines about the stream, the track languages and a picture-format warning,
    // and then takes one of three ways: a toast if there are neither lines nor title details, a
    // plain message if there are only lines, and the title's item menu if the details are loaded.
    std::vector<std::string> lines;
    if (TrackDetailsSnapshot) {
        if (auto summary = FormatTrackLanguages(*TrackDetailsSnapshot)) lines.push_back(*summary);
    }
    if (auto label = GetUnsupportedFormatLabel(StreamName)) lines.push_back(FormatPictureWarningLine(*label));
    if (!TitleDetails) {
        if (lines.empty()) {
            ShortToast(this, UiTexts::PlayerNoDetails());
            return;
        }
        std::string message;
        for (const auto& line : lines) {
            // Puts the separator only between lines: one line stays as it is, and two lines get a
            // single separator.
            if (!message.empty()) message += UiTexts::PlayerLineSeparator();
            message += line;
        }
        // The stream name serves as the heading; the general label stands in when the name is
        // empty.
        Dialogs::ShowMessage(this, !StreamName.empty() ? StreamName : UiTexts::PlayerDetails(), message);
        return;
    }
    // The catalogue's item menu of the title, with the player's lines as extra information.
    TitleMenus::ShowItemMenu(this, &*TitleDetails, lines);
}

// ---- Back ----

void PlayerActivity::OnBackPressed() {
    // Back on the next-episode panel declines it.
    if (PendingPanelDecline) {
        // Called through a copy, since the action may clear or replace the member while it runs,
        // which would destroy the function being executed. The override below is copied for the
        // same reason. Each press is used up by the first of the two that is set, so leaving the
        // player takes another press.
        auto decline = PendingPanelDecline;
        decline();
        return;
    }
    if (BackOverride) {
        auto action = BackOverride;
        action();
        return;
    }
    const bool root = IsTaskRoot();
    Log.Information("Back in the player (task root: {Root})", root ? "yes" : "no");
    // As the task root the player has no activity beneath it, and finishing alone would leave the
    // app. The browse screen is therefore started before Finish; otherwise the activity below
    // simply reappears.
    if (root) MainBrowseActivity::Start(this, false);
    Finish();
}

}  // namespace Tavro::App
