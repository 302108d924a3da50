#pragma once

// Shared pieces of the kit's tests: a screen whose content a test chooses, the culture source the
// host installs for the texts, and waiting for a task while the main loop runs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/async/Task.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/widget/FrameLayout.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {

// An activity whose content view the test builds (an empty frame by default).
class ScreenActivity : public Platform::Activity {
public:
    void OnCreate(const Platform::Bundle* saved) override {
        Activity::OnCreate(saved);
        SetContentView(Content ? Content(*this) : std::make_shared<Platform::FrameLayout>(this));
    }
    static inline std::function<std::shared_ptr<Platform::View>(Platform::Activity&)> Content;
};

class UiKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::UiTexts::SetCultureSource([] { return Platform::Culture::CurrentUi(); });
        Platform::Culture::SetCurrentUi("en-US");
        Platform::Culture::SetCurrent("en-US");
        Platform::ActivityRegistry::Instance().RegisterActivity<ScreenActivity>("ScreenActivity");
        activity = harness.StartActivity<ScreenActivity>(Platform::Intent(nullptr, "ScreenActivity"));
        ASSERT_TRUE(activity);
    }
    void TearDown() override {
        ScreenActivity::Content = nullptr;
        Resources::UiTexts::SetCultureSource(nullptr);
    }

    // Runs the main loop until the task completes (the pool and local servers work meanwhile).
    template <class T>
    T Await(const Core::Task<T>& task) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!task.IsCompleted()) {
            harness.RunUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the task did not complete";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness.RunUntilIdle();
        return task.Result();
    }

    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<ScreenActivity> activity;
};

}  // namespace Tavro::App::Tests
