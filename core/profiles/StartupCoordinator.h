#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/async/AsyncSemaphore.h"
#include "core/async/Clock.h"
#include "core/logging/Logger.h"
#include "core/profiles/IPinHasher.h"
#include "core/profiles/PinCheckResult.h"
#include "core/settings/IUserPreferences.h"

namespace Tavro::Core {

// The PIN service of the profiles. PINs are stored only as salted slow hashes (IPinHasher) and
// never logged. Failed attempts are counted per profile and stored before a result is returned, so
// a lock-out survives a restart: from the fifth failure in a row each failure locks PIN entry for
// 30 s, doubling up to one hour (PinRules::LockoutAfter). The remaining time never exceeds the
// length that was imposed, so a clock set back cannot lock for ever. Success, a new PIN and the
// removal of the PIN reset the count. Checks run one at a time, off the caller's thread.
class StartupCoordinator {
public:
    // Lock-out times come from the clock (the process clock when none is given). The hasher is
    // required.
    StartupCoordinator(std::shared_ptr<IUserPreferences> preferences, std::shared_ptr<IClock> clock,
                       std::shared_ptr<IPinHasher> pinHasher, std::shared_ptr<LoggerFactory> loggerFactory = nullptr);

    // How long PIN entry for the profile stays locked (zero when it is not).
    Task<std::chrono::milliseconds> GetLockoutRemainingAsync(std::string profileId,
                                                             CancellationToken cancellationToken = {});

    // Checks the profile's own PIN. Locked out: {Locked, remaining}, nothing checked. No PIN:
    // {NoPin, 0}. Match: {Accepted, 0} and the count reset. Otherwise the failure is stored and the
    // result is {Wrong, the lock-out it imposed or 0}.
    Task<PinCheckResult> VerifyPinAsync(std::string profileId, std::string pin, CancellationToken cancellationToken = {});

    // Checks the PIN against every listed unrestricted profile that has one (each is checked, so the
    // time taken tells nothing); failures and lock-outs count against the restricted profile. No
    // authoriser with a PIN: {NoPin, 0}.
    Task<PinCheckResult> VerifyAuthorizerPinAsync(std::string restrictedProfileId, std::vector<std::string> authorizerIds,
                                                  std::string pin, CancellationToken cancellationToken = {});

    // Stores a new PIN (four digits; anything else is an argument error) under a new salt and resets
    // the count. An unknown profile is an invalid operation.
    Task<> SetPinAsync(std::string profileId, std::string pin, CancellationToken cancellationToken = {});

    // Removes the PIN and its lock-out.
    Task<> RemovePinAsync(std::string profileId, CancellationToken cancellationToken = {});

private:
    std::chrono::milliseconds RemainingOf(const std::optional<PinState>& state) const;
    // Stores one more failure on the state and yields the result for it.
    Task<PinCheckResult> RecordFailureAsync(std::string profileId, std::optional<PinState> state,
                                            CancellationToken cancellationToken);

    std::shared_ptr<IUserPreferences> m_preferences;
    std::shared_ptr<IClock> m_clock;
    std::shared_ptr<IPinHasher> m_hasher;
    Logger m_logger;
    std::shared_ptr<AsyncSemaphore> m_lock;
};

}  // namespace Tavro::Core
