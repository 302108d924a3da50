// Discovery without the avahi daemon (the normal case here and in CI): no devices, one
// information line, no error; the device list's change event; the shared instance.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cast/CastFramework.h"
#include "cast/session/CastEngine.h"
#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"

namespace Tavro::Cast::Tests {
namespace {

TEST(CastDiscovery, WithoutTheDaemonThereAreNoDevicesAndOneInformationLine) {
    // With a daemon running, the device list and the log would depend on the machine and its
    // network, so the test steps aside.
    if (std::filesystem::exists("/run/avahi-daemon/socket")) GTEST_SKIP() << "an avahi daemon runs here";
    auto logs = std::make_shared<Core::MemoryLogSink>();
    // The lowest level lets records of all levels reach the sink, so the checks below see the
    // complete log.
    auto factory = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    factory->AddSink(logs);
    // Devices is left unset, unlike in the next test, so the context has to turn to discovery.
    CastContextOptions options;
    options.Clock = std::make_shared<Core::ManualClock>();
    options.Log = factory->CreateLogger("Cast");
    auto context = CastContext::Create(CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(), options);
    EXPECT_TRUE(context->Devices().empty());
    context->Shutdown();
    std::size_t information = 0;
    for (const auto& record : logs->Records()) {
        // Requires that a missing daemon is not logged as a warning or an error, and shows the
        // text of a record that breaks this.
        EXPECT_LT(record.Level, Core::LogLevel::Warning) << record.Message;
        if (record.Level == Core::LogLevel::Information) ++information;
    }
    EXPECT_EQ(information, 1u);
    EXPECT_TRUE(logs->Contains("discovery is off"));
}

TEST(CastDiscovery, TheSharedInstanceNeedsADeclaredProvider) {
    // The instance and the provider are static, so what an earlier test left behind is cleared
    // before the failure is checked.
    CastContext::ResetSharedInstance();
    CastContext::SetOptionsProvider(nullptr);
    EXPECT_ANY_THROW(CastContext::GetSharedInstance());

    class Provider : public CastContext::OptionsProvider {
    public:
        CastOptions GetCastOptions() override { return CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(); }
    };
    CastContextOptions options;
    // An empty list that is set is not the same as no list: it gives the context its devices,
    // namely none.
    options.Devices = std::vector<CastDevice>{};
    CastContext::SetOptionsProvider(std::make_shared<Provider>(), options);
    auto first = CastContext::GetSharedInstance();
    EXPECT_EQ(first, CastContext::GetSharedInstance());
    EXPECT_EQ(first->GetCastOptions().ReceiverApplicationId(), "CC1AD845");
    CastContext::ResetSharedInstance();
    // The second reset finds no instance and must do no harm.
    CastContext::ResetSharedInstance();
    // The local pointer keeps the context alive after the reset, so this checks that a second
    // Shutdown is accepted.
    first->Shutdown();  // already shut down by the reset
    // Leaves no provider behind for tests that run later in the same process.
    CastContext::SetOptionsProvider(nullptr);
}

}  // namespace
}  // namespace Tavro::Cast::Tests

namespace Tavro::Cast::Tests {
namespace {

// What discovery hands the engine: a change of the list raises DevicesChanged on the I/O thread,
// the same list again raises nothing.
TEST(CastDiscovery, AChangedDeviceListIsRaisedOnTheIoThread) {
    auto engine = std::make_shared<Internal::CastEngine>(
        CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(), std::make_shared<Core::ManualClock>(),
        Core::Logger());
    // The thread holds its own reference to the engine for as long as Run lasts.
    std::thread io([engine] { engine->Run(); });
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> onIoThread;
    // Subscribed before the first SetDevices, so no event can be missed. The lock is needed
    // because the handler runs on another thread than the wait below.
    engine->DevicesChanged().Subscribe([&] {
        std::lock_guard lock(mutex);
        onIoThread.push_back(engine->OnIoThread());
        changed.notify_all();
    });
    CastDevice device{"Cast-1", "Kitchen", "192.0.2.10", 8009, "abc"};
    engine->SetDevices({device});
    // The same list again, which must stay quiet. The three calls therefore give two events: one
    // when the device appears and one when it goes.
    engine->SetDevices({device});
    engine->SetDevices({});
    {
        std::unique_lock lock(mutex);
        // EXPECT and not ASSERT, because leaving the test here would destroy a thread that is
        // still joinable, and that ends the process.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return onIoThread.size() >= 2; }));
    }
    EXPECT_TRUE(engine->Devices().empty());
    engine->RequestStop();
    io.join();
    // Checked after the join, when no more events can come and no lock is needed. A third event,
    // which the wait above would let through, fails here.
    EXPECT_EQ(onIoThread, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace Tavro::Cast::Tests
