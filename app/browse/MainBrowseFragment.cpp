/*
 * Fills the TV browse screen with rows of cards and reacts to selecting, clicking and
 * long-pressing them. A resume starts a full reload: LoadRowsAsync reads the settings, gathers
 * rows from the library, the watch progress, the jobs, the catalogue provider and the search
 * history into a local list, and puts them into the shown adapter at the end. Loads can overlap,
 * so each takes a number from m_generation and an older one stops at its next check. A click on a
 * row's last card stores the current place, which the next resume uses to put the selection and
 * focus back. Job progress is followed only between resume and pause, and the start checks run
 * after the load was started, guarded by flags that outlive the fragment.
 */
#include "app/browse/MainBrowseFragment.h"

#include "app/uikit/PlayLauncher.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <vector>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/AppHelpers.h"
#include "app/host/LibraryTasks.h"
#include "app/host/UpdateActions.h"
#include "app/browse/WatchProgressQueries.h"
#include "app/catalogue/CatalogueActions.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "app/player/StreamLink.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/details/DetailsActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/catalogue/CategoryRowsActivity.h"
#include "app/catalogue/CategoryTable.h"
#include "app/catalogue/RowsPageActivity.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/ProfileAvatar.h"
#include "app/uikit/RowAdapters.h"
#include "app/uikit/TextCardPresenters.h"
#include "app/uikit/TextFormat.h"
#include "app/tvhome/HomeScreenPublishing.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/library/ILibraryStore.h"
#include "core/library/IMediaDetailsStore.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/logging/Logger.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/progress/HistoryFilter.h"
#include "core/progress/ProgressLabels.h"
#include "core/search/CardMarks.h"
#include "core/search/CatalogKeys.h"
#include "core/search/TitleQueries.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/BrowseRowsSetting.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/RowOrderSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/RowsSupportFragment.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Platform::ArrayObjectAdapter;
using Platform::HeaderItem;
using Platform::ListRow;
using Keys = Core::MainRowKeys;
using Texts = Resources::UiTexts;
using TitleList = std::vector<Core::CatalogTitle>;

// These three flags belong to the process, not to a fragment, so a screen that is created again,
// or simply resumed, does not repeat a check that already ran.
std::atomic<bool> s_accountCheckDone{false};
std::atomic<bool> s_updateOfferDone{false};
std::atomic<bool> s_noticeShown{false};

// Without services or a logger factory this returns a default Logger, so callers can log at any
// time, also inside catch blocks, without a check of their own.
Core::Logger FragmentLogger() {
    auto services = MainApplication::Services();
    auto loggers = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return loggers ? loggers->CreateLogger("MainBrowseFragment") : Core::Logger{};
}

// Looks up a service that the rows can do without. The caller gets null instead of an exception
// and leaves out what depends on it. The provider pointer itself is dereferenced unchecked, so
// callers test it first, as in `services ? TryGet<...>(services) : nullptr`.
template <class T>
std::shared_ptr<T> TryGet(const std::shared_ptr<Core::ServiceProvider>& services) {
    try {
        return services->GetService<T>();
    } catch (const std::exception& error) {
        // A registration that cannot serve (the metadata provider without lookups) counts as absent.
        FragmentLogger().Debug("A service of the rows is not available: {0}", std::string(error.what()));
        return nullptr;
    }
}

bool Hidden(const std::set<std::string>& hidden, std::string_view key) { return hidden.contains(std::string(key)); }

// Keeps the entries of one source in their given order, and stops as soon as `most` are kept. The
// limit counts kept entries, not examined ones: with most = 2 and the sources A, B, A, A, asking
// for A yields the first and third entries. The list is taken by value because its entries are
// moved out.
std::vector<Core::WatchHistoryEntry> SameSource(std::vector<Core::WatchHistoryEntry> entries, const std::string& sourceId,
                                                std::size_t most = SIZE_MAX) {
    std::vector<Core::WatchHistoryEntry> kept;
    for (auto& entry : entries) {
        if (kept.size() >= most) break;
        if (entry.SourceId == sourceId) kept.push_back(std::move(entry));
    }
    return kept;
}

// Shortens a list to at most `most` elements. The size test matters because resize alone would
// also lengthen a shorter list with default elements: 3 entries cut to 20 stay 3.
template <class T>
void Cut(std::vector<T>& list, std::size_t most) {
    if (list.size() > most) list.resize(most);
}

// Last step of a normal row: appends the "more" card that leads to the row's own settings, then
// files the row under its key. The key is used later for ordering, the header id for finding the
// row again when a selection is restored. Builders call it after their last await, so a row that
// failed halfway never enters the list.
void FinishRow(std::vector<BuiltRow>& rows, const std::shared_ptr<ArrayObjectAdapter>& adapter, std::string_view key,
               std::int64_t headerId, const std::string& title) {
    RowAdapters::AddMoreItem(adapter.get(), std::string(key));
    rows.push_back({std::string(key), std::make_shared<ListRow>(std::make_shared<HeaderItem>(headerId, title), adapter)});
}

// Used where one row fails and the others should still appear: the row is logged and the load goes
// on.
void WarnRow(std::string_view key, const std::exception& error) {
    FragmentLogger().Warning(error, "The row {0} was left out", std::string(key));
}

// Catalogue list rows in build order.
struct CatalogueRow {
    // A view, not a copy, so the characters it refers to must outlive the table. The table in
    // LoadRowsAsync fills it from the MainRowKeys constants.
    std::string_view Key;
    std::int64_t HeaderId;
    std::string Title;
};

// Starts another screen; a screen that is not there is logged and told in a short toast.
void StartGuarded(Platform::Context* context, const std::function<void()>& start) {
    // The callback runs before this function returns, which is why callers can capture their
    // locals by reference. Only a screen that cannot be found is handled; any other exception
    // passes on to the caller.
    try {
        start();
    } catch (const Platform::ActivityNotFoundException& error) {
        FragmentLogger().Warning(error, "A screen could not be opened");
        // The context may be null, for example when the fragment is detached; then the log entry
        // is all that remains.
        if (context) Platform::Toast::MakeText(context, Texts::BrowseScreenMissing(), Platform::Toast::LengthShort)->Show();
    }
}

}  // namespace

MainBrowseFragment::MainBrowseFragment() = default;
MainBrowseFragment::~MainBrowseFragment() = default;

// The flags last as long as the process, so tests that share one process need this to see the
// start checks run again.
void MainBrowseFragment::ResetStartChecksForTesting() {
    s_accountCheckDone = false;
    s_updateOfferDone = false;
    s_noticeShown = false;
}

// Sets up what lives as long as the fragment: the rows adapter, one presenter per card kind and
// the listeners. This is done here and not in the constructor because weak_from_this only yields a
// usable pointer once a shared_ptr owns the object. LoadRowsAsync returns at once while the
// adapter or one of its main presenters is still unset.
void MainBrowseFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    BrowseSupportFragment::OnCreate(savedInstanceState);
    SetTitle(Texts::BrowseTitle());
    SetHeadersState(HeadersEnabled);
    SetHeadersTransitionOnBackEnabled(true);
    m_rowsAdapter = std::make_shared<ArrayObjectAdapter>(std::make_shared<Platform::ListRowPresenter>());
    SetAdapter(m_rowsAdapter);
    // Each card kind opens its own menu on a long press or MENU.
    std::weak_ptr<Fragment> weak = weak_from_this();
    // The fragment owns the presenters and the presenters own their callbacks, so a strong pointer
    // captured here would keep all of them alive forever. The callbacks therefore lock the weak
    // pointer when they run, and do nothing if the fragment is gone.
    const auto self = [weak] { return std::static_pointer_cast<MainBrowseFragment>(weak.lock()); };
    m_historyPresenter = std::make_shared<BrowseCardPresenter>([self](const CardPtr& item, Platform::View&) {
        if (auto fragment = self()) fragment->ShowItemActions(item);
    });
    // Same presenter class as for the history, but a second instance, because the menu callback is
    // fixed per presenter and cards of the saved list open a different menu.
    m_savedListPresenter = std::make_shared<BrowseCardPresenter>([self](const CardPtr& item, Platform::View&) {
        if (auto fragment = self()) fragment->ShowSavedCardMenu(item);
    });
    m_labeledEntryPresenter = std::make_shared<LabeledEntryPresenter>(
        [self](const std::shared_ptr<const LabeledEntry>& entry, Platform::View&) {
            if (auto fragment = self()) fragment->ShowLabeledEntryMenu(entry);
        });
    // Gets no menu callback. It draws the cards of the actions row and is also handed to the row
    // adapters as their second presenter.
    m_actionPresenter = std::make_shared<ActionCardPresenter>();
    m_titleCardPresenter = std::make_shared<TitleCardPresenter>(
        [self](const std::shared_ptr<const TitleCardModel>& model, Platform::View&) {
            if (auto fragment = self()) fragment->ShowTitleCardMenu(model);
        });
    m_jobCardPresenter = std::make_shared<JobCardPresenter>(
        [self](const std::shared_ptr<const JobCardModel>& model, Platform::View&) {
            if (auto fragment = self()) fragment->ShowJobMenu(model);
        });

    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>& row) {
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) self->OnItemSelected(item, row);
    });
    SetOnSearchClickedListener([weak](Platform::View&) {
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) self->OnSearchClick();
    });
}

// Starts the badge, the job subscription, the row load and the start checks in this order. The
// three coroutines are not awaited, so they interleave at their suspension points and must not
// count on one another having finished.
void MainBrowseFragment::OnResume() {
    BrowseSupportFragment::OnResume();
    RefreshAccountBadge();
    SubscribeJobProgress();
    // The stored place is taken out and cleared before the load, so it serves one resume only. A
    // later resume without a new stored place loads the rows without restoring a position.
    auto pending = m_pendingSelection;
    m_pendingSelection.reset();
    LoadOrRefreshAsync(pending);
    RunStartChecksAsync();
}

void MainBrowseFragment::OnPause() {
    // Counterpart of the subscription in OnResume; a paused screen gets no card updates and
    // catches up through the full reload on the next resume.
    UnsubscribeJobProgress();
    BrowseSupportFragment::OnPause();
}

void MainBrowseFragment::OnDestroyView() {
    // The task was made to select a card in the view that is now going away, so it is dropped with
    // it.
    m_pendingSelectTask.reset();
    BrowseSupportFragment::OnDestroyView();
}

// ---- selection ----

void MainBrowseFragment::RememberSelection(const std::shared_ptr<Platform::Row>& row,
                                           const std::shared_ptr<Platform::Object>& item) {
    // Every early return here leaves m_lastSelection as it was. Selections without an item, rows
    // that are not list rows, and rows or items no longer in their adapters therefore never
    // overwrite the last usable place.
    if (!m_rowsAdapter || !item) return;
    auto listRow = std::dynamic_pointer_cast<ListRow>(row);
    if (!listRow) return;
    auto cards = std::dynamic_pointer_cast<ArrayObjectAdapter>(listRow->GetAdapter());
    if (!cards) return;
    const int rowIndex = m_rowsAdapter->IndexOf(row);
    const int itemIndex = cards->IndexOf(item);
    if (rowIndex < 0 || itemIndex < 0 || !listRow->GetHeaderItem()) return;
    // Both the header id and the index are kept: the id finds the same row after the rows were
    // rebuilt in another order, and the index is the fallback when that row no longer exists.
    m_lastSelection = RowLocation{listRow->GetHeaderItem()->GetId(), rowIndex, itemIndex};
}

// Reads the place from the live view and falls back to the one noted by RememberSelection when
// there is no adapter, no valid row position, or a row without a header. The result is empty only
// if nothing was ever noted either.
std::optional<RowLocation> MainBrowseFragment::CaptureSelection() const {
    if (!m_rowsAdapter) return m_lastSelection;
    const int rowIndex = GetSelectedPosition();
    if (rowIndex < 0 || rowIndex >= m_rowsAdapter->Size()) return m_lastSelection;
    auto listRow = std::dynamic_pointer_cast<ListRow>(m_rowsAdapter->Get(rowIndex));
    if (!listRow || !listRow->GetHeaderItem()) return m_lastSelection;
    // Stays 0 when the row has no view holder at the moment. The max below does the same for a
    // holder that reports a negative position because no card is selected.
    int itemIndex = 0;
    if (auto* rows = GetRowsSupportFragment()) {
        if (auto* holder = dynamic_cast<Platform::ListRowPresenter::ViewHolder*>(rows->FindRowViewHolderByPosition(rowIndex))) {
            itemIndex = std::max(0, holder->GetSelectedPosition());
        }
    }
    return RowLocation{listRow->GetHeaderItem()->GetId(), rowIndex, itemIndex};
}

// Selects the row with the stored header id, or a nearby one if it is gone. Say the stored place
// is row 5, card 7. If the row is found with 4 cards, card min(7, 3) = 3 is selected. If the row
// is gone and 4 rows remain, row clamp(5, 0, 3) = 3 is selected, at card 0, since the old card
// index means nothing in a different row.
void MainBrowseFragment::RestoreSelection(const RowLocation& location) {
    // The check for an empty adapter also protects the clamp further down, whose upper bound
    // Size() - 1 would otherwise be -1 and lie below its lower bound.
    if (!m_rowsAdapter || m_rowsAdapter->Size() == 0) return;
    int rowIndex = -1;
    for (int i = 0; i < m_rowsAdapter->Size(); ++i) {
        auto listRow = std::dynamic_pointer_cast<ListRow>(m_rowsAdapter->Get(i));
        if (listRow && listRow->GetHeaderItem() && listRow->GetHeaderItem()->GetId() == location.HeaderId) {
            rowIndex = i;
            break;
        }
    }
    const bool found = rowIndex >= 0;
    if (!found) rowIndex = std::clamp(location.RowIndex, 0, m_rowsAdapter->Size() - 1);
    auto listRow = std::dynamic_pointer_cast<ListRow>(m_rowsAdapter->Get(rowIndex));
    if (!listRow) return;
    auto cards = std::dynamic_pointer_cast<ArrayObjectAdapter>(listRow->GetAdapter());
    if (!cards || cards->Size() == 0) return;
    const int itemIndex = found ? std::min(location.ItemIndex, cards->Size() - 1) : 0;
    // Selecting a card inside a row needs the row's view holder, so the card index travels as a
    // task that is given along with the row position. The member keeps a hold on it until the next
    // restore or until the view is destroyed.
    m_pendingSelectTask = std::make_shared<Platform::ListRowPresenter::SelectItemViewHolderTask>(itemIndex);
    if (auto* rows = GetRowsSupportFragment()) {
        // The false asks for a jump instead of a smooth scroll.
        rows->SetSelectedPosition(rowIndex, false, m_pendingSelectTask);
    } else {
        SetSelectedPosition(rowIndex, false, m_pendingSelectTask);
    }
}

// Reloads the rows and then puts the selection back. An exception from the load passes through to
// LoadOrRefreshAsync, and in that case nothing is restored.
Core::Task<> MainBrowseFragment::RefreshAsync(std::optional<RowLocation> selection) {
    // A coroutine can outlive the call that started it. This strong pointer sits in its frame and
    // keeps the fragment alive across each co_await; the other coroutines here use the same
    // pattern.
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // The run replaces every card view, so the focus leaves a focused card for the next focusable
    // view (the search affordance); it goes back to the restored card below.
    const bool cardFocused = RowsHaveFocus();
    auto loading = LoadRowsAsync();
    co_await loading;
    if (!selection) co_return;
    if (auto view = GetView()) {
        std::weak_ptr<MainBrowseFragment> weak = self;
        std::weak_ptr<Platform::View> weakView = view;
        const RowLocation location = *selection;
        // The restore waits for two turns of the view's queue, so that work queued by the adapter
        // change comes first and the new rows can have views by then. The posted callbacks hold
        // only weak pointers, because the view or the fragment may be gone before they run.
        view->Post([weak, weakView, location, cardFocused] {
            auto target = weakView.lock();
            if (!target) return;
            target->Post([weak, location, cardFocused] {
                auto fragment = weak.lock();
                if (!fragment) return;
                fragment->RestoreSelection(location);
                // Focus is requested only if it was on a card before the reload and has not come
                // back by itself. A user who was on the search button or the headers is not pulled
                // into the rows.
                if (cardFocused && !fragment->RowsHaveFocus()) {
                    if (auto* rows = fragment->GetRowsSupportFragment(); rows && rows->GetVerticalGridView()) {
                        rows->GetVerticalGridView()->RequestFocus();
                    }
                }
            });
        });
    } else {
        // Without a view there is nothing to post to and no focus to give back, so only the
        // position is set.
        RestoreSelection(*selection);
    }
}

bool MainBrowseFragment::RowsHaveFocus() const {
    auto* rows = GetRowsSupportFragment();
    return rows && rows->GetVerticalGridView() && rows->GetVerticalGridView()->HasFocus();
}

// Entry point of a load from OnResume. Nobody awaits it there, so it catches failures itself, logs
// them and turns them into a message on the screen.
Core::Task<> MainBrowseFragment::LoadOrRefreshAsync(std::optional<RowLocation> pending) {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    bool failed = false;
    try {
        if (pending) {
            auto refreshing = RefreshAsync(pending);
            co_await refreshing;
        } else {
            auto loading = LoadRowsAsync();
            co_await loading;
        }
    } catch (const std::exception& error) {
        FragmentLogger().Error(error, "The main rows could not be loaded");
        failed = true;
    }
    // A failed run normally leaves the adapter empty, because rows are added only at the very end.
    // If rows are there all the same, a newer run has delivered them, and the failure panel would
    // cover good content.
    if (failed && m_rowsAdapter && m_rowsAdapter->Size() == 0) {
        if (auto activity = std::dynamic_pointer_cast<MainBrowseActivity>(GetActivity())) {
            activity->ShowStatusPanel(Texts::BrowseLoadFailedTitle(), Texts::BrowseLoadFailedDetail());
        }
    }
}

// ---- rows ----

Core::Task<> MainBrowseFragment::LoadRowsAsync() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // The saved list presenter and the job presenter are not part of this test; each is checked at
    // its own row, so without one of them only that row is left out.
    if (!m_rowsAdapter || !m_historyPresenter || !m_labeledEntryPresenter || !m_actionPresenter || !m_titleCardPresenter) {
        co_return;
    }
    // Marks this run as the newest. Example: run 1 waits for the library while a second resume
    // starts run 2. When run 1 wakes up, its number 1 no longer matches 2 and it returns without
    // adding rows. Without the checks after the awaits, both runs would append their rows to the
    // same adapter. New awaits in this method need such a check before shared state is touched.
    const std::uint64_t generation = ++m_generation;
    m_rowsAdapter->Clear();
    // Held as a local of the coroutine, so the busy indication ends with the run on whichever way
    // it leaves: the normal end, an early co_return or an exception.
    std::optional<LoadingIndicatorLease> lease;
    if (auto activity = std::dynamic_pointer_cast<MainBrowseActivity>(GetActivity())) lease = activity->ShowBusy();

    auto services = MainApplication::Services();
    if (!services) co_return;
    auto library = TryGet<Core::ILibraryStore>(services);
    auto source = TryGet<Core::IStreamSource>(services);
    auto searchHistory = TryGet<Core::ISearchHistoryStore>(services);
    auto detailsStore = TryGet<Core::IMediaDetailsStore>(services);
    auto provider = TryGet<Core::IMetadataProvider>(services);
    auto lookup = TryGet<Core::IMetadataLookup>(services);
    // Requested as required, unlike the optional services above: the hidden rows, the order and
    // the languages are all read through it, so no row can be decided on without it.
    auto settings = services->GetRequiredService<Core::IAppSettings>();

    // Settings: a failure here ends the run.
    auto hiddenLoad = Core::BrowseRowsSetting(settings).GetAsync();
    const std::set<std::string> hidden = co_await hiddenLoad;
    auto orderLoad = Core::RowOrderSetting(settings).GetAsync();
    const std::vector<std::string> order = co_await orderLoad;
    auto languageLoad = Core::MetadataLanguage::GetAsync(settings);
    const std::optional<std::string> language = co_await languageLoad;
    auto contentLoad = Core::BrowseContentSetting(settings).GetAsync();
    const std::string contentCode = co_await contentLoad;
    // One check covers the four reads above, since they only fill locals of this run.
    if (!IsCurrent(generation)) co_return;
    // The provider takes an optional code, so an empty setting is turned into "no code" once,
    // here, for all the lists that use it.
    const std::optional<std::string> codeOrNone = contentCode.empty() ? std::nullopt : std::optional<std::string>(contentCode);
    const std::string sourceId = source ? source->Id() : std::string();

    std::vector<BuiltRow> rows;
    using Entries = std::vector<Core::WatchHistoryEntry>;

    // 1. Library lists.
    Entries saved, recent, history, recentRow;
    if (library) {
        if (!Hidden(hidden, Keys::SavedList)) {
            try {
                // The read limit and the row limit are separate because the source filter comes in
                // between: up to SavedListCount entries are read, and up to LibraryRowCount
                // entries of the current source are kept.
                auto reading = library->GetSavedListAsync(SavedListCount);
                saved = SameSource(co_await reading, sourceId, LibraryRowCount);
            } catch (const Core::OperationCanceledException&) {
                // Cancellation ends the whole run, while any other failure costs just one row. The
                // handler stands before the general one so that a cancellation is not logged as a
                // failed row; the other blocks of this method follow the same pattern.
                throw;
            } catch (const std::exception& error) {
                WarnRow(Keys::SavedList, error);
            }
        }
        // The recent entries serve two rows: they are the content of the recent streams row and
        // the list the history is filtered against. They are therefore skipped only if both rows
        // are hidden. If the read fails, the list stays empty and the history is filtered against
        // nothing.
        if (!(Hidden(hidden, Keys::RecentStreams) && Hidden(hidden, Keys::History))) {
            try {
                auto reading = library->GetEntryListBAsync(LibraryQueryCount);
                // No row limit here, because the history filter below needs the full list and not
                // just the part that would be shown.
                recent = SameSource(co_await reading, sourceId);
            } catch (const Core::OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                WarnRow(Keys::RecentStreams, error);
            }
        }
        if (!Hidden(hidden, Keys::History)) {
            try {
                auto reading = library->GetEntryListAAsync(LibraryQueryCount);
                // The filter runs on the full lists and the cut comes after it. Cutting first
                // could leave a short row although more entries were available.
                history = Core::HistoryFilter::Except(SameSource(co_await reading, sourceId), recent);
                Cut(history, LibraryRowCount);
            } catch (const Core::OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                WarnRow(Keys::History, error);
            }
        }
        if (!Hidden(hidden, Keys::RecentStreams)) {
            Entries playable;
            for (const auto& entry : recent) {
                // Entries whose key is a search key have no stream to play directly, so they stay
                // out of this row. They remain in `recent` and still count when the history is
                // filtered.
                if (!Core::CoreKeys::IsSearchKey(entry.FileKey)) playable.push_back(entry);
            }
            recentRow = Core::HistoryFilter::Except(playable, {});
            Cut(recentRow, LibraryRowCount);
        }
    }
    if (!IsCurrent(generation)) co_return;
    // Starts as a lookup that answers "no mark" for every title. If the real one cannot be
    // created, the cards are still built, just without marks.
    MediaCardFactory::KeyBadgeLookup keyMarks = [](const std::string&) { return Core::CardMarks::None; };
    try {
        std::vector<std::string> titleIds;
        // The ids of all three library rows go into a single lookup, so the marks are prepared
        // once for the whole block and not per row.
        for (const auto* list : {&saved, &history, &recentRow}) {
            for (const auto& entry : *list) titleIds.push_back(entry.TitleId);
        }
        auto marking = MediaCardFactory::CreateKeyBadgeLookupAsync(titleIds);
        keyMarks = co_await marking;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        FragmentLogger().Warning(error, "The marks of the library rows could not be read");
    }
    if (!IsCurrent(generation)) co_return;

    // A library row, its lookups one after the other.
    auto buildLibraryRow = [&](std::shared_ptr<BrowseCardPresenter> presenter, Entries entries) -> Core::Task<std::shared_ptr<ArrayObjectAdapter>> {
        // Shared by the saved list, history and recent streams rows. The entries come in by value
        // since each one is moved into its card. The lambda refers to locals of the run, so
        // callers must await its task before those go out of scope, as all of them do.
        auto adapter = RowAdapters::CreateRowAdapter(presenter, m_actionPresenter);
        for (auto& entry : entries) {
            std::optional<Core::MediaDetails> details;
            if (detailsStore) {
                auto reading = detailsStore->GetMediaDetailsAsync(entry.SourceId, entry.FileKey);
                details = co_await reading;
            }
            std::optional<Core::CatalogTitle> title;
            if (provider) {
                auto reading = provider->GetRememberedTitleAsync(entry.SourceId, entry.FileKey);
                title = co_await reading;
            }
            // Read before the next line because that line moves the entry, and with it the title
            // id, into the card.
            const auto mark = keyMarks(entry.TitleId);
            adapter->Add(std::make_shared<BrowseCardObject>(MediaCardInfo(std::move(entry), std::move(details), std::move(title), mark)));
        }
        co_return adapter;
    };

    // 2. Saved list and history.
    if (m_savedListPresenter && !saved.empty()) {
        try {
            auto building = buildLibraryRow(m_savedListPresenter, saved);
            auto adapter = co_await building;
            // Checked before the row is filed, as the lookups inside the builder may have
            // suspended many times.
            if (!IsCurrent(generation)) co_return;
            FinishRow(rows, adapter, Keys::SavedList, MainRowHeaderId::SavedList, Texts::BrowseRowSavedList());
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            WarnRow(Keys::SavedList, error);
        }
    }
    if (!history.empty()) {
        try {
            auto building = buildLibraryRow(m_historyPresenter, history);
            auto adapter = co_await building;
            if (!IsCurrent(generation)) co_return;
            FinishRow(rows, adapter, Keys::History, MainRowHeaderId::History, Texts::BrowseRowHistory());
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            WarnRow(Keys::History, error);
        }
    }

    // 3. Continue watching, through the catalogue gate.
    if (lookup && !Hidden(hidden, Keys::ContinueWatching)) {
        try {
            auto reading = WatchProgressQueries::GetInProgressItemsAsync(services);
            auto items = co_await reading;
            if (!IsCurrent(generation)) co_return;
            if (!items.empty()) {
                // The gate works on titles and not on progress items, so the titles are passed
                // through it and the surviving ids are used to pick the items.
                TitleList titles;
                for (const auto& item : items) titles.push_back(Core::InProgressItems::GetTitle(item));
                auto gating = CatalogueGate::LoadTitlesAsync(services, titles);
                const auto allowed = co_await gating;
                std::set<std::string> allowedIds;
                for (const auto& title : allowed) allowedIds.insert(title.Id());
                std::vector<Core::InProgressItem> shown;
                // Going through the items, and not through the gate's answer, keeps the order of
                // the progress query.
                for (auto& item : items) {
                    if (allowedIds.contains(item.Title.Id())) shown.push_back(std::move(item));
                }
                if (!shown.empty()) {
                    // Built in the same order as `shown`, so index i means the same item in both
                    // lists when the cards are made below.
                    TitleList shownTitles;
                    for (const auto& item : shown) shownTitles.push_back(Core::InProgressItems::GetTitle(item));
                    auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(shownTitles);
                    auto marks = co_await marking;
                    if (!IsCurrent(generation)) co_return;
                    auto adapter = RowAdapters::CreateRowAdapter(m_titleCardPresenter, m_actionPresenter);
                    for (std::size_t i = 0; i < shown.size(); ++i) {
                        adapter->Add(std::make_shared<TitleCardObject>(
                            TitleCardModel(shownTitles[i], marks(shownTitles[i]), InProgressCaption(shown[i]))));
                    }
                    FinishRow(rows, adapter, Keys::ContinueWatching, MainRowHeaderId::ContinueWatching,
                              Texts::BrowseRowContinueWatching());
                    // Started without waiting for it, so the rows below are not held up by it.
                    WatchProgressQueries::PrefetchStreamChecksAsync(services, shown);
                }
            }
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            WarnRow(Keys::ContinueWatching, error);
        }
    }

    // 4. Recent streams (a placeholder when rows were built before it).
    if (library && !Hidden(hidden, Keys::RecentStreams)) {
        // An empty list gets a placeholder only if a row was already built above. When saved list,
        // history and continue watching are all empty too, the placeholder is left out even if
        // catalogue rows follow later. This keeps it from counting as content on an otherwise
        // empty screen.
        if (!recentRow.empty()) {
            try {
                auto building = buildLibraryRow(m_historyPresenter, recentRow);
                auto adapter = co_await building;
                if (!IsCurrent(generation)) co_return;
                FinishRow(rows, adapter, Keys::RecentStreams, MainRowHeaderId::RecentStreams, Texts::BrowseRowRecentStreams());
            } catch (const Core::OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                WarnRow(Keys::RecentStreams, error);
            }
        } else if (!rows.empty()) {
            auto adapter = std::make_shared<ArrayObjectAdapter>(std::make_shared<EmptyRowPresenter>());
            adapter->Add(std::make_shared<EmptyRowItem>());
            // Filed directly and not through FinishRow, so a placeholder row has no "more" card.
            // It still carries its key and header id and is ordered and found like any other row.
            rows.push_back({std::string(Keys::RecentStreams),
                            std::make_shared<ListRow>(std::make_shared<HeaderItem>(MainRowHeaderId::RecentStreams,
                                                                                   Texts::BrowseRowRecentStreams()),
                                                      adapter)});
        }
    }

    // 5. Jobs.
    std::shared_ptr<ArrayObjectAdapter> jobAdapter;
    if (m_jobCardPresenter && !Hidden(hidden, Keys::Jobs)) {
        try {
            auto listing = LibraryTasks::GetJobListAsync();
            // A set of job ids; a job whose id is in it gets its card marked when the row is
            // built.
            const std::set<std::string> marks = co_await listing;
            if (auto jobStore = TryGet<Core::IJobStore>(services)) {
                auto reading = jobStore->GetJobsAsync();
                auto jobs = co_await reading;
                auto filtering = CatalogueGate::LoadFilteredTitlesAsync(services, std::move(jobs));
                const auto allowed = co_await filtering;
                if (!IsCurrent(generation)) co_return;
                std::vector<Core::BackgroundJob> shown;
                for (const auto& job : allowed) {
                    const auto state = static_cast<std::int32_t>(job.State);
                    // Lets the states 0 to 3, 5 and 6 through; 4 and anything outside 0 to 6 is
                    // skipped. The skip comes before the size test, so skipped jobs do not use up
                    // places in the row. An enum value added later does not appear until this line
                    // admits it.
                    if (state < 0 || state == 4 || state > 6) continue;
                    if (shown.size() >= JobRowCount) break;
                    shown.push_back(job);
                }
                if (!shown.empty()) {
                    auto adapter = RowAdapters::CreateRowAdapter(m_jobCardPresenter, m_actionPresenter);
                    for (const auto& job : shown) {
                        adapter->Add(std::make_shared<JobCardObject>(
                            JobCardModel(std::make_shared<const Core::BackgroundJob>(job), marks.contains(job.Id))));
                    }
                    FinishRow(rows, adapter, Keys::Jobs, MainRowHeaderId::Jobs, Texts::BrowseRowJobs());
                    // Kept in a local until the rows are handed over, so that m_jobRowAdapter
                    // changes only if this run reaches its end.
                    jobAdapter = adapter;
                }
            }
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            WarnRow(Keys::Jobs, error);
        }
    }

    // 6. The catalogue lists: all ten issued before the first await.
    auto titleRow = [&](TitleList titles) -> Core::Task<std::shared_ptr<ArrayObjectAdapter>> {
        // First the gate, then the marks, so marks are looked up only for titles that will be
        // shown. Null means that the gate let nothing through, and both callers then leave the row
        // out.
        auto gating = CatalogueGate::LoadTitlesAsync(services, std::move(titles));
        const auto allowed = co_await gating;
        if (allowed.empty()) co_return nullptr;
        auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(allowed);
        auto marks = co_await marking;
        auto adapter = RowAdapters::CreateRowAdapter(m_titleCardPresenter, m_actionPresenter);
        for (const auto& title : allowed) adapter->Add(std::make_shared<TitleCardObject>(TitleCardModel(title, marks(title))));
        co_return adapter;
    };
    if (provider && lookup) {
        const std::vector<CatalogueRow> table = {
            {Keys::CatalogueA, MainRowHeaderId::CatalogueA, Texts::BrowseRowCatalogueA()},
            {Keys::CatalogueB, MainRowHeaderId::CatalogueB, Texts::BrowseRowCatalogueB()},
            {Keys::CatalogueC, MainRowHeaderId::CatalogueC, Texts::BrowseRowCatalogueC()},
            {Keys::CatalogueLanguage, MainRowHeaderId::CatalogueLanguage,
             TextFormat::Format(Texts::BrowseRowCatalogueLanguage(), LanguageLabel(contentCode).value_or(contentCode))},
            {Keys::CatalogueE, MainRowHeaderId::CatalogueE, Texts::BrowseRowCatalogueE()},
            {Keys::CatalogueF, MainRowHeaderId::CatalogueF, Texts::BrowseRowCatalogueF()},
            {Keys::CatalogueG, MainRowHeaderId::CatalogueG, Texts::BrowseRowCatalogueG()},
            {Keys::CatalogueH, MainRowHeaderId::CatalogueH, Texts::BrowseRowCatalogueH()},
            {Keys::CatalogueI, MainRowHeaderId::CatalogueI, Texts::BrowseRowCatalogueI()},
            {Keys::CatalogueJ, MainRowHeaderId::CatalogueJ, Texts::BrowseRowCatalogueJ()},
        };
        // Runs parallel to `table`: lists[i] belongs to table[i]. Each row therefore has to push
        // exactly one task, whatever branch it takes.
        std::vector<Core::Task<TitleList>> lists;
        lists.reserve(table.size());
        for (const auto& row : table) {
            // The region row needs a region: without one it would repeat the row before it.
            const bool off = Hidden(hidden, row.Key) || (row.Key == Keys::CatalogueLanguage && contentCode.empty());
            if (off) {
                // A finished empty list for a row that is switched off. It keeps the indices
                // aligned, and the loop below passes over it like a row without titles.
                lists.push_back(Core::Task<>::FromResult(TitleList{}));
            } else if (row.Key == Keys::CatalogueA) {
                lists.push_back(provider->GetFeaturedListAsync(0, language));
            } else if (row.Key == Keys::CatalogueB) {
                lists.push_back(provider->GetFeaturedListAsync(1, language));
            } else if (row.Key == Keys::CatalogueC) {
                lists.push_back(provider->GetSecondFeaturedListAsync(language, 0, std::nullopt));
            } else if (row.Key == Keys::CatalogueLanguage) {
                // The same call as for the row before it, except for the code: that row asks
                // without one, this row with the chosen one.
                lists.push_back(provider->GetSecondFeaturedListAsync(language, 0, codeOrNone));
            } else if (row.Key == Keys::CatalogueE) {
                lists.push_back(provider->GetRowList1Async(language, codeOrNone));
            } else if (row.Key == Keys::CatalogueF) {
                lists.push_back(provider->GetRowList2Async(language));
            } else if (row.Key == Keys::CatalogueG) {
                lists.push_back(provider->GetRowList3Async(language, codeOrNone));
            } else if (row.Key == Keys::CatalogueH) {
                lists.push_back(provider->GetRowList4Async(language));
            } else if (row.Key == Keys::CatalogueI) {
                lists.push_back(provider->GetRowList5Async(language));
            } else {
                lists.push_back(provider->GetRowList6Async(language));
            }
        }
        // The lists are awaited in table order, so the rows are filed in that order no matter
        // which answer arrives first. Each has its own try block, so one failed list does not
        // affect the others.
        for (std::size_t i = 0; i < table.size(); ++i) {
            try {
                auto& list = lists[i];
                auto titles = co_await list;
                if (!IsCurrent(generation)) co_return;
                if (titles.empty()) continue;
                auto building = titleRow(std::move(titles));
                auto adapter = co_await building;
                if (!IsCurrent(generation)) co_return;
                if (adapter) FinishRow(rows, adapter, table[i].Key, table[i].HeaderId, table[i].Title);
            } catch (const Core::OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                WarnRow(table[i].Key, error);
            }
        }

        // 7. Related rows, one per seed that yields titles.
        if (library && !Hidden(hidden, Keys::Related)) {
            // A single try block surrounds all seeds. If one of them fails, the remaining seeds
            // are skipped, while related rows that are already filed stay.
            try {
                auto reading = library->GetRecentHistoryAsync(RelatedEntryCount);
                const auto entries = co_await reading;
                const auto seeds = Core::RelatedSeeds::Pick(entries, RelatedSeedCount);
                // Counts the rows that were filed, not the seeds, and so gives each related row
                // its own header id without gaps. With three seeds of which the second yields
                // nothing, the ids are RelatedFirst + 0 and RelatedFirst + 1. RestoreSelection
                // finds rows by this id, so two rows must not share one.
                std::int64_t n = 0;
                for (const auto& seed : seeds) {
                    auto listing = provider->GetGridTitlesAsync(seed.TitleId, language);
                    auto titles = co_await listing;
                    if (!IsCurrent(generation)) co_return;
                    if (titles.empty()) continue;
                    auto building = titleRow(std::move(titles));
                    auto adapter = co_await building;
                    if (!IsCurrent(generation)) co_return;
                    if (!adapter) continue;
                    FinishRow(rows, adapter, Keys::Related, MainRowHeaderId::RelatedFirst + n,
                              TextFormat::Format(Texts::BrowseRowRelated(), seed.Name));
                    ++n;
                }
            } catch (const Core::OperationCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                WarnRow(Keys::Related, error);
            }
        }
    }

    // 8. Search history (a placeholder when rows were built before it).
    if (searchHistory && !Hidden(hidden, Keys::SearchHistory)) {
        try {
            auto reading = searchHistory->GetQueriesAsync(SearchHistoryCount);
            const auto queries = co_await reading;
            if (!IsCurrent(generation)) co_return;
            if (!queries.empty()) {
                // Taken once, so that all queries are rated against the same moment.
                const auto now = std::chrono::system_clock::now();
                auto adapter = RowAdapters::CreateRowAdapter(m_labeledEntryPresenter, m_actionPresenter);
                for (const auto& query : queries) {
                    adapter->Add(std::make_shared<LabeledEntryObject>(LabeledEntry{query.Key, Core::CardMarks::Evaluate(query, now)}));
                }
                FinishRow(rows, adapter, Keys::SearchHistory, MainRowHeaderId::SearchHistory, Texts::BrowseRowSearchHistory());
            } else if (!rows.empty()) {
                auto adapter = std::make_shared<ArrayObjectAdapter>(std::make_shared<EmptyLabeledRowPresenter>());
                adapter->Add(std::make_shared<EmptyLabeledRowItem>());
                rows.push_back({std::string(Keys::SearchHistory),
                                std::make_shared<ListRow>(std::make_shared<HeaderItem>(MainRowHeaderId::SearchHistory,
                                                                                       Texts::BrowseRowSearchHistory()),
                                                          adapter)});
            }
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            WarnRow(Keys::SearchHistory, error);
        }
    }
    // The last check. Nothing below suspends, so from here to the end no other run can come in
    // between and the rows go into the adapter as one block.
    if (!IsCurrent(generation)) co_return;

    // Order, hand over, then the actions row last.
    const auto ordered = Core::RowOrderSetting::ApplyOrder(rows, order, [](const BuiltRow& row) { return row.Key; });
    // All related rows share one key, so the stored order places them by that key; only their
    // header ids tell them apart.
    for (const auto& row : ordered) m_rowsAdapter->Add(row.Row);
    // Measured before the actions row is added. That row always exists, so afterwards the adapter
    // would never be empty and the "nothing here" panel would never show.
    const bool anyRows = m_rowsAdapter->Size() > 0;
    // Null when this run built no job row; UpdateJobCard then ignores incoming progress.
    m_jobRowAdapter = jobAdapter;

    // A plain adapter without a "more" card. The category and rows page actions need the metadata
    // lookup and can be hidden one by one.
    auto actions = std::make_shared<ArrayObjectAdapter>(m_actionPresenter);
    if (lookup) {
        const std::pair<std::string_view, std::string> entries[] = {
            {Core::MainActionKeys::CategoriesA, Texts::BrowseActionCategoriesA()},
            {Core::MainActionKeys::CategoriesB, Texts::BrowseActionCategoriesB()},
            {Core::MainActionKeys::RowsPage, Texts::BrowseActionRowsPage()},
        };
        for (const auto& [id, title] : entries) {
            if (!Hidden(hidden, id)) actions->Add(std::make_shared<ActionItemObject>(ActionItem{std::string(id), title}));
        }
    }
    // Added without a look at the hidden set, so the settings stay reachable even if every row was
    // hidden.
    actions->Add(std::make_shared<ActionItemObject>(
        ActionItem{std::string(Core::MainActionKeys::Settings), Texts::BrowseActionSettings()}));
    m_rowsAdapter->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(MainRowHeaderId::Actions, Texts::BrowseRowActions()),
                                                 actions));

    if (auto activity = std::dynamic_pointer_cast<MainBrowseActivity>(GetActivity())) {
        if (anyRows) {
            activity->HideStatusPanel();
        } else {
            activity->ShowStatusPanel(Texts::BrowseNothingTitle(), Texts::BrowseNothingDetail());
        }
    }
    // The home screen's programmes follow the rows: Watch Next, then the preview channels.
    HomeScreenPublishing::StartAll(services);
}

// Gives the progress label, followed by the local date of the last activity if there is one.
std::string MainBrowseFragment::InProgressCaption(const Core::InProgressItem& item) {
    const auto label = Core::ProgressLabels::Format(item.Entry.Position, item.Entry.Duration);
    const auto time = item.LastActivity();
    // A default time point stands for "no activity known". Without this test such an item would
    // carry a date around the start of 1970.
    if (time == std::chrono::system_clock::time_point{}) return label;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // Writes into the caller's own struct; plain localtime would return a buffer shared by the
    // whole process.
    localtime_r(&seconds, &local);
    char date[32];
    // %x prints the date in the form of the current C locale, without the time of day.
    std::strftime(date, sizeof date, "%x", &local);
    return TextFormat::Format(Texts::BrowseInProgressCaption(), label, std::string(date));
}

// Turns a language code into its display name. No code gives no label, and a code that is not in
// the list is returned as it is: "de" becomes the German text, while "pl" stays "pl". Codes are
// compared exactly, so "DE" would also come back unchanged.
std::optional<std::string> MainBrowseFragment::LanguageLabel(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    if (*code == "cs") return Texts::BrowseLanguageCs();
    if (*code == "sk") return Texts::BrowseLanguageSk();
    if (*code == "en") return Texts::BrowseLanguageEn();
    if (*code == "de") return Texts::BrowseLanguageDe();
    if (*code == "fr") return Texts::BrowseLanguageFr();
    if (*code == "es") return Texts::BrowseLanguageEs();
    return code;
}

// ---- header, clicks, search ----

void MainBrowseFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item,
                                        const std::shared_ptr<Platform::Row>& row) {
    auto activity = std::dynamic_pointer_cast<MainBrowseActivity>(GetActivity());
    if (!activity) return;
    // Noted before the test for open headers, so the place is also recorded while the header
    // column is showing.
    RememberSelection(row, item);
    if (IsShowingHeaders()) {
        // Two empty arguments clear the header area. The same call serves the open header column,
        // cards without details, and card kinds that have no header.
        activity->ShowTitleHeader(nullptr, std::nullopt);
        return;
    }
    if (IsExactly<TitleCardObject>(item)) {
        activity->ShowTitleHeader(&static_cast<const TitleCardObject&>(*item).Model().Title(), std::nullopt);
    } else if (IsExactly<BrowseCardObject>(item)) {
        const auto& card = static_cast<const BrowseCardObject&>(*item).Model();
        // The catalogue title is preferred, together with the status read from the stored details.
        // If there are only stored details, the text header is used; with neither, the header is
        // cleared.
        if (card.Extra()) {
            activity->ShowTitleHeader(&*card.Extra(), ScreenHeader::ReadCoreStatus(card.MediaDetails(), card.Title()));
        } else if (card.MediaDetails()) {
            activity->ShowTextHeader(card.Title(), &*card.MediaDetails());
        } else {
            activity->ShowTitleHeader(nullptr, std::nullopt);
        }
    } else {
        activity->ShowTitleHeader(nullptr, std::nullopt);
    }
}

namespace {

// A catalogue title with a details page (a series) opens that page instead of its files.
bool HasDetailsPage(const std::string& titleId) { return titleId.starts_with(Core::CatalogueIdPrefix); }

}  // namespace

// Passes the fragment's current context, which may be null; a screen that cannot be opened is then
// only logged and no toast is shown.
void MainBrowseFragment::Guarded(const std::function<void()>& start) { StartGuarded(GetContext(), start); }

// Chooses the action by the kind of the card. The shared pointer to the activity is held for the
// whole call, so the raw context pointer used in the callbacks stays valid while they run.
void MainBrowseFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    if (!activity || !item) return;
    Platform::Context* context = activity.get();
    // Other titles are played directly or searched for; the title's id goes on to the player.
    const auto searchTitle = [&activity](const Core::CatalogTitle& title, PlayerStartKind kind) {
        PlayLauncher::PlayOrSearch(activity.get(), &title, kind, nullptr);
    };
    if (IsExactly<BrowseCardObject>(item)) {
        const auto& card = static_cast<const BrowseCardObject&>(*item).Model();
        const auto& entry = card.Entry();
        // This test has to come before the plain search key test below, which would also match
        // such an entry and would search for a stream where a details page is available.
        if (IsSearchKey(entry.FileKey) && HasDetailsPage(entry.TitleId)) {
            Guarded([&] { DetailsActivity::Start(context, entry.TitleId, entry.FileName); });
        } else if (IsSearchKey(entry.FileKey)) {
            // With a catalogue title the launcher gets the whole title. Otherwise only the stored
            // file name is available to look for, plus the title id if there is one; an empty id
            // is passed as "none".
            if (card.Extra()) {
                Guarded([&] { searchTitle(*card.Extra(), PlayerStartKind::MainScreen); });
            } else {
                Guarded([&] {
                    PlayLauncher::ResolveAndPlayAsync(
                        activity.get(), entry.FileName, entry.FileName,
                        entry.TitleId.empty() ? std::nullopt : std::optional<std::string>(entry.TitleId), std::nullopt,
                        std::nullopt, PlayerStartKind::MainScreen, nullptr);
                });
            }
        } else {
            Guarded([&] {
                // The key is a real stream key here, so the player opens it directly. The finished
                // flag goes in as skipResume.
                StartPlayer(context, entry.FileKey, entry.FileName, entry.Finished,
                            entry.TitleId.empty() ? std::nullopt : std::optional<std::string>(entry.TitleId));
            });
        }
    } else if (IsExactly<LabeledEntryObject>(item)) {
        const auto text = static_cast<const LabeledEntryObject&>(*item).Model().Text;
        Guarded([&] { OpenStreamSearch(context, text, std::nullopt); });
    } else if (IsExactly<EmptyLabeledRowItem>(item) || IsExactly<EmptyRowItem>(item)) {
        // The placeholder cards have no text of their own, so the search opens empty.
        Guarded([&] { OpenStreamSearch(context, std::nullopt, std::nullopt); });
    } else if (IsExactly<TitleCardObject>(item)) {
        const auto title = static_cast<const TitleCardObject&>(*item).Model().Title();
        if (HasDetailsPage(title.Id())) {
            Guarded([&] { DetailsActivity::Start(context, title.Id(), title.Name()); });
        } else {
            Guarded([&] { searchTitle(title, PlayerStartKind::SecondaryScreen); });
        }
    } else if (IsExactly<ActionItemObject>(item)) {
        const auto& action = static_cast<const ActionItemObject&>(*item).Model();
        // Set only by ParseMoreItemKey in the last branch. The fixed action ids are compared
        // first, and whatever remains is treated as a "more" card if it yields a row key; an
        // unknown id does nothing.
        std::string rowKey;
        if (action.Id == Core::MainActionKeys::Settings) {
            Guarded([&] { OpenSettings(context); });
        } else if (action.Id == Core::MainActionKeys::CategoriesA) {
            Guarded([&] { CategoryRowsActivity::Start(context, CatalogueKind::Primary); });
        } else if (action.Id == Core::MainActionKeys::CategoriesB) {
            Guarded([&] { CategoryRowsActivity::Start(context, CatalogueKind::Secondary); });
        } else if (action.Id == Core::MainActionKeys::RowsPage) {
            Guarded([&] { RowsPageActivity::Start(context, std::nullopt); });
        } else if (RowAdapters::ParseMoreItemKey(static_cast<const ActionItemObject*>(item.get()), rowKey)) {
            // The row's own settings; coming back restores the place in the rows.
            m_pendingSelection = CaptureSelection();
            Guarded([&] { SettingsHostActivity::StartChoice(context, rowKey); });
        }
    } else if (IsExactly<JobCardObject>(item)) {
        const auto& job = *static_cast<const JobCardObject&>(*item).Model().Job();
        // Only two states react to a click: a finished job is played and one whose file is gone is
        // started again. A click on a job in any other state has no effect; its menu on a long
        // press still works.
        if (job.State == Core::BackgroundJobState::Finished) {
            Guarded([&] { StartPlayer(context, job.ItemKey, job.Name, false, std::nullopt); });
        } else if (job.State == Core::BackgroundJobState::FileMissing) {
            // The downloaded file is gone: download it again (asking for the password if it has one).
            auto link = std::make_shared<StreamLink>(job.ItemKey, job.Name, std::nullopt, true);
            LibraryTasks::StartJobAsync(activity.get(), std::move(link));
        }
    }
}

void MainBrowseFragment::OnSearchClick() {
    // The search button can be pressed while the fragment is losing its activity, so the pointer
    // is tested and then held until the search screen was started.
    auto activity = GetActivity();
    if (!activity) return;
    StartGuarded(activity.get(), [&] { OpenStreamSearch(activity.get(), std::nullopt, std::nullopt); });
}

void MainBrowseFragment::OpenStreamSearch(Platform::Context* context, std::optional<std::string> searchText,
                                          std::optional<std::string> titleText) {
    StreamSearchActivity::Start(context, std::move(searchText), std::move(titleText), std::nullopt);
}

void MainBrowseFragment::OpenSettings(Platform::Context* context) {
    // StartGuarded does not catch this exception. A null context therefore reaches the caller as
    // an error and is not reported as a screen that cannot be opened.
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, SettingsHostActivity::ClassName);
    context->StartActivity(intent);
}

void MainBrowseFragment::StartPlayer(Platform::Context* context, std::string streamKey, std::string streamName,
                                     bool skipResume, std::optional<std::string> titleId) {
    PlayerActivity::Start(context, std::move(streamKey), std::move(streamName), skipResume, std::move(titleId),
                          std::nullopt, PlayerStartKind::MainScreen, false);
}

bool MainBrowseFragment::IsSearchKey(const std::string& streamKey) { return Core::CoreKeys::IsSearchKey(streamKey); }

// ---- badge ----

Core::Task<> MainBrowseFragment::RefreshAccountBadge() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // Title and badge are reset first. Each early return below therefore ends with the plain text
    // title, and a badge from an earlier profile does not remain.
    SetTitle(Texts::BrowseTitle());
    SetBadgeDrawable(nullptr);
    try {
        auto services = MainApplication::Services();
        if (!services) co_return;
        auto preferences = services->GetRequiredService<Core::IUserPreferences>();
        auto listing = preferences->GetProfilesAsync();
        const auto profiles = co_await listing;
        // With a single profile there is nothing to tell apart or switch to, so no badge is shown.
        if (profiles.size() < 2) co_return;
        auto reading = Core::PreferenceDefaults::GetCurrentProfileIdAsync(services->GetRequiredService<Core::IProfileContext>());
        const auto active = co_await reading;
        const Core::UserProfile* profile = nullptr;
        for (const auto& candidate : profiles) {
            if (candidate.Id == active) { profile = &candidate; break; }
        }
        // The stored id may belong to a profile that is no longer in the list. The default profile
        // stands in for it, and if that is not there either, no badge is set.
        if (!profile) {
            for (const auto& candidate : profiles) {
                if (candidate.Id == Core::DefaultProfileId) { profile = &candidate; break; }
            }
        }
        if (!profile) co_return;
        // Asked for only after the awaits, since the fragment may have been detached while the
        // profiles were read.
        auto* context = GetContext();
        if (!context) co_return;
        SetBadgeDrawable(ProfileAvatar::Create(context, *profile));
        EnableBadgeFocus(profiles.size());
    } catch (const std::exception& error) {
        FragmentLogger().Debug("The profile badge could not be shown: {0}", std::string(error.what()));
        SetBadgeDrawable(nullptr);
    }
}

// Makes the badge reachable with the remote and lets a click on it open the setup screen. It has
// to follow SetBadgeDrawable, and does nothing without a view, an activity or a second profile.
void MainBrowseFragment::EnableBadgeFocus(std::size_t profileCount) {
    auto view = GetView();
    auto activity = GetActivity();
    if (!view || !activity || !GetContext() || profileCount < 2) return;
    auto badge = view->FindViewById(Platform::LeanbackStyle::TitleBadgeId());
    if (!badge) return;
    auto orb = view->FindViewById(Platform::LeanbackStyle::TitleOrbId());
    badge->SetFocusable(true);
    badge->SetFocusableInTouchMode(false);
    // Captures nothing and takes the context from the clicked view, so the listener does not keep
    // the fragment alive.
    badge->SetOnClickListener([](Platform::View& clicked) {
        auto* context = clicked.GetContext();
        if (!context) return;
        Platform::Intent intent(context, SetupScreens::SetupActivity);
        // Together these flags clear the current task before the setup screen starts in it, so
        // BACK from there does not return to this screen with the earlier profile's rows.
        intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
        StartGuarded(context, [&] { context->StartActivity(intent); });
    });
    // Without the search button the badge keeps its click handler; only the key steps between the
    // two are left out.
    if (!orb) return;
    // Builds a key listener that moves the focus to `target` on one given key. Each of the two
    // views stores a listener that names the other, so strong pointers would form a cycle; weak
    // ones avoid that. Returning false leaves the key to the normal focus handling, which happens
    // for other keys, for key-up, for a hidden target and for a target that refuses the focus.
    const auto redirect = [](int keyCode, std::weak_ptr<Platform::View> target) {
        return [keyCode, target](Platform::View&, int code, const Platform::KeyEvent& event) {
            auto view = target.lock();
            if (!view || event.GetAction() != Platform::KeyEvent::ActionDown || code != keyCode ||
                view->GetVisibility() != Platform::View::Visible) {
                return false;
            }
            return view->RequestFocus();
        };
    };
    orb->SetOnKeyListener(redirect(Platform::KeyEvent::KeycodeDpadRight, badge));
    badge->SetOnKeyListener(redirect(Platform::KeyEvent::KeycodeDpadLeft, orb));
}

// ---- jobs ----

void MainBrowseFragment::SubscribeJobProgress() {
    // A second subscription would overwrite the stored token, and the first one could then no
    // longer be removed.
    if (m_jobProgressSubscribed) return;
    auto services = MainApplication::Services();
    auto jobs = services ? TryGet<Core::IJobService>(services) : nullptr;
    if (!jobs) return;
    std::weak_ptr<Fragment> weak = weak_from_this();
    m_jobToken = jobs->ProgressChanged().Subscribe([weak](Core::IJobService&, const Core::JobProgressEventArgs& args) {
        auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock());
        if (!self) return;
        auto activity = self->GetActivity();
        if (!activity) return;
        // The job is copied because the event arguments are only a reference, while the update
        // runs later on the UI thread, where the adapter may be changed. The fragment is captured
        // weakly again, since it can go away in between.
        Core::BackgroundJob job = args.Job;
        std::weak_ptr<MainBrowseFragment> target = self;
        activity->RunOnUiThread([target, job] {
            if (auto fragment = target.lock()) fragment->UpdateJobCard(job);
        });
    });
    // Set only after a successful subscription. If the job service was not available, the next
    // resume tries again.
    m_jobProgressSubscribed = true;
}

void MainBrowseFragment::UnsubscribeJobProgress() {
    if (!m_jobProgressSubscribed) return;
    auto services = MainApplication::Services();
    if (auto jobs = services ? TryGet<Core::IJobService>(services) : nullptr) jobs->ProgressChanged().Unsubscribe(m_jobToken);
    // Token and flag are reset even if the service could not be reached, so that the next resume
    // subscribes anew.
    m_jobToken = {};
    m_jobProgressSubscribed = false;
}

// Swaps the card of one job in the shown row. A job that has no card there is ignored; it can
// appear with the next load, which applies the state filter and the row limit.
void MainBrowseFragment::UpdateJobCard(const Core::BackgroundJob& job) {
    if (!m_jobRowAdapter) return;
    for (int i = 0; i < m_jobRowAdapter->Size(); ++i) {
        auto item = m_jobRowAdapter->Get(i);
        // The row also holds the "more" card at its end, which is no job card and must not be cast
        // to one.
        if (!IsExactly<JobCardObject>(item)) continue;
        if (static_cast<const JobCardObject&>(*item).Model().Job()->Id != job.Id) continue;
        // The card holds a shared const job, so a new card with its own copy replaces the old one
        // at the same index. The selected position in the row is not shifted by this.
        m_jobRowAdapter->Replace(i, std::make_shared<JobCardObject>(JobCardModel(std::make_shared<const Core::BackgroundJob>(job), false)));
        return;
    }
}

// ---- start checks ----

Core::Task<> MainBrowseFragment::RunStartChecksAsync() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    auto account = RunAccountCheckOnceAsync();
    // A true answer ends the sequence here. The flags of the other two checks are still unset, so
    // they get their turn on a later resume, when the account check answers false at once.
    if (co_await account) co_return;
    auto update = RunUpdateOfferOnceAsync();
    co_await update;
    auto notice = ShowBackendNoticeOnceAsync();
    co_await notice;
}

Core::Task<bool> MainBrowseFragment::RunAccountCheckOnceAsync() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    if (s_accountCheckDone) co_return false;
    auto activity = GetActivity();
    if (!activity) co_return false;
    // Set after the activity test, so a call without an activity does not use up the check, and
    // before the await, so a resume during the reminder does not start a second one.
    s_accountCheckDone = true;
    auto showing = AppService::ShowAccountReminderAsync(activity.get());
    co_return co_await showing;
}

Core::Task<> MainBrowseFragment::RunUpdateOfferOnceAsync() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // exchange tests and sets the flag in one step, so only the first caller goes on. The attempt
    // counts as used even if there turn out to be no update actions or no activity.
    if (s_updateOfferDone.exchange(true)) co_return;
    auto actions = AppHelpers::GetUpdateActions();
    if (!actions) co_return;
    auto activity = GetActivity();
    if (!activity) co_return;
    auto checking = actions->CheckAutomaticallyAsync(activity.get(), AppHelpers::GetVersionCode(activity.get()));
    co_await checking;
}

Core::Task<> MainBrowseFragment::ShowBackendNoticeOnceAsync() {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    if (s_noticeShown.exchange(true)) co_return;
    auto services = MainApplication::Services();
    auto appService = services ? TryGet<AppService>(services) : nullptr;
    if (!appService) co_return;
    auto reading = appService->GetUnseenNoticesAsync();
    const auto notices = co_await reading;
    if (notices.empty()) co_return;
    // Asked for after the await, as the activity may have ended while the notices were read. In
    // that case nothing is marked as seen and the notice stays available for a later process.
    auto activity = GetActivity();
    if (!activity) co_return;
    // Only the first notice is shown and marked. Further ones stay unseen and come up one at a
    // time, each in a new process, because the flag above allows one per process.
    const auto first = notices.front();
    Dialogs::ShowMessage(activity.get(), first.Title, first.Message);
    auto marking = appService->MarkNoticeSeenAsync(first);
    co_await marking;
}

}  // namespace Tavro::App
