#pragma once

// The host's services on the real application with one plain screen on top, for the dialogs,
// toasts and started intents of the host operations that screens call.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/async/Task.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/os/Culture.h"
#include "platform/widget/FrameLayout.h"
#include "HostFixture.h"

namespace Tavro::App::TestSupport {

// A backend address the update components accept (nothing listens there).
inline constexpr const char* BackendConfiguration =
    R"({"Source": "demo", "Metadata": "demo", "BackendBaseAddress": "http://127.0.0.1:9/"})";

// A screen with nothing on it but a dark background.
class PlainScreenActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "PlainScreenActivity";
    void OnCreate(const Platform::Bundle* saved) override {
        Activity::OnCreate(saved);
        auto content = std::make_shared<Platform::FrameLayout>(this);
        content->SetBackgroundColor(0xFF1B2129);
        SetContentView(content);
    }
};

class HostScreenFixture : public HostFixture {
protected:
    // Starts the application, sets English texts and opens the plain screen.
    void StartWithScreen() {
        StartApplication();
        Platform::Culture::SetCurrentUi("en-US");
        Platform::Culture::SetCurrent("en-US");
        Platform::ActivityRegistry::Instance().RegisterActivity<PlainScreenActivity>(PlainScreenActivity::ClassName);
        screen = harness->StartActivity(Platform::Intent(nullptr, PlainScreenActivity::ClassName));
        ASSERT_TRUE(screen);
    }

    // Runs the main loop until the task completes (the pool and the local servers work meanwhile).
    template <class T>
    T Await(const Core::Task<T>& task) {
        RunUntil([&] { return task.IsCompleted(); });
        return task.Result();
    }

    // Runs the main loop until the condition holds (at most 30 s, a generous guard, not a timing).
    template <class F>
    bool RunUntil(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            harness->RunUntilIdle();
            if (condition()) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the condition did not come true";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness->RunUntilIdle();
        return true;
    }

    std::shared_ptr<Platform::AlertDialog> Dialog() const { return harness->ShownDialog(); }
    std::size_t DialogCount() const { return harness->DialogLog().size(); }
    // Lets every queued toast take its turn on screen (they show one after the other).
    void ShowQueuedToasts() {
        for (int i = 0; i < 50 && harness->CurrentToast(); ++i) harness->Advance(std::chrono::seconds(4));
    }
    bool ToastsContain(const std::string& text, int length) {
        ShowQueuedToasts();
        for (const auto& toast : harness->Toasts()) {
            if (toast.Text == text && toast.Duration == length) return true;
        }
        return false;
    }
    std::vector<Platform::StartedIntent> StartsOf(const std::string& kind) const {
        std::vector<Platform::StartedIntent> found;
        for (const auto& start : harness->StartedIntents()) {
            if (start.Kind == kind) found.push_back(start);
        }
        return found;
    }

    // A picture of the window for a look by eye (in the temporary folder; never compared).
    void Snap(const std::string& name) {
        harness->Layout();
        harness->SaveScreenshot(std::filesystem::temp_directory_path() / ("tavro-host-" + name + ".png"));
    }

    std::shared_ptr<Platform::Activity> screen;
};

}  // namespace Tavro::App::TestSupport
