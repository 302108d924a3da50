/*
 * Gives the catalogue screen tests a scripted metadata provider and a fixture that runs the
 * application against it. A test scripts pages, section titles, holds or failures on the provider,
 * calls Start to register it and launch the application, then opens a screen and pumps the main
 * loop until the awaited state shows. Lookups from the screen are recorded under a mutex and
 * answered from the script, so a test can check both what was asked and what was drawn. The
 * remaining helpers read the screen back as plain values: intents, status title, card names and
 * row header ids.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/host/HostFixture.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/UiKitResources.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/testing/FakeMetadataProvider.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/view/View.h"
#include "platform/widget/TextView.h"

namespace Tavro::App::TestSupport {

// Builds a title with a single variant, so the id, name, year and alternative name given here are
// all there is to match or show. An absent year or alternative name stays unset rather than
// becoming zero or an empty text.
inline Core::CatalogTitle Title(const std::string& id, const std::string& name, std::optional<std::int32_t> year = std::nullopt,
                                std::optional<std::string> alternative = std::nullopt) {
    Core::CatalogTitleVariant variant;
    variant.Id = id;
    variant.Name = name;
    variant.Year = year;
    variant.AlternativeName = std::move(alternative);
    return Core::CatalogTitle({variant});
}

// The fake catalogue with searches and section titles the test answers: each search (kind, text,
// page) and each section request is recorded; scripted pages answer at once unless the test holds
// them, in which case the test completes each held request in any order it likes.
class ScriptedCatalogue : public Core::Testing::FakeMetadataProvider {
public:
    // One recorded lookup. Films and series share the struct and differ by the flag; a section
    // request leaves the text empty, and a search leaves the mode at 0.
    struct Request {
        bool Series = false;
        std::string Text;
        std::int32_t Number = 0;  // the page of a search, the section id of a section request
        std::int32_t Mode = 0;
        // Null when the lookup was answered at once. Copies of a request share this source, so
        // completing it through a copy from Searches() or Sections() completes the very task the
        // screen is waiting on.
        std::shared_ptr<Core::TaskCompletionSource<TitleList>> Held;
    };

    // The page of a search (films or series); unscripted pages are empty.
    void SetPage(bool series, std::int32_t page, TitleList titles) { m_pages[{series, page}] = std::move(titles); }
    // Answers of a search text, whatever the page (page 1 only).
    void SetSearch(bool series, const std::string& text, TitleList titles) { m_searches[{series, text}] = std::move(titles); }
    // Keyed by the section id alone: a film section and a series section with the same id get the
    // same titles, and so do all modes.
    void SetSectionTitles(std::int32_t id, TitleList titles) { m_sectionTitles[id] = std::move(titles); }
    // Looked at when a lookup arrives, so switching it off later does not release requests already
    // held; the test has to complete those itself.
    bool holdSearches = false;
    bool holdSections = false;
    // Fails every search that is not held, even one with scripted titles. A held search ignores
    // it, because the hold is checked first.
    std::exception_ptr searchFailure;
    std::exception_ptr sectionFailure;

    // Returns a copy made under the lock, so the test can index into it while further searches are
    // being recorded. The copy does not grow; call again to see newer requests.
    std::vector<Request> Searches() const {
        std::lock_guard lock(m_mutex);
        return m_searchCalls;
    }
    std::vector<Request> Sections() const {
        std::lock_guard lock(m_mutex);
        return m_sectionCalls;
    }

    // The year, the language and the cancellation token are dropped, so a test cannot see them in
    // the recorded request and a cancelled search is still recorded and answered.
    Core::Task<TitleList> SearchFilmsAsync(std::string text, std::optional<std::int32_t>, std::int32_t page, Language,
                                           Core::CancellationToken = {}) override {
        return Search(false, std::move(text), page);
    }
    Core::Task<TitleList> SearchSeriesAsync(std::string text, std::optional<std::int32_t>, std::int32_t page, Language,
                                            Core::CancellationToken = {}) override {
        return Search(true, std::move(text), page);
    }
    // The mode is only recorded. It does not change the answer, so a test that switches modes must
    // look at the request to see the difference.
    Core::Task<TitleList> GetCategoryTitlesAsync(std::int32_t id, Language, std::int32_t mode,
                                                 Core::CancellationToken = {}) override {
        return Section(false, id, mode);
    }
    Core::Task<TitleList> GetOtherCategoryTitlesAsync(std::int32_t id, Language, std::int32_t mode,
                                                      Core::CancellationToken = {}) override {
        return Section(true, id, mode);
    }

private:
    // Records the search, then picks the answer in a fixed order: held, failed, scripted by text,
    // scripted by page, empty. The record comes first in each branch, so failed and unscripted
    // searches count too.
    Core::Task<TitleList> Search(bool series, std::string text, std::int32_t page) {
        std::lock_guard lock(m_mutex);
        Request request{series, text, page, 0, nullptr};
        if (holdSearches) {
            request.Held = std::make_shared<Core::TaskCompletionSource<TitleList>>();
            // The source has to be in place before this push, since the vector stores a copy;
            // pushed earlier, the recorded request would have a null Held and the test could never
            // complete it.
            m_searchCalls.push_back(request);
            return request.Held->GetTask();
        }
        m_searchCalls.push_back(request);
        if (searchFailure) return Core::Task<>::FromException<TitleList>(searchFailure);
        // A scripted text takes over from the scripted pages. With SetSearch(false, "A", ...) in
        // place, page 1 of "A" gives those titles and page 2 is empty, even if SetPage(false, 2,
        // ...) was also called.
        if (auto found = m_searches.find({series, text}); found != m_searches.end()) {
            return Core::Task<>::FromResult(page == 1 ? found->second : TitleList{});
        }
        // Pages are found by kind and number without the text, so page 1 answers "A" and "AC" with
        // the same titles. Any narrowing by prefix seen in a test is therefore the screen's own
        // work.
        auto found = m_pages.find({series, page});
        return Core::Task<>::FromResult(found == m_pages.end() ? TitleList{} : found->second);
    }

    // The section counterpart of Search, with the same order of hold, failure and script. The
    // series flag and the mode go into the record but play no part in finding the titles.
    Core::Task<TitleList> Section(bool series, std::int32_t id, std::int32_t mode) {
        std::lock_guard lock(m_mutex);
        Request request{series, {}, id, mode, nullptr};
        if (holdSections) {
            request.Held = std::make_shared<Core::TaskCompletionSource<TitleList>>();
            m_sectionCalls.push_back(request);
            return request.Held->GetTask();
        }
        m_sectionCalls.push_back(request);
        if (sectionFailure) return Core::Task<>::FromException<TitleList>(sectionFailure);
        auto found = m_sectionTitles.find(id);
        return Core::Task<>::FromResult(found == m_sectionTitles.end() ? TitleList{} : found->second);
    }

    // Mutable so that the const accessors can lock it. It guards the recorded calls and is held
    // while a scripted answer is looked up; the setters do not take it, so scripting belongs
    // before the lookups start.
    mutable std::mutex m_mutex;
    std::map<std::pair<bool, std::int32_t>, TitleList> m_pages;
    std::map<std::pair<bool, std::string>, TitleList> m_searches;
    std::map<std::int32_t, TitleList> m_sectionTitles;
    std::vector<Request> m_searchCalls;
    std::vector<Request> m_sectionCalls;
};

// The real application on the harness with the scripted catalogue (or none, or one without
// lookups) and a catalogue gate that lets every title through.
class CatalogueScreenFixture : public HostFixture {
protected:
    // What the application finds as its metadata provider: the scripted catalogue itself, the same
    // catalogue behind a wrapper without lookups, or a registration whose factory yields null.
    enum class Catalogue { Full, WithoutLookup, None };

    // Exists before Start so that a test can script it first. The registrations read this member
    // when they run, so a test that swaps in another catalogue must do so before calling Start.
    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    std::shared_ptr<MainApplication> app;

    // Sets the registrations and then starts the application; the order matters because the
    // services are built from what moreRegistrations holds at that moment. Everything scripted for
    // the first load should be in place before a screen is opened.
    void Start(Catalogue kind = Catalogue::Full) {
        moreRegistrations = [this, kind](Core::ServiceCollection& services) {
            if (kind == Catalogue::Full) {
                services.AddSingleton<Core::IMetadataProvider>(catalogue);
            } else if (kind == Catalogue::WithoutLookup) {
                services.AddSingleton<Core::IMetadataProvider>(
                    std::make_shared<Core::Testing::FakeMetadataProviderWithoutLookup>(catalogue));
            } else {
                // Registers the service with a factory returning null instead of leaving the
                // registration out, so this case covers a provider that resolves to nothing.
                services.AddSingleton<Core::IMetadataProvider>(
                    [](Core::ServiceProvider&) -> std::shared_ptr<Core::IMetadataProvider> { return nullptr; });
            }
            // Hands every title back unchanged, so when a title is absent from a screen the gate
            // is not the cause.
            auto filter = std::make_shared<CatalogueTitleFilter>();
            filter->Filter = [](std::vector<Core::CatalogTitle> titles, Core::CancellationToken) {
                return Core::Task<>::FromResult(std::move(titles));
            };
            services.AddSingleton<CatalogueTitleFilter>(filter);
        };
        app = StartApplication();
        // An already completed startup task, so a screen that waits for startup is not held up.
        MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
    }

    template <class A>
    std::shared_ptr<A> Open(Platform::Intent intent) {
        // Starts the screen, lays it out so views have sizes, and drains the main loop once. It
        // does not wait for work on other threads, so loaded content needs a RunUntil afterwards.
        auto activity = harness->StartActivity<A>(intent);
        harness->Layout();
        harness->RunUntilIdle();
        return activity;
    }

    // Runs the main loop until the condition holds (settings are read on the pool).
    bool RunUntil(const std::function<bool()>& condition) {
        // Measured in real time, not on the harness clock, because the work waited for runs on
        // real threads. A condition that never holds costs 20 seconds and then returns false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            // Gives the pool threads a chance to run; without the pause the loop would spin on an
            // idle main loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }

    // Lets pending pool work and the main loop settle (for "nothing more happens" checks).
    void Settle() {
        // At least 100 ms of real time (50 rounds of 2 ms). A check made afterwards shows only
        // that nothing happened within that span.
        for (int i = 0; i < 50; ++i) {
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        harness->Layout();
    }

    // Covers every intent recorded by the harness so far, in recorded order, and filters by exact
    // component name. Tests can therefore match results by index to the clicks that caused them.
    std::vector<Platform::Intent> Started(const std::string& name) {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == name) found.push_back(started.Request);
        }
        return found;
    }

    // Returns the screen now on top. The pointer passed in still refers to the old instance, so
    // checks on restored state must use the returned one.
    template <class A>
    std::shared_ptr<A> Recreate(const std::shared_ptr<A>& activity) {
        harness->GetPlatform().Activities().Recreate(*activity);
        harness->Layout();
        harness->RunUntilIdle();
        return harness->TopActivity<A>();
    }

    // The title line of the shown status panel; "" while the panel is hidden.
    static std::string StatusTitle(Platform::Activity& activity) {
        auto panel = activity.FindViewById(UiKitResources::StatusPanelId());
        auto title = activity.FindViewById<Platform::TextView>(UiKitResources::StatusTitleId());
        // A missing panel or title view also reads as "", so an empty result alone does not prove
        // that the panel exists and is hidden.
        if (!panel || !title || panel->GetVisibility() != Platform::View::Visible) return std::string();
        return title->GetText();
    }

    // A null adapter gives an empty list. Cards of other types are skipped, so an index in the
    // result need not be the card's position in the adapter.
    static std::vector<std::string> Names(const std::shared_ptr<Platform::ObjectAdapter>& cards) {
        std::vector<std::string> names;
        for (int i = 0; cards && i < cards->Size(); ++i) {
            auto item = cards->Get(i);
            // The exact type check is what makes the static_cast valid; loosening it would need a
            // different cast.
            if (IsExactly<TitleCardObject>(item)) names.push_back(static_cast<const TitleCardObject&>(*item).Model().Name());
        }
        return names;
    }

    static std::vector<std::int64_t> HeaderIds(const std::shared_ptr<Platform::ArrayObjectAdapter>& rows) {
        std::vector<std::int64_t> ids;
        for (int i = 0; rows && i < rows->Size(); ++i) {
            auto row = std::dynamic_pointer_cast<Platform::ListRow>(rows->Get(i));
            // A row that is no ListRow or has no header gives 0 instead of being skipped, so each
            // id stays at its row's position and an unexpected row shows up in the comparison.
            ids.push_back(row && row->GetHeaderItem() ? row->GetHeaderItem()->GetId() : 0);
        }
        return ids;
    }
};

}  // namespace Tavro::App::TestSupport
