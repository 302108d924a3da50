// The PIN service over the real hasher and the settings-backed profile store: what is stored, and
// that a lock-out outlives the objects that imposed it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/async/ManualClock.h"
#include "core/logging/Logger.h"
#include "core/profiles/PinRules.h"
#include "core/profiles/ProfileStore.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/testing/InMemoryAppSettings.h"
#include "security/openssl/Pbkdf2PinHasher.h"

namespace Tavro::Security::OpenSsl {
namespace {

using namespace std::chrono_literals;
using Core::InMemoryAppSettings;
using Core::PinCheckResult;
using Core::ProfileStore;
using Core::StartupCoordinator;

// Gives each test one profile on in-memory settings and a clock moved by hand. Open replaces the
// store and the coordinator but keeps settings, clock and hasher, so whatever is still known after
// a second Open must have come from the settings.
class PinLockout : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed wall time keeps the lock-out arithmetic independent of the real clock.
        clock->SetWallNow(std::chrono::sys_days{std::chrono::year{2025} / 5 / 1} + 20h);
        // Attached before Open, so that messages from loading and creating the profile are
        // captured too.
        logs->AddSink(logSink);
        Open();
        store->LoadAsync().Wait();
        profileId = store->CreateProfileAsync("Anna", "#E53935", std::nullopt).Result().Id;
    }

    // A fresh store and PIN service over the same settings, as after a restart.
    void Open() {
        store = std::make_shared<ProfileStore>(settings, clock, logs);
        coordinator = std::make_shared<StartupCoordinator>(store, clock, hasher, logs);
    }

    std::shared_ptr<Core::ManualClock> clock = std::make_shared<Core::ManualClock>();
    std::shared_ptr<InMemoryAppSettings> settings = std::make_shared<InMemoryAppSettings>();
    // The lowest count the hasher accepts, as these tests compute many hashes.
    std::shared_ptr<Pbkdf2PinHasher> hasher = std::make_shared<Pbkdf2PinHasher>(Pbkdf2PinHasher::MinimumIterations);
    // Trace level, so that a PIN written in a detailed message would be caught as well.
    std::shared_ptr<Core::LoggerFactory> logs = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Trace);
    std::shared_ptr<Core::MemoryLogSink> logSink = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<ProfileStore> store;
    std::shared_ptr<StartupCoordinator> coordinator;
    std::string profileId;
};

TEST_F(PinLockout, TheClearPinIsNeitherStoredNorLogged) {
    coordinator->SetPinAsync(profileId, "8264").Wait();
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "8264").Result().Status, PinCheckResult::Accepted);
    // A wrong PIN is tried too, because a rejected entry must not leak into settings or logs
    // either.
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "1111").Result().Status, PinCheckResult::Wrong);

    bool sawHash = false;
    for (const auto& [key, value] : settings->Snapshot()) {
        EXPECT_EQ(value.find("8264"), std::string::npos) << key;
        EXPECT_EQ(value.find("1111"), std::string::npos) << key;
        // Guards against an empty success: without a stored hash, the searches above would pass on
        // settings that hold nothing about the PIN.
        sawHash = sawHash || value.find("pbkdf2-sha256$") != std::string::npos;
    }
    EXPECT_TRUE(sawHash);
    EXPECT_FALSE(logSink->Contains("8264"));
    EXPECT_FALSE(logSink->Contains("1111"));
    EXPECT_TRUE(store->GetProfileAsync(profileId).Result()->HasPin);
}

// Follows one lock-out through two restarts: imposed, counted down, renewed for twice the time,
// then cleared by the right PIN.
TEST_F(PinLockout, LockoutSurvivesARestartAndEndsWithItsTime) {
    coordinator->SetPinAsync(profileId, "8264").Wait();
    // Runs one attempt short of the threshold, and none of these failures imposes a wait.
    for (int attempt = 1; attempt < Core::PinRules::LockoutThreshold; ++attempt) {
        EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "0000").Result(), (PinCheckResult{PinCheckResult::Wrong, 0ms}));
    }
    // The failure that reaches the threshold is still reported as Wrong, but now carries the 30 s
    // lock-out it started.
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "0000").Result(), (PinCheckResult{PinCheckResult::Wrong, 30s}));

    Open();  // as after a restart
    // The clock has not moved, so the new objects must report the full 30 s.
    EXPECT_EQ(coordinator->GetLockoutRemainingAsync(profileId).Result(), 30s);
    clock->Advance(10s);
    // 30 s less the 10 s just passed leaves 20 s.
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "8264").Result(), (PinCheckResult{PinCheckResult::Locked, 20s}))
        << "while locked even the right PIN is not checked";

    // Completes the 30 s, so the next attempt is checked again.
    clock->Advance(20s);
    // The failure count outlives the lock-out: a single further failure locks at once, without a
    // new run up to the threshold.
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "0000").Result(), (PinCheckResult{PinCheckResult::Wrong, 60s}))
        << "the next failure doubles the lock-out";
    clock->Advance(60s);
    Open();
    EXPECT_EQ(coordinator->VerifyPinAsync(profileId, "8264").Result().Status, PinCheckResult::Accepted);
    // Success resets the count, so later mistakes start from zero.
    EXPECT_EQ(store->GetPinStateAsync(profileId).Result()->FailedAttempts, 0);
}

}  // namespace
}  // namespace Tavro::Security::OpenSsl
