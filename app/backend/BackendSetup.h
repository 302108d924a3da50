#pragma once

#include <cstdint>
#include <optional>

namespace Tavro::App {

// The outcome of applying a pairing payload.
struct BackendSetup {
    // Values written, plus 2 for a stream-source sign-in that succeeded.
    std::int32_t AppliedCount = 0;
    // None: no sign-in was attempted; else whether it succeeded.
    std::optional<bool> SourceSignedIn;

    bool SignInAttempted() const noexcept { return SourceSignedIn.has_value(); }
    bool SignInSucceeded() const noexcept { return SourceSignedIn.value_or(false); }

    bool operator==(const BackendSetup&) const = default;
};

}  // namespace Tavro::App
