/*
 * Runs the stream search screen: text from typing, voice, suggestions or launch arguments goes
 * through SubmitQuery to OnQueryTextSubmit, which starts RunSearchAsync. That coroutine fetches
 * the first page, installs its cards and paging state in the fields, and LoadMoreAsync extends
 * them as the selection nears the end. A cancellation token and a search number let a resumed
 * coroutine notice that a newer search or a destroyed view has replaced it. Filters work locally
 * on m_loadedCards, which also keeps the hidden cards, so changing a filter rebuilds the visible
 * row without a new request.
 */
#include "app/streamsearch/StreamSearchFragment.h"

#include <chrono>

#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/player/PlayerActivity.h"
#include "app/settings/SettingsSnapshot.h"
#include "app/streamsearch/NavigationStrip.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/streamsearch/StreamSearchHelper.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/ChoiceItem.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextCardPresenters.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/library/ITitleSearchLog.h"
#include "core/library/ITrackPreferenceStore.h"
#include "core/library/StorageError.h"
#include "core/logging/Logger.h"
#include "core/playback/TrackKind.h"
#include "core/catalogue/IStreamSource.h"
#include "core/search/FileNameFacts.h"
#include "core/search/SuggestionQuery.h"
#include "core/settingobjects/SearchSuggestionsSetting.h"
#include "core/search/StreamSearchFilter.h"
#include "core/search/TitleMatching.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SearchSwitchSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/view/View.h"
#include "platform/widget/EditText.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// The empty string counts as blank too, because the search then also ends at npos.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Falls back to the null logger when the services or the factory are absent, so callers can log
// without a check.
Core::Logger FragmentLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("StreamSearchFragment") : Core::Logger::Null();
}

// Pages in which nothing was grouped leave no log line.
void LogPage(const Core::Logger& logger, const std::string& query, const Core::SearchPage& page) {
    if (page.GroupedCount > 0) {
        logger.Debug("Grouped {Grouped} near-duplicates into {Entries} entries for {Query}", page.GroupedCount,
                     page.EntryCount, query);
    }
}

// Turns an empty argument into nullopt, so that a set optional in the fields means there is real
// text to search or show.
std::optional<std::string> NonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// EditorInfo action codes that submit: go, search, done.
bool IsSubmitAction(int action) { return action == 2 || action == 3 || action == 6; }

}  // namespace

// The fragment owns the card presenter and registers the listeners on itself, so they capture a
// weak pointer; a strong one would form a cycle and keep the fragment alive. Each callback locks
// it first and does nothing once the fragment is gone.
void StreamSearchFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    SearchSupportFragment::OnCreate(savedInstanceState);
    m_rowsAdapter = std::make_shared<Platform::ArrayObjectAdapter>(std::make_shared<Platform::ListRowPresenter>());
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    m_cardPresenter = std::make_shared<RowItemPresenter>(
        [weak](const std::shared_ptr<StreamItemCardModel>& card, Platform::View&) {
            if (auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock())) self->OnCardMenu(card);
        });
    SetSearchResultProvider(static_cast<Platform::SearchSupportFragment::SearchResultProvider*>(this));
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock())) self->OnItemSelected(item);
    });
}

// The arguments are stored before the first submission because OnQueryTextSubmit compares the
// submitted text with m_initialQuery. Submitting earlier would make the title's own query look
// like a new one and drop the title text and the alternative.
void StreamSearchFragment::OnViewCreated(Platform::View& view, const Platform::Bundle* savedInstanceState) {
    SearchSupportFragment::OnViewCreated(view, savedInstanceState);
    if (const auto* arguments = GetArguments()) {
        m_initialQuery = NonEmpty(arguments->GetString(ArgQuery));
        m_titleText = NonEmpty(arguments->GetString(ArgTitleText));
        m_alternativeQuery = NonEmpty(arguments->GetString(ArgAlternativeQuery));
    }
    if (m_initialQuery) SubmitQuery(*m_initialQuery);
    HookKeyboard(view);
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    // The voice helper delivers recognised text through the same SubmitQuery path as the keyboard,
    // so both follow the same rules for blank text and title context.
    m_voice = StreamSearchHelper::Create(shared_from_this(), &view,
                                         [weak](const std::string& query) {
                                             auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
                                             if (self) self->SubmitQuery(query);
                                         },
                                         FragmentLogger());
}

void StreamSearchFragment::OnRequestPermissionsResult(int requestCode, const std::vector<std::string>&,
                                                      const std::vector<int>& grantResults) {
    // The helper exists only between OnViewCreated and OnDestroyView; a permission result that
    // arrives outside that time is dropped.
    if (m_voice) m_voice->OnRequestPermissionsResult(requestCode, grantResults);
}

// Finds the search field inside the library's own layout by its resource name, then listens for
// its action key. The lookup needs the package name, taken from the activity or else from the
// context. If any step fails, a warning is logged and the screen goes on without the hook.
void StreamSearchFragment::HookKeyboard(Platform::View& view) {
    auto logger = FragmentLogger();
    std::string package;
    if (auto activity = GetActivity()) package = activity->GetPackageName();
    else if (auto* context = GetContext()) package = context->GetPackageName();
    int id = 0;
    std::shared_ptr<Platform::EditText> editor;
    if (!package.empty()) {
        id = Platform::Resources::Instance().GetIdentifier("lb_search_text_editor", "id", package);
        // An identifier of 0 means that the resource name is unknown, so no view lookup is tried
        // with it.
        if (id != 0) editor = view.FindViewById<Platform::EditText>(id);
    }
    if (!editor) {
        logger.Warning("The search text field was not found (identifier {Id}, package {Package})", id, package);
        return;
    }
    logger.Debug("The search text field's action key is hooked");
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    editor->SetOnEditorActionListener([weak, logger](Platform::TextView& field, int action, const Platform::KeyEvent*) {
        logger.Debug("Editor action {Action}", action);
        auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
        // Returning false leaves the action to the field's default handling; true is returned only
        // after a query has really been submitted.
        if (!self || !IsSubmitAction(action)) return false;
        const std::string text = field.GetText();
        if (IsBlank(text)) return false;
        self->SubmitQuery(text);
        return true;
    });
}

// Ends the work tied to the view: the voice helper, the suggestion lookup and the running search.
// The base class is called last, after the fragment's own parts have been released.
void StreamSearchFragment::OnDestroyView() {
    if (m_voice) {
        m_voice->Dispose();
        m_voice.reset();
    }
    if (m_suggestionCancellation) {
        m_suggestionCancellation->Cancel();
        m_suggestionCancellation.reset();
    }
    // The running search ends with the view: its continuations find the fragment gone.
    if (m_searchCancellation) m_searchCancellation->Cancel();
    // Raising the number also stops continuations of awaits that were not given the token, such as
    // the history writes: their number no longer matches.
    ++m_searchNumber;
    m_suggestionRow.reset();
    SearchSupportFragment::OnDestroyView();
}

// The same adapter is used for the fragment's whole life, so rows are changed by editing it and
// not by handing out a new one.
std::shared_ptr<Platform::ObjectAdapter> StreamSearchFragment::GetResultsAdapter() { return m_rowsAdapter; }

bool StreamSearchFragment::OnQueryTextChange(const std::string& newQuery) {
    // Started without waiting, so typing is not held up by the lookup; the coroutine handles the
    // expected failures itself.
    LoadSuggestionsAsync(newQuery);
    return false;
}

// Looks up suggestions for the typed text after a short pause and shows them as the first row. The
// text is taken by value because the caller's string may be gone once the coroutine suspends. An
// answer is used only if no newer text, submission or view teardown has cancelled the token
// meanwhile.
Core::Task<> StreamSearchFragment::LoadSuggestionsAsync(std::string typed) {
    // Holds the fragment until the coroutine ends, so that members can still be read after an
    // await. It does not keep the fragment attached, hence the activity check further down.
    auto keepAlive = shared_from_this();
    // The new source is in place before any await, so a newer text always cancels this lookup
    // and an older answer can never replace a newer row.
    if (m_suggestionCancellation) m_suggestionCancellation->Cancel();
    m_suggestionCancellation.emplace();
    const auto token = m_suggestionCancellation->Token();
    const auto query = Core::SuggestionQuery::Normalize(typed);
    // Without a usable query the old row goes away at once, and the remembered query with it, so
    // the next text is judged afresh.
    if (!query) {
        RemoveSuggestionRow();
        m_suggestedQuery.reset();
        co_return;
    }
    if (!Core::SuggestionQuery::ShouldLookUp(query, m_suggestedQuery)) co_return;
    auto services = MainApplication::Services();
    if (!services) co_return;
    try {
        auto source = services->GetService<Core::IStreamSource>();
        if (!source) co_return;
        Core::SearchSuggestionsSetting setting(services->GetRequiredService<Core::IAppSettings>());
        auto enabledRead = setting.GetAsync(token);
        const bool enabled = co_await enabledRead;
        if (!enabled || token.IsCancellationRequested()) co_return;
        // Another keystroke during this pause cancels the token, so fast typing leads to one
        // lookup for the last text and not one for each letter.
        auto pause = Core::Task<>::Delay(SuggestionDelay, token);
        co_await pause;
        auto lookup = source->SuggestAsync(*query, token);
        const auto suggestions = co_await lookup;
        // Cancellation may come while the answer is already on its way, so it is tested again
        // before the rows are touched.
        if (token.IsCancellationRequested() || !GetActivity() || !m_rowsAdapter) co_return;
        // Remembered only once an answer has arrived. A cancelled or failed lookup leaves the
        // earlier value, so the same text is not mistaken for one already looked up.
        m_suggestedQuery = query;
        std::vector<std::string> texts;
        texts.reserve(suggestions.size());
        for (const auto& suggestion : suggestions) {
            if (suggestion) texts.push_back(suggestion->Text());
        }
        ShowSuggestions(texts);
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const Core::HttpRequestException& error) {
        // Suggestions are an extra, so a failure is logged without a toast and the rows stay as
        // they are.
        FragmentLogger().Warning(error, "The suggestions for {Query} failed", *query);
    } catch (const Sources::Webshare::WebshareApiException& error) {
        FragmentLogger().Warning(error, "The suggestions for {Query} failed", *query);
    } catch (const Core::InvalidOperationException& error) {
        FragmentLogger().Warning(error, "The suggestions for {Query} failed", *query);
    }
}

// Passing true submits the text as well as showing it in the field; the framework then calls
// OnQueryTextSubmit, which is where the search starts.
void StreamSearchFragment::SubmitQuery(const std::string& text) { SetSearchQuery(text, true); }

// Decides whether a search still belongs to the title the screen was opened for. With initial
// query "Dune 2021", title "Dune" and alternative "Dune", submitting "Dune 2021" keeps all three.
// Submitting "Alien" clears the title and the initial query, and then the alternative as well. A
// blank query returns false before anything changes, so the present results stay.
bool StreamSearchFragment::OnQueryTextSubmit(const std::string& query) {
    if (IsBlank(query)) return false;
    // Cancelled before the row is removed, so a late answer cannot put suggestions back above the
    // results.
    if (m_suggestionCancellation) m_suggestionCancellation->Cancel();
    RemoveSuggestionRow();
    m_suggestedQuery.reset();
    // The automatic retry differs from the initial query on purpose, so it skips the comparison
    // below and keeps the title context.
    if (m_submittingAlternative) {
        RunSearchAsync(query);
        return true;
    }
    if (m_titleText && (!m_initialQuery || query != *m_initialQuery)) {
        m_titleText.reset();
        m_initialQuery.reset();
    }
    // When the block above has just cleared m_initialQuery, the first half of this test is true
    // and the alternative goes too. Without a title text, the comparison with the initial query
    // decides.
    if (m_alternativeQuery && (!m_initialQuery || query != *m_initialQuery)) m_alternativeQuery.reset();
    RunSearchAsync(query);
    return true;
}

// Gives null when the fragment is detached or sits in another kind of activity, so callers test
// the result before using the backdrop, status or strip.
std::shared_ptr<StreamSearchActivity> StreamSearchFragment::Host() const {
    return std::dynamic_pointer_cast<StreamSearchActivity>(GetActivity());
}

// Both parts are needed: the token tells of cancellation, while IsAdded tells whether the fragment
// is still attached and may touch its screen.
bool StreamSearchFragment::IsCurrent(const Core::CancellationToken& token) const {
    return !token.IsCancellationRequested() && IsAdded();
}

// Builds the request from values saved with the first page instead of reading the settings again.
// If a setting changes while the user scrolls, later pages still follow the same rules as the
// first one and the offsets keep their meaning.
Core::StreamSearchRequest StreamSearchFragment::NextPageRequest() const {
    Core::StreamSearchRequest request;
    request.Query = m_currentQuery.value_or(std::string());
    request.Offset = m_nextOffset;
    request.PageSize = PageSize;
    request.PageLimit = PageLimit;
    request.KnownTotal = m_totalCount;
    request.KnownCount = m_loadedCount;
    request.LanguagePreference = m_languagePreference;
    request.Switch = m_searchSwitch;
    request.Kind = m_searchKind;
    return request;
}

// Runs one search from start to finish: cancel the previous one, clear the selection, wait for
// startup, read the settings, fetch the page, write the history, then replace the rows. Fields
// that describe the results change only after the last await, so a failed or replaced search
// leaves the earlier results and their paging state together.
Core::Task<> StreamSearchFragment::RunSearchAsync(std::string query) {
    if (!m_rowsAdapter || !m_cardPresenter) co_return;
    auto keepAlive = shared_from_this();
    if (m_searchCancellation) m_searchCancellation->Cancel();
    m_searchCancellation.emplace();
    const auto token = m_searchCancellation->Token();
    // Each search takes its own number. If search 4 is waiting when search 5 starts,
    // m_searchNumber becomes 5, and 4 stops at its next check even if the await it resumes from
    // was not given the token.
    const std::uint64_t number = ++m_searchNumber;
    auto current = [this, number, token] { return number == m_searchNumber && IsCurrent(token); };

    m_selectedCard.reset();
    if (auto host = Host()) {
        // The backdrop and title belong to a card of the old results, so they are cleared before
        // the first await and do not linger while the new search loads.
        host->SetBackdrop(std::nullopt);
        host->ShowSelectedTitle(nullptr, std::nullopt);
        host->HideStatus();
    }
    auto services = MainApplication::Services();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto history = services->GetService<Core::ISearchHistoryStore>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto logger = FragmentLogger();

    // The preferred language is only the starting value of the filter. It is read once per
    // fragment, so a later search does not overwrite what the user has chosen in the strip.
    if (!m_languageFilterInitialized) {
        Core::PreferredLanguageSetting preferred(settings);
        auto read = preferred.GetAsync();
        const std::string value = co_await read;
        if (!current()) co_return;
        if (!m_languageFilterInitialized) {
            const std::string code = Core::FileNameFacts::NormalizeLanguage(value);
            // A value that normalises to nothing means no language filter, not a filter on an
            // empty code.
            m_filters.LanguageFilter = code.empty() ? std::nullopt : std::optional<std::string>(code);
            m_languageFilterInitialized = true;
        }
    }

    auto startup = MainApplication::StartupTask();
    const bool started = co_await startup;
    if (!current()) co_return;
    if (!started) {
        if (auto activity = GetActivity()) {
            Platform::Intent intent(activity.get(), LauncherActivity::ClassName);
            // The flags clear the existing task, so Back does not return to a search screen whose
            // startup failed.
            intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
            activity->StartActivity(intent);
        }
        co_return;
    }

    // The lease is a local of the coroutine, so it is given up on every way out, including the
    // early returns and exceptions below.
    std::optional<LoadingIndicatorLease> lease;
    if (auto host = Host()) lease = host->ShowLoading();

    // Declared outside the try block because the values used for this request are saved further
    // down for the following pages.
    Core::SearchPage page;
    std::optional<std::string> language;
    bool searchSwitch = false;
    std::int32_t kind = 0;
    try {
        // This language comes from the preferred audio track and goes into the request. It is
        // separate from m_filters.LanguageFilter, which only decides which loaded cards are
        // visible.
        auto tracks = services->GetRequiredService<Core::ITrackPreferenceStore>();
        auto trackRead = tracks->GetPreferredTrackAsync(source->Id(), Core::TrackKind::Audio, token);
        const auto track = co_await trackRead;
        const std::string code = Core::FileNameFacts::NormalizeLanguage(track);
        if (!code.empty()) language = code;
        Core::SearchSwitchSetting switchSetting(settings);
        auto switchRead = switchSetting.GetAsync(token);
        searchSwitch = co_await switchRead;
        Core::SearchKindSetting kindSetting(settings);
        auto kindRead = kindSetting.GetAsync(token);
        kind = co_await kindRead;
        auto request = SettingsSnapshot::FirstPageRequest(query, PageSize, PageLimit, language, searchSwitch, kind);
        Core::StreamSearchFilter filter(source);
        auto search = filter.RunAsync(request, token);
        page = co_await search;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const Core::HttpRequestException& error) {
        // A replaced search stays silent, so its error does not appear over the results of a newer
        // one.
        if (current()) ShowToast(UiTexts::SearchHttpFailurePrefix() + error.what());
        co_return;
    } catch (const Sources::Webshare::WebshareApiException& error) {
        if (current()) ShowToast(UiTexts::SearchSourceFailurePrefix() + error.Message());
        co_return;
    }
    if (!current()) co_return;

    if (history) {
        // The page is shown even when the history cannot be written.
        try {
            auto add = history->AddQueryAsync(query);
            co_await add;
            // The count follows the query it belongs to. It is the number of entries after
            // grouping, not the source's total.
            auto count = history->SetResultCountAsync(query, page.EntryCount);
            co_await count;
        } catch (const Core::StorageError& error) {
            logger.Warning(error, "The search history could not store {Query}", query);
        }
        // The history writes run without the token, so a newer search may have started meanwhile.
        if (!current()) co_return;
    }
    LogPage(logger, query, page);

    // From here to the end nothing is awaited, so the adapter, the cards and the paging fields
    // change together and no other continuation sees half of them.
    auto results = std::make_shared<Platform::ArrayObjectAdapter>(m_cardPresenter);
    auto cards = BuildCards(page, kind);
    // Keeps the cards that the filters hide as well; ReapplyFilters can then bring them back when
    // a filter is loosened.
    m_loadedCards = cards;
    for (const auto& card : cards) {
        if (MatchesFilters(*card)) results->Add(std::make_shared<StreamItemCardObject>(card));
    }
    m_rowsAdapter->Clear();
    // Clear has already taken the row out of the adapter, so only the reference is dropped.
    // Keeping it would make RemoveSuggestionRow look for a row that is no longer there.
    m_suggestionRow.reset();
    m_currentQuery = query;
    m_sourceId = source->Id();
    m_resultsAdapter = results;
    // The offset counts source items and the loaded count counts entries after grouping. With a
    // SourceCount of 50 and an EntryCount of 45, the next request starts at 50 and reports 45 as
    // known. Using 45 as the offset would fetch five items twice.
    m_nextOffset = page.SourceCount;
    m_loadedCount = page.EntryCount;
    m_totalCount = page.TotalCount;
    m_searchSwitch = searchSwitch;
    m_searchKind = kind;
    m_languagePreference = language;
    m_isLoadingMore = false;

    if (m_titleText) {
        if (auto log = services->GetService<Core::ITitleSearchLog>()) {
            // Not awaited: the log is bookkeeping only.
            log->RecordAsync(*m_titleText, std::chrono::system_clock::now(), m_totalCount);
        }
    }
    // The loop above added the cards in source order, so another order needs a rebuild. This must
    // come after m_resultsAdapter and m_loadedCards are set, since ReapplyFilters works on those.
    if (m_filters.SortOrder != StreamSortOrder::SourceOrder) ReapplyFilters();

    // Tests what the source returned, not what is visible. If the filters hide every card, the row
    // is still added, empty, and the strip lets the user loosen them.
    if (page.EntryCount == 0) {
        if (m_alternativeQuery && *m_alternativeQuery != query) {
            const std::string alternative = *m_alternativeQuery;
            // Cleared before the retry, so an alternative that also finds nothing ends in the
            // status text and does not start a further attempt.
            m_alternativeQuery.reset();
            logger.Information("Nothing found for {Query}, trying {Alternative}", query, alternative);
            ShowToast(TextFormat::Format(UiTexts::SearchTryingAlternative(), query, alternative));
            // The title text and the initial query stay: the retry is still the title's search.
            m_submittingAlternative = true;
            // The flag is raised only around this call, so it marks just the submission made
            // inside it. That submission starts a newer search, which is why this one returns
            // without touching the fields again.
            SubmitQuery(alternative);
            m_submittingAlternative = false;
            co_return;
        }
        if (auto host = Host()) host->ShowStatus(UiTexts::SearchNoResultsTitle(), UiTexts::SearchNoResultsMessage());
        ShowFilterStrip();
        co_return;
    }
    if (auto host = Host()) host->HideStatus();
    // The header shows the source's total, which may be higher than the number of cards loaded or
    // visible so far.
    auto header = std::make_shared<Platform::HeaderItem>(ResultsRowId, ResultsHeaderText(query, m_totalCount));
    m_rowsAdapter->Add(std::make_shared<Platform::ListRow>(header, results));
    ShowFilterStrip();
    // Not awaited: the cards are already on screen, and the work gets this search's token so that
    // it can end with the search.
    AnnotateCardsAsync(*m_sourceId, cards, results, token);
}

// Fetches the next page and appends it to the results on screen. It needs a finished search, and
// m_isLoadingMore lets only one fetch run at a time, since two would ask for the same offset.
// Failures are logged without a toast and clear the flag, so a later selection can try again.
Core::Task<> StreamSearchFragment::LoadMoreAsync() {
    if (m_isLoadingMore || !m_resultsAdapter || !m_currentQuery || !m_sourceId) co_return;
    auto keepAlive = shared_from_this();
    m_isLoadingMore = true;
    const auto token = m_searchCancellation ? m_searchCancellation->Token() : Core::CancellationToken();
    const std::uint64_t number = m_searchNumber;
    // Offset, query and adapter are copied before the await because a newer search may replace the
    // fields while this page is loading.
    const std::int32_t offset = m_nextOffset;
    const std::string query = *m_currentQuery;
    const auto adapter = m_resultsAdapter;
    auto stillCurrent = [this, number, token, adapter, query] {
        return number == m_searchNumber && IsCurrent(token) && m_resultsAdapter == adapter && m_currentQuery &&
               *m_currentQuery == query;
    };
    auto services = MainApplication::Services();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto logger = FragmentLogger();
    Core::SearchPage page;
    try {
        auto request = NextPageRequest();
        Core::StreamSearchFilter filter(source);
        auto search = filter.RunAsync(request, token);
        page = co_await search;
    } catch (const Core::OperationCanceledException&) {
        // The flag is cleared only while this search still owns it; otherwise it could release a
        // load started for newer results.
        if (stillCurrent()) m_isLoadingMore = false;
        co_return;
    } catch (const Core::HttpRequestException& error) {
        logger.Warning(error, "The next page from {Offset} failed", offset);
        if (stillCurrent()) m_isLoadingMore = false;
        co_return;
    } catch (const Sources::Webshare::WebshareApiException& error) {
        logger.Warning(error, "The next page from {Offset} failed: {Code}", offset, error.Code());
        if (stillCurrent()) m_isLoadingMore = false;
        co_return;
    }
    // A newer search owns the fields now (and its own loading flag).
    if (!stillCurrent()) co_return;
    if (page.TotalCount != m_totalCount) {
        logger.Debug("The total changed from {Old} to {New} at {Offset} for {Query}", m_totalCount, page.TotalCount,
                     offset, query);
    }
    // The newest total is taken over because OnItemSelected compares it with the loaded count to
    // decide whether another page is worth asking for.
    m_totalCount = page.TotalCount;
    m_loadedCount += page.EntryCount;
    // Moves by source items, as on the first page: from offset 50, a page with a SourceCount of 50
    // and an EntryCount of 48 leads to offset 100 and adds 48 to the loaded count.
    m_nextOffset += page.SourceCount;
    LogPage(logger, query, page);
    const auto cards = BuildCards(page, m_searchKind);
    for (const auto& card : cards) {
        m_loadedCards.push_back(card);
        if (MatchesFilters(*card)) adapter->Add(std::make_shared<StreamItemCardObject>(card));
    }
    // The loop put the new cards at the end. Under another sort order they may belong between
    // older ones, so the whole row is built again.
    if (m_filters.SortOrder != StreamSortOrder::SourceOrder) ReapplyFilters();
    m_isLoadingMore = false;
    if (m_sourceId) AnnotateCardsAsync(*m_sourceId, cards, adapter, token);
}

// Makes one card per entry and keeps the page's order. Near-duplicates are attached to the card of
// their entry, so a group takes up a single place in the row.
std::vector<std::shared_ptr<StreamItemCardModel>> StreamSearchFragment::BuildCards(const Core::SearchPage& page,
                                                                                   std::int32_t kind) {
    std::vector<std::shared_ptr<StreamItemCardModel>> cards;
    cards.reserve(page.Entries.size());
    for (const auto& entry : page.Entries) {
        auto card = std::make_shared<StreamItemCardModel>(entry.Item);
        card->SetKind(kind);
        if (!entry.Duplicates.empty()) card->SetDuplicates(entry.Duplicates);
        cards.push_back(std::move(card));
    }
    return cards;
}

std::string StreamSearchFragment::ResultsHeaderText(const std::string& query, std::int32_t total) {
    // Formats in two steps: the total becomes a file-count text, which is then put into the header
    // together with the query.
    return TextFormat::Format(UiTexts::SearchResultsHeader(), query, TextFormat::Format(UiTexts::SearchFileCount(), total));
}

// Replaces the suggestion row, so at most one exists. An empty list just removes the old one and
// leaves no bare heading behind.
void StreamSearchFragment::ShowSuggestions(const std::vector<std::string>& suggestions) {
    RemoveSuggestionRow();
    if (!m_rowsAdapter || suggestions.empty()) return;
    auto adapter = std::make_shared<Platform::ArrayObjectAdapter>(std::make_shared<LabeledEntryPresenter>());
    // Shows at most five: of eight suggestions, the last three are left out.
    for (std::size_t i = 0; i < suggestions.size() && i < 5; ++i) {
        adapter->Add(std::make_shared<LabeledEntryObject>(LabeledEntry{suggestions[i]}));
    }
    auto header = std::make_shared<Platform::HeaderItem>(SuggestionRowId, UiTexts::SearchSuggestionsHeading());
    m_suggestionRow = std::make_shared<Platform::ListRow>(header, adapter);
    // Position 0 puts the row above any results that are still on screen.
    m_rowsAdapter->Add(0, m_suggestionRow);
}

void StreamSearchFragment::RemoveSuggestionRow() {
    if (m_rowsAdapter && m_suggestionRow) {
        m_rowsAdapter->Remove(m_suggestionRow);
        m_suggestionRow.reset();
    }
}

// A suggestion is submitted as a new query, and a stream card starts playing from the beginning.
// The exact type test comes before each static_cast, and items of other kinds are ignored.
void StreamSearchFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    if (IsExactly<LabeledEntryObject>(item)) {
        SubmitQuery(static_cast<const LabeledEntryObject&>(*item).Model().Text);
        return;
    }
    if (IsExactly<StreamItemCardObject>(item)) {
        if (auto activity = GetActivity()) PlayItem(*activity, *static_cast<const StreamItemCardObject&>(*item).Model(), false);
    }
}

// Updates the details for the selected item and loads the next page when the selection comes near
// the end of the row. Anything that is not a stream card gives a null card, which clears the
// details and ends here.
void StreamSearchFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item) {
    std::shared_ptr<StreamItemCardModel> card;
    if (IsExactly<StreamItemCardObject>(item)) card = static_cast<const StreamItemCardObject&>(*item).Model();
    m_selectedCard = card;
    ShowSelection(card);
    if (!card || m_isLoadingMore || !m_resultsAdapter || !m_currentQuery || !m_sourceId || m_loadedCount >= m_totalCount) {
        return;
    }
    const int position = m_resultsAdapter->IndexOf(item);
    // With 50 visible cards and a distance of 10, position 40 is the first to trigger a load. The
    // separate test for a negative position matters in short rows: with 3 cards the limit is -7,
    // and a missing item at -1 would pass it.
    if (position >= 0 && position >= m_resultsAdapter->Size() - LoadMoreDistance) LoadMoreAsync();
}

// Shows artwork and a title only when the card has a matched title whose name also fits the
// current query. In all other cases both are cleared, so the details of the previously selected
// card do not stay behind.
void StreamSearchFragment::ShowSelection(const std::shared_ptr<StreamItemCardModel>& card) {
    auto host = Host();
    if (!host) return;
    if (!card) {
        host->SetBackdrop(std::nullopt);
        host->ShowSelectedTitle(nullptr, std::nullopt);
        return;
    }
    const auto& match = card->Title();
    const bool counts = match && m_currentQuery && Core::TitleMatching::IsMatch(*m_currentQuery, match->Name());
    if (!counts) {
        host->SetBackdrop(std::nullopt);
        host->ShowSelectedTitle(nullptr, std::nullopt);
        return;
    }
    host->SetBackdrop(card->ImageUrl());
    host->ShowSelectedTitle(&*match, ScreenHeader::ReadCoreStatus(card->MediaDetails(), card->Name()));
}

void StreamSearchFragment::PlayItem(Platform::Activity& activity, const StreamItemCardModel& card, bool resume) {
    const auto& item = card.Item();
    // m_titleText is set only while the search still belongs to the title the screen was opened
    // for, so after an unrelated query the player starts without it.
    PlayerActivity::Start(&activity, item->Key(), item->Name(), resume, m_titleText, item->Link(),
                          PlayerStartKind::SecondaryScreen, card.IsPasswordProtected());
}

void StreamSearchFragment::ShowToast(const std::string& text) {
    auto activity = GetActivity();
    // Without an activity there is nothing to show the toast on, and the text is dropped.
    if (!activity) return;
    Platform::Toast::MakeText(activity.get(), text, Platform::Toast::LengthLong)->Show();
}

// ---- filters ----

void StreamSearchFragment::ReapplyFilters() {
    // Rebuilds the visible cards from m_loadedCards under the present filters and sort order. It
    // refills the same adapter instead of making a new one, so the row on screen stays connected
    // and a page being loaded still recognises the results as its own.
    if (!m_resultsAdapter) return;
    m_resultsAdapter->Clear();
    for (const auto& card : StreamFilters::Shown(m_filters, m_loadedCards)) {
        m_resultsAdapter->Add(std::make_shared<StreamItemCardObject>(card));
    }
}

// Called after a chooser has changed m_filters. Before the first results there is nothing to
// rebuild or confirm, so it returns early; the new value is kept in m_filters and applies to the
// next search.
void StreamSearchFragment::ApplyFilters(const std::string& confirmation) {
    if (!m_resultsAdapter) return;
    ReapplyFilters();
    UpdateFilterStrip();
    if (auto activity = GetActivity()) {
        Platform::Toast::MakeText(activity.get(), confirmation, Platform::Toast::LengthShort)->Show();
    }
}

// The order is language, resolution, codec, HDR, sort. StripActive and the actions in
// ShowFilterStrip follow the same order, so a change in one must be made in all three.
std::array<std::string, 5> StreamSearchFragment::StripLabels() const {
    return {TextFormat::Format(UiTexts::SearchStripLanguage(), m_filters.LanguageFilter.value_or(UiTexts::SearchAnyLanguage())),
            TextFormat::Format(UiTexts::SearchStripResolution(),
                               m_filters.MinimumResolutionFilter
                                   ? StreamFilters::ResolutionClassName(*m_filters.MinimumResolutionFilter)
                                   : UiTexts::SearchAnyResolution()),
            TextFormat::Format(UiTexts::SearchStripCodec(), m_filters.CodecFilter.value_or(UiTexts::SearchAnyCodec())),
            TextFormat::Format(UiTexts::SearchStripHdr(), m_filters.HdrOnlyFilter ? UiTexts::SearchOn() : UiTexts::SearchOff()),
            TextFormat::Format(UiTexts::SearchStripSort(), StreamFilters::SortOrderLabel(m_filters.SortOrder))};
}

// A filter counts as active when it differs from its neutral state: no value, HDR off, or source
// order.
std::array<bool, 5> StreamSearchFragment::StripActive() const {
    return {m_filters.LanguageFilter.has_value(), m_filters.MinimumResolutionFilter.has_value(),
            m_filters.CodecFilter.has_value(), m_filters.HdrOnlyFilter,
            m_filters.SortOrder != StreamSortOrder::SourceOrder};
}

void StreamSearchFragment::ShowFilterStrip() {
    auto host = Host();
    if (!host || !host->Strip()) return;
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    std::weak_ptr<Platform::Activity> weakHost = host;
    // Builds one callback for each chooser from a pointer to the member function. The strip
    // belongs to the host, so the callback holds both fragment and host weakly and runs only if
    // both still exist.
    auto action = [weak, weakHost](void (StreamSearchFragment::*choose)(Platform::Context*)) {
        return [weak, weakHost, choose] {
            auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
            auto activity = weakHost.lock();
            if (self && activity) ((*self).*choose)(activity.get());
        };
    };
    host->Strip()->SetActions(action(&StreamSearchFragment::ChooseLanguage),
                              action(&StreamSearchFragment::ChooseMinimumResolution),
                              action(&StreamSearchFragment::ChooseCodec), action(&StreamSearchFragment::ChooseHdrOnly),
                              action(&StreamSearchFragment::ChooseSortOrder));
    // Fills in the labels straight away, because SetActions supplies only the callbacks.
    UpdateFilterStrip();
}

void StreamSearchFragment::UpdateFilterStrip() {
    auto host = Host();
    if (!host || !host->Strip()) return;
    host->Strip()->Update(StripLabels(), StripActive());
}

void StreamSearchFragment::ShowFilterMenu(Platform::Context* context) {
    // The switch below goes by position, so the order of these items and its case numbers must
    // change together.
    std::vector<ChoiceItem> items{
        {Platform::Resources::DrawableIcMenuPreferences,
         TextFormat::Format(UiTexts::SearchMenuLanguage(), m_filters.LanguageFilter.value_or(UiTexts::SearchAnyLanguage()))},
        {Platform::Resources::DrawableIcMenuPreferences,
         TextFormat::Format(UiTexts::SearchMenuResolution(),
                            m_filters.MinimumResolutionFilter
                                ? StreamFilters::ResolutionClassName(*m_filters.MinimumResolutionFilter)
                                : UiTexts::SearchAnyResolution())},
        {Platform::Resources::DrawableIcMenuPreferences,
         TextFormat::Format(UiTexts::SearchMenuCodec(), m_filters.CodecFilter.value_or(UiTexts::SearchAnyCodec()))},
        {Platform::Resources::DrawableIcMenuPreferences,
         TextFormat::Format(UiTexts::SearchMenuHdr(), m_filters.HdrOnlyFilter ? UiTexts::SearchOn() : UiTexts::SearchOff())},
        {Platform::Resources::DrawableIcMenuSortAlphabetically,
         TextFormat::Format(UiTexts::SearchMenuSort(), StreamFilters::SortOrderLabel(m_filters.SortOrder))},
    };
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowChoiceList(context, UiTexts::SearchFilterMenuTitle(), std::move(items), [weak, context](int index) {
        auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
        if (!self) return;
        switch (index) {
            case 0: self->ChooseLanguage(context); break;
            case 1: self->ChooseMinimumResolution(context); break;
            case 2: self->ChooseCodec(context); break;
            case 3: self->ChooseHdrOnly(context); break;
            case 4: self->ChooseSortOrder(context); break;
            default: break;
        }
    });
}

namespace {

// Gives the row to preselect in a list that starts with an "any" entry. With options {a, b, c},
// the value b gives 2, while no value gives 0. A value that is not among the options gives 0 as
// well.
template <std::size_t N>
int PositionOf(const std::optional<std::string>& value, const std::array<std::string, N>& options) {
    if (!value) return 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (options[i] == *value) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

void StreamSearchFragment::ChooseLanguage(Platform::Context* context) {
    const auto& options = StreamFilters::LanguageOptions();
    std::vector<std::string> texts{UiTexts::SearchAnyLanguage()};
    texts.insert(texts.end(), options.begin(), options.end());
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    // The callback keeps a reference to the options, so that list must outlive the dialog.
    Dialogs::ShowSingleChoice(context, UiTexts::SearchLanguageTitle(), texts, PositionOf(m_filters.LanguageFilter, options),
                              [weak, &options](int index) {
                                  auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
                                  // The upper bound is inclusive because the dialog has one more
                                  // row than the options. With 4 options, rows 0 to 4 are valid,
                                  // and row 3 means options[2].
                                  if (!self || index < 0 || index > static_cast<int>(options.size())) return;
                                  if (index == 0) {
                                      self->m_filters.LanguageFilter.reset();
                                      self->ApplyFilters(UiTexts::SearchAnyLanguage());
                                      return;
                                  }
                                  self->m_filters.LanguageFilter = options[index - 1];
                                  self->ApplyFilters(TextFormat::Format(UiTexts::SearchMenuLanguage(), options[index - 1]));
                              });
}

// Works like the language chooser, but the rows show the class name of each option while the
// filter stores the option itself.
void StreamSearchFragment::ChooseMinimumResolution(Platform::Context* context) {
    const auto& options = StreamFilters::MinimumResolutionOptions();
    std::vector<std::string> texts{UiTexts::SearchAnyResolution()};
    for (const auto& option : options) texts.push_back(StreamFilters::ResolutionClassName(option));
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowSingleChoice(
        context, UiTexts::SearchResolutionTitle(), texts, PositionOf(m_filters.MinimumResolutionFilter, options),
        [weak, &options](int index) {
            auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
            if (!self || index < 0 || index > static_cast<int>(options.size())) return;
            if (index == 0) self->m_filters.MinimumResolutionFilter.reset();
            else self->m_filters.MinimumResolutionFilter = options[index - 1];
            const std::string value = index == 0 ? UiTexts::SearchAnyResolution()
                                                 : StreamFilters::ResolutionClassName(options[index - 1]);
            self->ApplyFilters(TextFormat::Format(UiTexts::SearchMenuResolution(), value));
        });
}

// Row 0 removes the codec filter; every later row stands for the option one place before it.
void StreamSearchFragment::ChooseCodec(Platform::Context* context) {
    const auto& options = StreamFilters::CodecOptions();
    std::vector<std::string> texts{UiTexts::SearchAnyCodec()};
    texts.insert(texts.end(), options.begin(), options.end());
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowSingleChoice(context, UiTexts::SearchCodecTitle(), texts, PositionOf(m_filters.CodecFilter, options),
                              [weak, &options](int index) {
                                  auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
                                  if (!self || index < 0 || index > static_cast<int>(options.size())) return;
                                  if (index == 0) self->m_filters.CodecFilter.reset();
                                  else self->m_filters.CodecFilter = options[index - 1];
                                  const std::string value = index == 0 ? UiTexts::SearchAnyCodec() : options[index - 1];
                                  self->ApplyFilters(TextFormat::Format(UiTexts::SearchMenuCodec(), value));
                              });
}

void StreamSearchFragment::ChooseHdrOnly(Platform::Context* context) {
    std::vector<std::string> texts{UiTexts::SearchOff(), UiTexts::SearchOn()};
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    // The row numbers double as the value: 0 is off and 1 is on, both for the preselection and for
    // the answer.
    Dialogs::ShowSingleChoice(context, UiTexts::SearchHdrTitle(), texts, m_filters.HdrOnlyFilter ? 1 : 0, [weak](int index) {
        auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
        if (!self || index < 0 || index > 1) return;
        self->m_filters.HdrOnlyFilter = index == 1;
        self->ApplyFilters(TextFormat::Format(UiTexts::SearchMenuHdr(), index == 1 ? UiTexts::SearchOn() : UiTexts::SearchOff()));
    });
}

// This list has no "any" row, since source order is itself one of the choices. A row therefore
// maps straight to SortOrders, and the upper bound is exclusive, unlike in the choosers with an
// extra first row.
void StreamSearchFragment::ChooseSortOrder(Platform::Context* context) {
    std::vector<std::string> texts;
    int selected = 0;
    for (std::size_t i = 0; i < StreamFilters::SortOrders.size(); ++i) {
        texts.push_back(StreamFilters::SortOrderLabel(StreamFilters::SortOrders[i]));
        if (StreamFilters::SortOrders[i] == m_filters.SortOrder) selected = static_cast<int>(i);
    }
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowSingleChoice(context, UiTexts::SearchSortTitle(), texts, selected, [weak](int index) {
        auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
        if (!self || index < 0 || index >= static_cast<int>(StreamFilters::SortOrders.size())) return;
        self->m_filters.SortOrder = StreamFilters::SortOrders[index];
        self->ApplyFilters(TextFormat::Format(UiTexts::SearchSortConfirm(), StreamFilters::SortOrderLabel(self->m_filters.SortOrder)));
    });
}

}  // namespace Tavro::App
