// Discovery without the avahi daemon (the normal case here and in CI): no devices, one
// information line, no error.

#include <gtest/gtest.h>

#include <filesystem>

#include "cast/CastFramework.h"
#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"

namespace Tavro::Cast::Tests {
namespace {

TEST(CastDiscovery, WithoutTheDaemonThereAreNoDevicesAndOneInformationLine) {
    if (std::filesystem::exists("/run/avahi-daemon/socket")) GTEST_SKIP() << "an avahi daemon runs here";
    auto logs = std::make_shared<Core::MemoryLogSink>();
    auto factory = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    factory->AddSink(logs);
    CastContextOptions options;
    options.Clock = std::make_shared<Core::ManualClock>();
    options.Log = factory->CreateLogger("Cast");
    auto context = CastContext::Create(CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(), options);
    EXPECT_TRUE(context->Devices().empty());
    context->Shutdown();
    std::size_t information = 0;
    for (const auto& record : logs->Records()) {
        EXPECT_LT(record.Level, Core::LogLevel::Warning) << record.Message;
        if (record.Level == Core::LogLevel::Information) ++information;
    }
    EXPECT_EQ(information, 1u);
    EXPECT_TRUE(logs->Contains("discovery is off"));
}

TEST(CastDiscovery, TheSharedInstanceNeedsADeclaredProvider) {
    CastContext::ResetSharedInstance();
    CastContext::SetOptionsProvider(nullptr);
    EXPECT_ANY_THROW(CastContext::GetSharedInstance());

    class Provider : public CastContext::OptionsProvider {
    public:
        CastOptions GetCastOptions() override { return CastOptions::Builder().SetReceiverApplicationId("CC1AD845").Build(); }
    };
    CastContextOptions options;
    options.Devices = std::vector<CastDevice>{};
    CastContext::SetOptionsProvider(std::make_shared<Provider>(), options);
    auto first = CastContext::GetSharedInstance();
    EXPECT_EQ(first, CastContext::GetSharedInstance());
    EXPECT_EQ(first->GetCastOptions().ReceiverApplicationId(), "CC1AD845");
    CastContext::ResetSharedInstance();
    CastContext::ResetSharedInstance();
    first->Shutdown();  // already shut down by the reset
    CastContext::SetOptionsProvider(nullptr);
}

}  // namespace
}  // namespace Tavro::Cast::Tests
