#pragma once

#include <functional>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The home-screen publishers the options step starts after a change, as the home-screen
// integration registers them (a singleton of this type). Without a registration, or with an
// empty slot, a change publishes nothing.
struct HomeScreenPublishers {
    // A run of the Watch Next publisher.
    std::function<Core::Task<>(Core::CancellationToken)> PublishWatchNext;
    // A run of the preview channel publisher.
    std::function<Core::Task<>(Core::CancellationToken)> PublishChannels;
};

}  // namespace Tavro::App
