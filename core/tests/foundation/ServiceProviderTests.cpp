#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/di/ServiceCollection.h"

using namespace Tavro::Core;

namespace {

struct IClockService {
    virtual ~IClockService() = default;
};
struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
};

// Null means that destructors record nothing. It points at a test's local vector, so the test must
// clear it before that vector goes out of scope.
std::vector<std::string>* g_destroyed = nullptr;

struct ClockService : IClockService {
    ~ClockService() override {
        if (g_destroyed) g_destroyed->push_back("clock");
    }
};
struct Greeter : IGreeter {
    explicit Greeter(std::shared_ptr<IClockService> clock) : Clock(std::move(clock)) {}
    ~Greeter() override {
        // A destructor body runs before the members are released, so this entry is written before
        // the greeter lets go of its Clock.
        if (g_destroyed) g_destroyed->push_back("greeter");
    }
    std::string Greet() override { return "hello"; }
    std::shared_ptr<IClockService> Clock;
};
struct LoudGreeter : IGreeter {
    std::string Greet() override { return "HELLO"; }
};

}  // namespace

TEST(ServiceProviderTest, ResolvesConstructorDependenciesAndKeepsSingletonsSingle) {
    ServiceCollection services;
    services.AddSingleton<IClockService, ClockService>();
    services.AddTransient<IGreeter, Greeter>();
    auto provider = services.BuildServiceProvider();

    auto first = provider->GetRequiredService<IGreeter>();
    auto second = provider->GetRequiredService<IGreeter>();
    EXPECT_NE(first, second);
    // The cast reaches the concrete Clock member. Equal pointers show that the transient greeter
    // was given the same singleton that the provider hands out directly.
    EXPECT_EQ(std::dynamic_pointer_cast<Greeter>(first)->Clock, provider->GetRequiredService<IClockService>());
}

TEST(ServiceProviderTest, LaterRegistrationReplacesEarlierAndInstancesAreHandedOut) {
    ServiceCollection services;
    services.AddSingleton<IClockService, ClockService>();
    services.AddSingleton<IGreeter, Greeter>();
    // Only LoudGreeter answers in capitals, so the greeting tells which of the two registrations
    // won.
    services.AddSingleton<IGreeter>([](ServiceProvider&) { return std::make_shared<LoudGreeter>(); });
    auto clock = std::make_shared<ClockService>();
    services.AddSingleton<IClockService>(clock);
    auto provider = services.BuildServiceProvider();
    EXPECT_EQ(provider->GetRequiredService<IGreeter>()->Greet(), "HELLO");
    EXPECT_EQ(provider->GetRequiredService<IClockService>(), clock);
}

TEST(ServiceProviderTest, MissingServiceIsNoneOrAnErrorNamingTheType) {
    auto provider = ServiceCollection().BuildServiceProvider();
    EXPECT_EQ(provider->GetService<IGreeter>(), nullptr);
    try {
        provider->GetRequiredService<IGreeter>();
        FAIL();
    } catch (const InvalidOperationException& error) {
        EXPECT_NE(std::string(error.what()).find("IGreeter"), std::string::npos) << error.what();
    }
}

TEST(ServiceProviderTest, SingletonIsCreatedOnceUnderConcurrentFirstUse) {
    std::atomic<int> created{0};
    ServiceCollection services;
    services.AddSingleton<IClockService>([&](ServiceProvider&) {
        ++created;
        // The pause keeps the first creation open long enough for other threads to ask for the
        // service meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::make_shared<ClockService>();
    });
    auto provider = services.BuildServiceProvider();
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<IClockService>> seen(8);
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own slot, so the vector needs no lock.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = provider->GetRequiredService<IClockService>(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(created.load(), 1);
    for (auto& service : seen) EXPECT_EQ(service, seen[0]);
}

TEST(ServiceProviderTest, OwnedSingletonsGoInReverseOrderOfCreation) {
    std::vector<std::string> destroyed;
    g_destroyed = &destroyed;
    {
        ServiceCollection services;
        services.AddSingleton<IClockService, ClockService>();
        services.AddSingleton<IGreeter, Greeter>();
        auto provider = services.BuildServiceProvider();
        provider->GetRequiredService<IClockService>();
        provider->GetRequiredService<IGreeter>();
    }
    // The inner scope has already destroyed the provider, so both entries are in the list by now.
    g_destroyed = nullptr;
    EXPECT_EQ(destroyed, (std::vector<std::string>{"greeter", "clock"}));
}

TEST(ServiceProviderTest, CircularDependencyIsAnError) {
    ServiceCollection services;
    services.AddSingleton<IGreeter>([](ServiceProvider& provider) -> std::shared_ptr<IGreeter> {
        // The factory asks for the very service it is making, so the request comes back in while
        // the first creation is unfinished.
        provider.GetRequiredService<IGreeter>();
        return std::make_shared<LoudGreeter>();
    });
    auto provider = services.BuildServiceProvider();
    EXPECT_THROW(provider->GetRequiredService<IGreeter>(), InvalidOperationException);
}
