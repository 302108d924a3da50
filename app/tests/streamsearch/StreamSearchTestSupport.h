/*
 * Test support for the stream search screen: a job service that records calls instead of running
 * jobs, a fixture that runs the application over in-memory stores, and a builder for catalogue
 * titles. A test fills the fixture's fields and the inherited source, then calls Start(), which
 * registers those same objects with the application, and then Open(), which launches the screen
 * and drains the main loop. Because the test and the application share the objects, a test scripts
 * input and reads results directly on them. Work on other threads is awaited with RunUntil(), and
 * the absence of work is checked after Settle().
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/streamsearch/StreamSearchActivity.h"
#include "app/streamsearch/StreamSearchFragment.h"
#include "app/tests/host/HostFixture.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/search/TitleSearchService.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryJobStore.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryMediaDetailsStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryStreamItem.h"
#include "platform/app/Intent.h"
#include "platform/leanback/ObjectAdapter.h"

namespace Tavro::App::TestSupport {

// A job service that only records what the screen asks of it.
class RecordingJobService : public Core::IJobService {
public:
    Core::Task<Core::BackgroundJob> StartJobAsync(std::shared_ptr<Core::IStreamSource>,
                                                  std::shared_ptr<const Core::IStreamItem> item,
                                                  std::optional<std::string>, Core::CancellationToken = {}) override {
        // Keys are kept in call order, and the same key appears twice if it is started twice.
        Started.push_back(item->Key());
        Core::BackgroundJob job;
        // The id is the same for every job, so tests tell starts apart by the item keys in
        // Started, not by job id.
        job.Id = "0123456789abcdef0123456789abcdef";
        job.ItemKey = item->Key();
        job.Name = item->Name();
        return Core::Task<Core::BackgroundJob>::FromResult(job);
    }
    Core::Task<> PauseJobAsync(std::string, Core::CancellationToken = {}) override { return Core::Task<>::CompletedTask(); }
    Core::Task<std::optional<Core::BackgroundJob>> ResumeJobAsync(std::shared_ptr<Core::IStreamSource>, std::string,
                                                                  Core::CancellationToken = {}) override {
        // An empty optional is a successful answer that carries no job, so callers take their path
        // for nothing resumed.
        return Core::Task<std::optional<Core::BackgroundJob>>::FromResult(std::optional<Core::BackgroundJob>());
    }
    Core::Task<std::int32_t> PauseAllJobsAsync(Core::CancellationToken = {}) override {
        return Core::Task<std::int32_t>::FromResult(0);
    }
    Core::Task<std::vector<Core::BackgroundJob>> ResumeAllJobsAsync(std::shared_ptr<Core::IStreamSource>,
                                                                    Core::CancellationToken = {}) override {
        return Core::Task<std::vector<Core::BackgroundJob>>::FromResult(std::vector<Core::BackgroundJob>());
    }
    Core::Task<> RemoveJobAsync(std::string jobId, Core::CancellationToken = {}) override {
        Removed.push_back(jobId);
        return Core::Task<>::CompletedTask();
    }
    // Nothing in this class raises the event. It is handed out by reference, so a test can raise
    // progress on the same object the screen subscribes to.
    Core::JobProgressChangedEvent& ProgressChanged() override { return m_progress; }

    std::vector<std::string> Started;
    std::vector<std::string> Removed;

private:
    Core::JobProgressChangedEvent m_progress;
};

// The real application with the stream search screen over in-memory stores, a scripted catalogue
// and a recording job service.
class StreamSearchFixture : public HostFixture {
protected:
    // This has to stay above library, because members are initialised in declaration order and the
    // library store is built from it.
    std::shared_ptr<Core::InMemoryProfileContext> profiles = std::make_shared<Core::InMemoryProfileContext>();
    std::shared_ptr<Core::ILibraryStore> library = std::make_shared<Core::InMemoryLibraryStore>(profiles);
    std::shared_ptr<Core::InMemoryMediaDetailsStore> mediaDetails = std::make_shared<Core::InMemoryMediaDetailsStore>();
    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata =
        std::make_shared<Core::Testing::FakeMetadataProvider>();
    std::shared_ptr<Core::Testing::InMemoryJobStore> jobs = std::make_shared<Core::Testing::InMemoryJobStore>();
    std::shared_ptr<RecordingJobService> jobService = std::make_shared<RecordingJobService>();
    // Null until Start() has run, which lets a helper that may be called repeatedly see whether
    // the application is already up.
    std::shared_ptr<MainApplication> app;
    // Registrations of one test, after the fixture's.
    std::function<void(Core::ServiceCollection&)> extraRegistrations;

    // Fill the stores and set extraRegistrations before calling this. The lambda has to be
    // assigned before StartApplication(), and it captures the fixture, so it must not be run after
    // the fixture is gone.
    void Start() {
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::ILibraryStore>(library);
            services.AddSingleton<Core::IMediaDetailsStore>(mediaDetails);
            services.AddSingleton<Core::IMetadataProvider>(metadata);
            // The same fake stands behind both metadata interfaces and the title search below, so
            // one scripted list answers them alike.
            services.AddSingleton<Core::IMetadataLookup>(metadata);
            services.AddSingleton<Core::TitleSearchService>(std::make_shared<Core::TitleSearchService>(
                std::make_shared<Core::SearchCache>(metadata), metadata));
            services.AddSingleton<Core::IJobStore>(jobs);
            services.AddSingleton<Core::IJobService>(jobService);
            if (extraRegistrations) extraRegistrations(services);
        };
        app = StartApplication();
        // An already completed startup task means that code awaiting it goes straight on.
        MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
    }

    // The key doubles as the last part of the item's address, so distinct keys also give distinct
    // addresses. The size is fixed at 1000.
    std::shared_ptr<const Core::Testing::InMemoryStreamItem> AddFile(const std::string& key, const std::string& name) {
        return source->AddFile({key, name, 1000, "http://127.0.0.1/" + key, std::nullopt});
    }

    // With nullopt the query extra is left out altogether, which is not the same as passing an
    // empty query. Start() must have run, since the intent is built from app.
    std::shared_ptr<StreamSearchActivity> Open(std::optional<std::string> query) {
        Platform::Intent intent(app.get(), StreamSearchActivity::ClassName);
        if (query) intent.PutExtra(StreamSearchActivity::ExtraQuery, *query);
        auto activity = harness->StartActivity<StreamSearchActivity>(intent);
        harness->Layout();
        harness->RunUntilIdle();
        return activity;
    }

    // Gives null when the container holds no fragment or one of another type, so a test should
    // check the result before using it.
    static std::shared_ptr<StreamSearchFragment> FragmentOf(const std::shared_ptr<StreamSearchActivity>& activity) {
        return std::dynamic_pointer_cast<StreamSearchFragment>(
            activity->GetSupportFragmentManager().FindFragmentById(StreamSearchActivity::FragmentContainerId()));
    }

    // Runs the main loop until the condition holds (the stores work on other threads meanwhile).
    bool RunUntil(const std::function<bool()>& condition) {
        // The limit is in real time and the loop never advances the harness clock. A test that
        // waits for a delayed action must call Advance() first, or the wait can run the full 20
        // seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition can turn true halfway through a chain of posted work, so the rest is
        // drained and laid out before the test looks at the views.
        harness->RunUntilIdle();
        harness->Layout();
        return true;
    }

    // Runs the loop for a moment so that work that should not happen has had its chance.
    void Settle() {
        // Twenty rounds of 2 ms give other threads at least 40 ms of real time. The harness clock
        // stands still here, so delays have to be advanced separately.
        for (int i = 0; i < 20; ++i) {
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Returns copies of the requests whose component is the given name, in the order the harness
    // lists them.
    std::vector<Platform::Intent> Started(const std::string& name) {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == name) found.push_back(started.Request);
        }
        return found;
    }

    // The cast is unchecked: the adapter must hold a StreamItemCardObject at this position, and
    // the position must exist.
    static std::shared_ptr<StreamItemCardModel> CardAt(const std::shared_ptr<Platform::ArrayObjectAdapter>& adapter,
                                                       int position) {
        return static_cast<const StreamItemCardObject&>(*adapter->Get(position)).Model();
    }

    // Opens the screen for the query and waits until the row holds `count` cards and every
    // annotation has logged its count.
    std::shared_ptr<StreamSearchActivity> OpenAndAnnotate(const std::string& query, int count) {
        auto activity = Open(query);
        auto fragment = FragmentOf(activity);
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // timeout the test is marked failed but still receives the activity.
        EXPECT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == count; }));
        EXPECT_TRUE(RunUntil([&] { return LogsContain("files got a title match"); }));
        return activity;
    }
};

// The backdrop address is built from variant.Id because id has already been moved from. For the id
// "tt1" its last part is "backdrop-tt1.jpg". No poster is set.
inline Core::CatalogTitle MakeTitle(std::string id, std::string name, std::optional<std::int32_t> year = std::nullopt) {
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    variant.BackdropUri = "http://127.0.0.1:1/backdrop-" + variant.Id + ".jpg";
    return Core::CatalogTitle({variant});
}

}  // namespace Tavro::App::TestSupport
