// Another stream of the same title: the automatic fallback after a failure (the first stream not
// tried yet) and the viewer's choice from the options menu. Both switch at the current position.
#include "app/player/PlayerActivity.h"
#include "app/settings/SettingsSnapshot.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackTime.h"
#include "core/search/TitleQueries.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

constexpr std::int32_t SearchPageSize = 40;
constexpr std::int32_t SearchPageLimit = 2;

void Toast(Platform::Context* context, const std::string& text, int length) {
    Platform::Toast::MakeText(context, text, length)->Show();
}

}  // namespace

// The query is built here only to see whether it can be: TitleStreamQuery::Create returns nothing
// when title details and episode numbers do not suffice, and TryNextSourceAsync would then leave
// without searching. A screen with a LocalCopyPath also answers no.
bool PlayerActivity::CanTryOtherSource() const {
    return CanSwitchStream() && Source && !LocalCopyPath &&
           Core::TitleStreamQuery::Create(TitleDetails, EpisodeNumbers).has_value();
}

// The playing stream is tested separately because its key enters TriedStreamKeys only when
// TryNextSourceAsync leaves it. Playing A with an empty set rejects A and accepts B; once B is the
// current stream and the set holds A, both are rejected and C is next.
bool PlayerActivity::IsUntriedStream(const Core::IStreamItem& item) const {
    const auto key = item.Key();
    return key != StreamKey && !TriedStreamKeys.contains(key);
}

// Walks the groups in the order of the search result and exhausts one group, main item first and
// then its duplicates, before the next. With the groups A (duplicate B) and C, a failure of A
// picks B, and C comes only after B. Returns null when nothing is left. Null items and null
// duplicates are skipped.
std::shared_ptr<const Core::IStreamItem> PlayerActivity::PickUntriedStream(const Core::SearchPage& groups) const {
    for (const auto& group : groups.Entries) {
        if (group.Item && IsUntriedStream(*group.Item)) return group.Item;
        for (const auto& alternative : group.Duplicates) {
            if (alternative && IsUntriedStream(*alternative)) return alternative;
        }
    }
    return nullptr;
}

// The query is taken by value and moved on, so the caller's string need not outlive the search.
// The token is the caller's time limit; when it fires, the awaiting caller gets
// OperationCanceledException.
Core::Task<Core::SearchPage> PlayerActivity::FindTitleStreamsAsync(std::string query,
                                                                   Core::CancellationToken cancellationToken) {
    auto load = SettingsSnapshot::LoadAsync(Source, std::optional<std::string>(std::move(query)), SearchPageSize,
                                            SearchPageLimit, cancellationToken);
    co_return co_await load;
}

void PlayerActivity::FailSourceSearch() {
    HideStatusText();
    // Cleared before the dialog opens, because the dialog sets its own mark; clearing it
    // afterwards would wipe that mark out.
    RecoveryBusy = false;
    ShowPlaybackError(UiTexts::PlayerNoOtherSource(), false);
}

// Runs one fallback: search by title, pick a stream not yet tried, switch to it. If the search or
// the switch fails, the viewer gets the error from FailSourceSearch. Without a source, a stream
// key or a usable query it returns silently, so callers should ask CanTryOtherSource first.
Core::Task<> PlayerActivity::TryNextSourceAsync() {
    auto self = Self();
    if (!self->Source || self->StreamKey.empty() || self->RecoveryBusy) co_return;
    const auto query = Core::TitleStreamQuery::Create(self->TitleDetails, self->EpisodeNumbers);
    if (!query) co_return;
    // Set before the first wait, so that a second failure arriving during the search returns at
    // the guard above instead of starting a parallel search.
    self->RecoveryBusy = true;
    // Read before the search, so the switch goes to the point where the old stream stood. Without
    // an engine it stays empty, which SwitchToStreamAsync logs as the start.
    std::optional<milliseconds> position;
    if (self->Engine) position = self->Engine->Position();
    self->SetStatusText(UiTexts::PlayerSearchingOtherSource());
    // The limit covers the search alone: its token is not passed to the switch, so a slow reload
    // is not cut off by it.
    Core::CancellationTokenSource limit(std::chrono::duration_cast<milliseconds>(SourceSearchLimit));
    bool failed = false;
    try {
        auto find = self->FindTitleStreamsAsync(*query, limit.Token());
        const auto groups = co_await find;
        // The screen may have been destroyed during the search; nothing of it may be touched after
        // that.
        if (self->IsDestroyed()) co_return;
        auto item = self->PickUntriedStream(groups);
        if (!item) {
            self->Log.Information("No other stream for {Query}", *query);
            failed = true;
        } else {
            // Must come before the switch, while StreamKey still names the stream being left.
            // Otherwise a failure of the next stream could lead straight back to this one.
            self->TriedStreamKeys.insert(self->StreamKey);
            auto sw = self->SwitchToStreamAsync(item, position);
            co_await sw;
        }
    } catch (const Core::OperationCanceledException&) {
        // Reaching the time limit counts as having found nothing. An exception from the awaited
        // switch also lands in these handlers.
        failed = true;
    } catch (const std::exception& error) {
        self->Log.Warning(error, "The search for another stream failed");
        failed = true;
    }
    if (self->IsDestroyed()) co_return;
    if (failed) self->FailSourceSearch();
    // The error dialog the failure opened keeps its own mark; a second one must not stack on it.
    if (!self->PlaybackErrorShowing) self->RecoveryBusy = false;
}

// Unlike the automatic fallback, this lists streams already tried as well, and the choice adds
// nothing to TriedStreamKeys. It does nothing while a recovery is running, as both would end in a
// switch.
Core::Task<> PlayerActivity::ChooseSourceAsync() {
    auto self = Self();
    if (!self->Source || self->RecoveryBusy) co_return;
    const auto query = Core::TitleStreamQuery::Create(self->TitleDetails, self->EpisodeNumbers);
    if (!query) {
        Toast(self.get(), UiTexts::PlayerNoOtherSource(), Platform::Toast::LengthShort);
        co_return;
    }
    Toast(self.get(), UiTexts::PlayerSearchingSources(), Platform::Toast::LengthShort);
    // Declared outside the block so that the result outlives the time limit, which is needed only
    // for the search.
    Core::SearchPage groups;
    {
        Core::CancellationTokenSource limit(std::chrono::duration_cast<milliseconds>(SourceSearchLimit));
        bool failed = false;
        try {
            auto find = self->FindTitleStreamsAsync(*query, limit.Token());
            groups = co_await find;
        } catch (const Core::OperationCanceledException&) {
            co_return;
        } catch (const std::exception& error) {
            self->Log.Warning(error, "The stream search for {Query} failed", *query);
            failed = true;
        }
        if (failed) {
            if (!self->IsDestroyed()) Toast(self.get(), UiTexts::PlayerNoOtherSource(), Platform::Toast::LengthShort);
            co_return;
        }
    }
    // The search may have outlasted the screen, and a dialog must not open on one that is closing.
    if (self->IsFinishing() || self->IsDestroyed()) co_return;
    std::vector<std::shared_ptr<const Core::IStreamItem>> candidates;
    std::vector<std::string> labels;
    // Only the main item of each group becomes a choice; its duplicates appear just as a number in
    // the label. Both lists grow together, so one index fits both, and a group without an item
    // takes up none of the SourceChoiceCount places.
    for (const auto& group : groups.Entries) {
        if (candidates.size() >= SourceChoiceCount) break;
        if (!group.Item) continue;
        candidates.push_back(group.Item);
        labels.push_back(EntryTexts::DescribeStreamItem(group.Item, static_cast<std::int32_t>(group.Duplicates.size())));
    }
    if (candidates.empty()) {
        Toast(self.get(), UiTexts::PlayerNoOtherSource(), Platform::Toast::LengthShort);
        co_return;
    }
    // Stays -1, with nothing preselected, when the playing stream is not among the choices, for
    // example because it is only a duplicate within a group or lies beyond the cut.
    int current = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i]->Key() == self->StreamKey) {
            current = static_cast<int>(i);
            break;
        }
    }
    // The dialog's callback holds the screen weakly, so an open list does not keep a closed player
    // alive.
    std::weak_ptr<PlayerActivity> weak = self;
    Dialogs::ShowSingleChoice(self.get(), UiTexts::PlayerChooseSourceTitle(), labels, current,
                              [weak, candidates, current](int index) {
                                  auto screen = weak.lock();
                                  if (!screen || screen->IsDestroyed()) return;
                                  if (index < 0 || index >= static_cast<int>(candidates.size()) || index == current) return;
                                  std::optional<milliseconds> at;
                                  // Read at the tap and not before the search, since playback may
                                  // have moved on while the list was open.
                                  if (screen->Engine) at = screen->Engine->Position();
                                  screen->SwitchToStreamAsync(candidates[index], at);
                              });
}

Core::Task<> PlayerActivity::SwitchToStreamAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                 std::optional<milliseconds> position) {
    auto self = Self();
    // Copied first, because the log, the toast and the intent all need the new values while
    // StreamKey and StreamName still hold the old ones.
    const std::string key = item->Key();
    const std::string name = item->Name();
    self->Log.Information("Switching from {OldKey} ({OldName}) to {NewKey} ({NewName}) at {Position}", self->StreamKey,
                          self->StreamName, key, name,
                          position ? Core::PlaybackTime::Format(*position) : std::string("the start"));
    Toast(self.get(), TextFormat::Format(UiTexts::PlayerSwitchingSource(), name), Platform::Toast::LengthLong);
    if (auto* intent = self->GetMutableIntent()) {
        intent->PutExtra(PlayerExtras::StreamKey, key);
        intent->PutExtra(PlayerExtras::StreamName, name);
        // Written even without a link, as an empty string: leaving the extra out would keep the
        // old stream's link in the intent. For the same reason the password flag is written as
        // false for items that do not implement the interface.
        intent->PutExtra(PlayerExtras::Link, item->Link().value_or(std::string()));
        const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(item.get());
        intent->PutExtra(PlayerExtras::PasswordProtected, protectedItem ? protectedItem->IsPasswordProtected() : false);
    }
    // Both marks belong to the old stream's failure. They are cleared before the reload, because
    // TryNextSourceAsync returns at once while RecoveryBusy is set and could not react to a
    // failure of the new stream.
    self->ErrorHandled = false;
    self->RecoveryBusy = false;
    // The preview pictures were the old stream's: the new one loads its own at its first play.
    if (self->SeekThumbnailCancellation) self->SeekThumbnailCancellation->Cancel();
    // The bitmaps are released while the pointer still leads to them, and after the loading was
    // cancelled; the reset below then drops the container.
    if (self->SeekThumbnails) PlaybackHelpers::ReleaseBitmaps(*self->SeekThumbnails);
    self->SeekThumbnails.reset();
    self->SeekThumbnailSheet.reset();
    self->SeekThumbnailsTried = false;
    self->HideSeekThumbnail();
    auto reload = self->ReloadPlaybackAsync(position);
    // Awaited so that a failing reload reaches the handlers in TryNextSourceAsync.
    co_await reload;
}

}  // namespace Tavro::App
