/*
 * Sends addresses through a real activity as view intents and checks which of them the harness
 * lists as handed to the browser. The first two tests stay with the harness, while the last two
 * call the desktop opener directly and change PATH around that call to decide which xdg-open is
 * found. PATH belongs to the whole process, so both put the old value back before their first
 * assertion can end the test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/Errors.h"
#include "platform/app/ExternalLauncher.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/tests/TestActivities.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

class ExternalLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecording({"A"});
        // The hook is static and outlives a test, so one set elsewhere would run when activity A
        // is created below. It has to be cleared before StartActivity.
        RecordingActivity::OnCreated = nullptr;
        activity = harness.StartActivity(Intent(nullptr, "A"));
    }
    void View(const std::string& address) {
        Intent view(Intent::ActionView, Uri::Parse(address));
        view.AddFlags(Intent::FlagActivityNewTask);
        activity->StartActivity(view);
    }
    PlatformHarness harness;
    std::shared_ptr<Activity> activity;
};

TEST_F(ExternalLauncherTest, OnlyWebAddressesAreHandedToTheBrowser) {
    struct Case {
        const char* address;
        bool handedOver;
    };
    const Case cases[] = {
        {"https://www.example.org/watch?v=abc&t=10", true},
        {"HTTP://example.org", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent:#Intent;action=x;end", false},
        {"https:", false},
        {"https:///nohost", false},
        {"https://example.org/a\nb", false},
    };
    for (const auto& c : cases) {
        // Entries pile up over the cases, so only the growth is compared: the second accepted
        // address takes the list from 1 to 2, a refused one leaves it alone.
        const auto before = harness.ExternalOpens().size();
        View(c.address);
        EXPECT_EQ(harness.ExternalOpens().size() - before, c.handedOver ? 1u : 0u) << c.address;
        if (c.handedOver) {
            EXPECT_EQ(harness.ExternalOpens().back(), Uri::Parse(c.address).ToString());
        }
        EXPECT_EQ(ExternalLauncher::CanOpen(Uri::Parse(c.address)), c.handedOver) << c.address;
    }
    // The last case is a refused address, so a start counts as external even if nothing was handed
    // over.
    EXPECT_EQ(harness.StartedIntents().back().Kind, "external") << "every start is still recorded";
    // Called directly, Open throws for an address it does not take, whereas the intents above were
    // dropped without an exception.
    EXPECT_THROW(ExternalLauncher::Open(Uri::Parse("file:///x")), Core::ArgumentException);
}

TEST_F(ExternalLauncherTest, ABrowserThatCannotStartIsActivityNotFound) {
    harness.SetExternalOpenSucceeds(false);
    EXPECT_THROW(View("https://example.org"), ActivityNotFoundException);
    harness.GetPlatform().Activities().SetStartMode(ActivityManager::StartMode::Record);
    // With opening allowed again, an unchanged count can only come from the record mode.
    harness.SetExternalOpenSucceeds(true);
    const auto before = harness.ExternalOpens().size();
    View("https://example.org");
    EXPECT_EQ(harness.ExternalOpens().size(), before) << "record mode only records";
}

TEST_F(ExternalLauncherTest, TheDesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes each argument it gets on its own line.
    const auto bin = harness.Home() / "bin";
    std::filesystem::create_directories(bin);
    const auto out = harness.Home() / "opened.txt";
    const auto marker = harness.Home() / "marker";
    {
        std::ofstream script(bin / "xdg-open");
        // The list is written under a side name and renamed when complete, so the wait below
        // cannot pick up half of it.
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << out.string() << ".tmp'\nmv '" << out.string()
               << ".tmp' '" << out.string() << "'\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0700);
    // Copied into a string at once, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

    const std::string address = "https://example.org/a?q=$(touch%20" + marker.string() + ")&b=;ls|x";
    const bool started = ExternalLauncher::OpenWithDesktop(Uri::Parse(address));
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    // The script runs in its own process and may finish later, so the file is awaited for up to
    // 500 x 10 ms = 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    EXPECT_EQ(args, std::vector<std::string>{Uri::Parse(address).ToString()});
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ExternalLauncherTest, AMissingDesktopOpenerReportsFailure) {
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (harness.Home() / "empty").c_str(), 1);
    // PATH now names only a directory this test never creates, so no xdg-open can be found.
    const bool started = ExternalLauncher::OpenWithDesktop(Uri::Parse("https://example.org"));
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(started);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
