/*
 * Checks which catalogue titles and background jobs CatalogueGate lets through for the current
 * profile. The fixture keeps one set of in-memory preferences, profile context and metadata
 * provider, and a child profile with an age limit; making that child current is what turns the
 * switch on. Most tests choose the profile, build a service container from these shared objects
 * and compare the ids that come back. What the gate does depends on which services are registered,
 * so tests leave some out on purpose.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/tests/uikit/UiKitTestSupport.h"
#include "app/uikit/CatalogueGate.h"
#include "core/di/ServiceCollection.h"
#include "core/search/StreamResolver.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryStreamResolverStore.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "platform/os/Looper.h"

namespace Tavro::App::Tests {
namespace {

using namespace Core;
using Core::Testing::FakeMetadataProvider;

CatalogTitle Title(std::string id, std::vector<std::string> genres = {}) {
    CatalogTitleVariant variant;
    variant.Id = std::move(id);
    // Reads variant.Id, because id itself has been moved from by now.
    variant.Name = "Title " + variant.Id;
    variant.Genres = std::move(genres);
    return CatalogTitle({variant});
}

// Keeps the order of the titles, so comparing ids also checks their order.
std::vector<std::string> Ids(const std::vector<CatalogTitle>& titles) {
    std::vector<std::string> ids;
    for (const auto& title : titles) ids.push_back(title.Id());
    return ids;
}

std::vector<std::string> JobIds(const std::vector<BackgroundJob>& jobs) {
    std::vector<std::string> ids;
    for (const auto& job : jobs) ids.push_back(job.Id);
    return ids;
}

// The file key is derived from the id: Job("1") gets "file-1", the key under which the job test
// stores its title.
BackgroundJob Job(std::string id) { return BackgroundJob(id, "demo", "file-" + id, "Job " + id, std::nullopt, 0, BackgroundJobState::Queued); }

// Answers the switch from a pool thread a moment later, as a store on disk would.
class SlowPreferences final : public InMemoryUserPreferences {
public:
    Task<bool> GetCatalogueOnlyAsync(std::string profileId, CancellationToken token) override {
        // The stored answer is read at once on the calling thread; the pool task only delays a
        // copy of it and never touches the preferences.
        auto answer = InMemoryUserPreferences::GetCatalogueOnlyAsync(profileId, token).Result();
        return Task<>::Run([answer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return answer;
        });
    }
};

class CatalogueGateTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        preferences->LoadAsync().Wait();
        // This is a copy taken before the age limit is set, so only its Id should be relied on.
        child = preferences->CreateProfileAsync("Kid", "#43A047", std::nullopt).Result();
        preferences->SetProfileAgeLimitAsync(child.Id, 6).Wait();
    }

    // No flag is stored for the switch: it counts as on when the current profile is the child with
    // a limit of 6, and as off for the default profile.
    void SwitchOn(bool on) { profiles->SetCurrentProfileId(on ? child.Id : std::string(DefaultProfileId)); }

    // Services with or without a metadata provider; filter none uses the real StreamResolver.
    CatalogueGate::Services Build(bool withProvider, std::shared_ptr<CatalogueTitleFilter> filter = nullptr,
                                  bool withProfiles = true) {
        ServiceCollection services;
        if (withProfiles) {
            services.AddSingleton<IProfileContext>(profiles);
            services.AddSingleton<IUserPreferences>(preferences);
        }
        if (withProvider) {
            services.AddSingleton<IMetadataProvider>(provider);
            // The resolver gets the fixture's own provider, preferences and profiles, so a later
            // SwitchOn also changes what it filters.
            services.AddSingleton<StreamResolver>(std::make_shared<StreamResolver>(
                std::make_shared<InMemoryStreamResolverStore>(), provider, preferences, profiles,
                std::make_shared<InMemoryAppSettings>()));
        }
        if (filter) services.AddSingleton<CatalogueTitleFilter>(filter);
        return services.BuildServiceProvider();
    }

    std::shared_ptr<InMemoryUserPreferences> preferences = std::make_shared<InMemoryUserPreferences>();
    std::shared_ptr<InMemoryProfileContext> profiles = std::make_shared<InMemoryProfileContext>();
    std::shared_ptr<FakeMetadataProvider> provider = std::make_shared<FakeMetadataProvider>();
    UserProfile child;
};

TEST_F(CatalogueGateTest, TitleListsByProviderAndSwitch) {
    const std::vector<CatalogTitle> titles{Title("family", {"Family"}), Title("horror", {"Horror"})};
    // The switch alone matters without a provider: off shows both titles, on shows none. With a
    // provider and the switch on, the limit of 6 keeps the Family title and drops the Horror one.
    struct Case {
        bool provider;
        bool on;
        std::vector<std::string> expected;
    };
    for (const auto& c : {Case{false, false, {"family", "horror"}}, Case{false, true, {}},
                          Case{true, false, {"family", "horror"}}, Case{true, true, {"family"}}}) {
        SwitchOn(c.on);
        auto services = Build(c.provider);
        EXPECT_EQ(Await(CatalogueGate::IsSetAsync(services)), c.on);
        EXPECT_EQ(Ids(Await(CatalogueGate::LoadTitlesAsync(services, titles))), c.expected)
            << "provider " << c.provider << " switch " << c.on;
    }
}

TEST_F(CatalogueGateTest, WithAProviderTheFilterDecidesWhateverTheSwitch) {
    auto calls = std::make_shared<int>(0);
    auto filter = std::make_shared<CatalogueTitleFilter>();
    filter->Filter = [calls](std::vector<CatalogTitle> titles, CancellationToken) {
        ++*calls;
        // Dropping the last title leaves just "a", a result that neither showing both titles nor
        // hiding both could give.
        titles.pop_back();
        return Task<>::FromResult(std::move(titles));
    };
    for (bool on : {false, true}) {
        SwitchOn(on);
        EXPECT_EQ(Ids(Await(CatalogueGate::LoadTitlesAsync(Build(true, filter), {Title("a"), Title("b")}))),
                  std::vector<std::string>{"a"});
    }
    // One call per pass, so the filter is asked even while the switch is off.
    EXPECT_EQ(*calls, 2);
}

TEST_F(CatalogueGateTest, JobsKeepTheirOrderAndNeedAnExactlyMatchingAllowedTitle) {
    // Job 2 gets no title on purpose. Jobs 1, 3, 4 and 5 map to tt1, TT2, tt3 and tt9, and the
    // filter below allows tt3, tt2 and tt1. Job 3 fails on letter case, job 5 isn't allowed and
    // job 2 has nothing to match, which leaves 1 and 4 in the order of the jobs, not of the
    // filter.
    provider->RememberTitleAsync("demo", "file-1", Title("tt1")).Wait();
    provider->RememberTitleAsync("demo", "file-3", Title("TT2")).Wait();
    provider->RememberTitleAsync("demo", "file-4", Title("tt3")).Wait();
    provider->RememberTitleAsync("demo", "file-5", Title("tt9")).Wait();
    std::vector<std::string> filtered;
    auto filter = std::make_shared<CatalogueTitleFilter>();
    filter->Filter = [&filtered](std::vector<CatalogTitle> titles, CancellationToken) {
        filtered = Ids(titles);
        // Allowed, in another order and with one key in another letter case.
        return Task<>::FromResult(std::vector<CatalogTitle>{Title("tt3"), Title("tt2"), Title("tt1")});
    };
    const std::vector<BackgroundJob> jobs{Job("1"), Job("2"), Job("3"), Job("4"), Job("5")};

    SwitchOn(true);
    EXPECT_EQ(JobIds(Await(CatalogueGate::LoadFilteredTitlesAsync(Build(true, filter), jobs))),
              (std::vector<std::string>{"1", "4"}));
    // The filter receives the ids in job order and with their letter case kept; job 2 adds
    // nothing.
    EXPECT_EQ(filtered, (std::vector<std::string>{"tt1", "TT2", "tt3", "tt9"}));

    SwitchOn(false);
    // With the switch off and no provider the jobs pass untouched, even the one without a title.
    EXPECT_EQ(JobIds(Await(CatalogueGate::LoadFilteredTitlesAsync(Build(false), jobs))),
              (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(CatalogueGateTest, AnEmptyJobListReadsNoSwitch) {
    // Without profile services a read of the switch would fail.
    auto services = Build(false, nullptr, false);
    EXPECT_TRUE(Await(CatalogueGate::LoadFilteredTitlesAsync(services, {})).empty());
    // Proves the point of the line above: these same services throw once the switch is really
    // read, so the empty list must have returned before that.
    EXPECT_THROW(Await(CatalogueGate::IsSetAsync(services)), InvalidOperationException);
}

// IsSet blocks its caller until the answer is there. If finishing the read needed the main thread,
// this call would wait for itself and never return; the delay of 20 ms makes it likely that the
// answer is still pending when the wait begins.
TEST_F(CatalogueGateTest, IsSetReturnsOnTheBlockedMainThread) {
    auto slow = std::make_shared<SlowPreferences>();
    slow->LoadAsync().Wait();
    auto kid = slow->CreateProfileAsync("Kid", "#43A047", std::nullopt).Result();
    slow->SetProfileAgeLimitAsync(kid.Id, 12).Wait();
    profiles->SetCurrentProfileId(kid.Id);
    ServiceCollection collection;
    collection.AddSingleton<IProfileContext>(profiles);
    collection.AddSingleton<IUserPreferences>(std::static_pointer_cast<IUserPreferences>(slow));
    auto services = collection.BuildServiceProvider();
    // Without this the test could pass from another thread and prove nothing.
    ASSERT_TRUE(Platform::IsMainThread());
    EXPECT_TRUE(CatalogueGate::IsSet(services));
    // The same services now give the opposite answer, so the result must follow the current
    // profile and not be kept from the first call.
    profiles->SetCurrentProfileId(std::string(DefaultProfileId));
    EXPECT_FALSE(CatalogueGate::IsSet(services));
    EXPECT_THROW(CatalogueGate::IsSet(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App::Tests
