#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Tavro::Core {

// The signed-in account of a stream source, as IStreamSource::OpenSessionAsync yields it.
class IStreamSourceSession {
public:
    virtual ~IStreamSourceSession() = default;
    // Account name shown by the account status step; "" without an account.
    virtual std::string UserName() const = 0;
    // The account can be used (checked after sign-in, by the start gate and the account status step).
    virtual bool IsActive() const = 0;
    // End of the account's validity; none when the source does not tell.
    virtual std::optional<std::chrono::system_clock::time_point> ExpiresAt() const = 0;
};

}  // namespace Tavro::Core
