#pragma once

#include <memory>
#include <vector>

#include "cast/CastFramework.h"

namespace Tavro::Platform {
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// A provider of sessions other than Cast sessions; the sender makes none, so the list stays empty.
class SessionProvider {
public:
    virtual ~SessionProvider() = default;
};

// The options the Cast context is made with: the default media receiver and nothing else. The
// application declares it at start (MainApplication), the context asks it once.
class CastOptionsProvider : public Cast::CastContext::OptionsProvider {
public:
    // The default media receiver, which plays an address it is given.
    static constexpr const char* ReceiverApplicationId = "CC1AD845";

    Cast::CastOptions GetCastOptions() override;
    Cast::CastOptions GetCastOptions(Platform::Context* context);
    std::vector<std::shared_ptr<SessionProvider>> GetAdditionalSessionProviders(Platform::Context* context);
};

}  // namespace Tavro::App
