/*
 * Sets up the application with a fake catalogue and a fake trailer provider and puts an empty
 * screen on top, from which tests can open dialogs and links. Tests change the public members
 * first and then call Start, which reads them while registering the services. After that they pump
 * the main loop with RunUntil or Finish and read back started intents, toasts and dialog rows.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/host/HostFixture.h"
#include "app/uikit/ChoiceListAdapter.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/FakeTrailerProvider.h"
#include "core/trailers/ITrailerProvider.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Intent.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/ListView.h"

namespace Tavro::App::TestSupport {

// A plain screen to start menus and links from.
class BlankScreen : public Platform::Activity {};

// One variant per title, as the provider would give for a film with a single entry; an omitted
// year stays unset.
inline Core::CatalogTitle MakeTitle(std::string id, std::string name, std::optional<std::int32_t> year = std::nullopt) {
    Core::CatalogTitleVariant variant;
    variant.Id = std::move(id);
    variant.Name = std::move(name);
    variant.Year = year;
    return Core::CatalogTitle({variant});
}

// For tests that need variant fields the shorter overload does not take.
inline Core::CatalogTitle MakeTitle(Core::CatalogTitleVariant variant) { return Core::CatalogTitle({std::move(variant)}); }

// The application on the harness with the fake catalogue (with or without lookups) and a fake
// trailer provider, and a blank screen on top.
class CatalogueFixture : public HostFixture {
public:
    // Shared with the test, which can keep changing the fake through this pointer. Replacing the
    // pointer itself takes effect only before Start.
    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
    std::shared_ptr<Core::ITrailerProvider> trailerProvider = std::make_shared<Core::Testing::FakeTrailerProvider>();
    // Matters only while withMetadata is true; otherwise no provider is registered here and this
    // flag is not read.
    bool withLookup = true;
    bool withMetadata = true;
    std::shared_ptr<MainApplication> app;
    std::shared_ptr<BlankScreen> screen;

    // The base set-up runs first, and the blank screen is registered under the same name that
    // Start puts in its intent. The two strings must stay equal or the screen cannot be found.
    void SetUp() override {
        HostFixture::SetUp();
        Platform::ActivityRegistry::Instance().RegisterActivity<BlankScreen>("CatalogueBlankScreen");
    }

    // Must come after a test has set its flags and providers. On return the blank screen has been
    // started and the main loop drained once.
    void Start() {
        moreRegistrations = [this](Core::ServiceCollection& services) {
            if (withMetadata) {
                if (withLookup) {
                    services.AddSingleton<Core::IMetadataProvider>(
                        std::static_pointer_cast<Core::IMetadataProvider>(metadata));
                } else {
                    // The wrapper is built around the same fake, so a test still scripts it
                    // through the metadata member.
                    services.AddSingleton<Core::IMetadataProvider>(std::static_pointer_cast<Core::IMetadataProvider>(
                        std::make_shared<Core::Testing::FakeMetadataProviderWithoutLookup>(metadata)));
                }
            }
            // Copied into a local so the factory owns its own reference and does not read the
            // fixture later. Assigning trailerProvider after the registrations have run changes
            // nothing.
            auto trailers = trailerProvider;
            services.AddSingleton<Core::ITrailerProvider>(
                [trailers](Core::ServiceProvider&) -> std::shared_ptr<Core::ITrailerProvider> { return trailers; });
        };
        app = StartApplication();
        MainApplication::SetStartupTask(Core::Task<>::FromResult(true));
        screen = harness->StartActivity<BlankScreen>(Platform::Intent(app.get(), "CatalogueBlankScreen"));
        harness->RunUntilIdle();
    }

    // Runs the main loop until the condition holds (stores and fakes answer on other threads).
    bool RunUntil(const std::function<bool()>& condition) {
        // A real-time limit, separate from the harness clock that ToastTexts moves; when it passes
        // the result is false, so callers should assert on it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        return true;
    }

    // Waits for a task the main loop drives.
    template <class T>
    bool Finish(const Core::Task<T>& task) {
        // True says only that the task ended within the time limit, not what it ended with; the
        // caller still has to look at the result.
        return RunUntil([&] { return task.IsCompleted(); });
    }

    // Keeps the order in which the harness recorded the intents and returns copies, so later
    // starts do not alter the list.
    std::vector<Platform::Intent> Started(const std::string& component) const {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == component) found.push_back(started.Request);
        }
        return found;
    }

    // Every toast so far, the queued ones included (each shows after the one before it).
    std::vector<std::string> ToastTexts() const {
        // Six steps of 4 seconds move the harness clock by 24 seconds, draining the loop after
        // each so the next queued toast can appear. Anything else timed on that clock moves on as
        // well, so call this after checks that depend on time.
        for (int i = 0; i < 6; ++i) {
            harness->Clock().Advance(std::chrono::seconds(4));
            harness->RunUntilIdle();
        }
        std::vector<std::string> texts;
        for (const auto& toast : harness->Toasts()) texts.push_back(toast.Text);
        return texts;
    }

    // The rows of a choice dialog (a plain choice list or a message above the rows).
    static std::vector<ChoiceItem> Rows(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        // A missing dialog, a dialog without a list and a list with another adapter all give an
        // empty result, so a test should assert the expected row count before indexing.
        if (!dialog) return {};
        std::shared_ptr<Platform::ListView> list = dialog->GetListView();
        // With a message above the rows the list is the dialog's custom view, not its own list, so
        // that is tried second.
        if (!list) list = std::dynamic_pointer_cast<Platform::ListView>(dialog->CustomView());
        if (!list) return {};
        auto adapter = std::dynamic_pointer_cast<ChoiceListAdapter>(list->GetAdapter());
        return adapter ? adapter->Items() : std::vector<ChoiceItem>{};
    }

    // One entry per row in row order, so the index matches Rows(); a null dialog gives an empty
    // list.
    static std::vector<int> Icons(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        std::vector<int> icons;
        for (const auto& row : Rows(dialog)) icons.push_back(row.IconResource);
        return icons;
    }
};

}  // namespace Tavro::App::TestSupport
