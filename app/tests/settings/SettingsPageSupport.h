/*
 * Extends the guided-settings fixture with the services the settings pages ask for and builds them
 * in SetUp, after the base fixture is ready. A derived fixture or a test adds services by setting
 * extraRegistrations and calling BuildServices again. The current profile's id lives in
 * profileContext, while the profiles themselves live in profiles, so a test that switches to a
 * named profile has to touch both. OpenPage, Ids and Description then open a page and read its
 * rows.
 */
#pragma once

// The settings screen's tests: the guided-settings fixture with the stores the pages read (library,
// search history, search cache, resolver store, profiles) as in-memory fakes, and helpers for the
// rows of the step shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings/MaintenanceStep.h"
#include "app/settings/SettingsMenuStep.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemorySearchHistoryStore.h"
#include "core/testing/InMemoryStreamResolverStore.h"
#include "core/testing/InMemoryTitleSearchLog.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {

class SettingsPageTest : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        store = memoryStore;
        // Reads the members through this each time the services are built, so a later
        // BuildServices picks up changes made after SetUp.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::ILibraryStore>(library);
            services.AddSingleton<Core::ISearchHistoryStore>(searchHistory);
            services.AddSingleton<Core::ITitleSearchLog>(searchLog);
            services.AddSingleton<Core::IStreamResolverStore>(resolverStore);
            services.AddSingleton<Core::IUserPreferences>(profiles);
            services.AddSingleton<Core::IProfileContext>(profileContext);
            // Empty unless a test has set it, and calling an empty function would throw. It runs
            // last, after the fixture's own registrations.
            if (extraRegistrations) extraRegistrations(services);
        };
        BuildServices();
    }

    // A page as the root of a host activity.
    std::shared_ptr<MaintenanceStep> OpenPage(SettingsMenuEntry entry) {
        OpenStep([entry] { return MaintenanceStep::Create(entry); });
        return Step<MaintenanceStep>();
    }

    // Keeps the order in which the rows are shown, so comparing the result also checks their
    // order.
    static std::vector<std::int64_t> Ids(const std::shared_ptr<Platform::GuidedStepSupportFragment>& step) {
        std::vector<std::int64_t> ids;
        for (const auto& action : step->GetActions()) ids.push_back(action->GetId());
        return ids;
    }
    static std::string Description(const std::shared_ptr<Platform::GuidedStepSupportFragment>& step, std::int64_t id) {
        auto action = step->FindActionById(id);
        // An existing row without a description gives an empty string; a row that is not there
        // gives "<no row>", so a failed comparison tells the two apart.
        return action ? action->GetDescription().value_or(std::string()) : std::string("<no row>");
    }

    std::shared_ptr<Core::InMemorySettingsStore> memoryStore = std::make_shared<Core::InMemorySettingsStore>();
    // Shared by the library and the search history and registered as a service too, so all of them
    // follow the same current profile. It has to stay declared above the two stores that are built
    // from it.
    std::shared_ptr<Core::InMemoryProfileContext> profileContext = std::make_shared<Core::InMemoryProfileContext>();
    std::shared_ptr<Core::InMemoryLibraryStore> library = std::make_shared<Core::InMemoryLibraryStore>(profileContext);
    std::shared_ptr<Core::InMemorySearchHistoryStore> searchHistory =
        std::make_shared<Core::InMemorySearchHistoryStore>(profileContext);
    std::shared_ptr<Core::InMemoryTitleSearchLog> searchLog = std::make_shared<Core::InMemoryTitleSearchLog>();
    std::shared_ptr<Core::InMemoryStreamResolverStore> resolverStore = std::make_shared<Core::InMemoryStreamResolverStore>();
    std::shared_ptr<Core::InMemoryUserPreferences> profiles = std::make_shared<Core::InMemoryUserPreferences>();
    std::function<void(Core::ServiceCollection&)> extraRegistrations;
};

}  // namespace Tavro::App::Tests
