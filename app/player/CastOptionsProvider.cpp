/*
 * Both overloads give the same options, because the context argument is ignored: one receiver id
 * goes through the builder, and no additional session providers are offered.
 */
#include "app/player/CastOptionsProvider.h"

namespace Tavro::App {

Cast::CastOptions CastOptionsProvider::GetCastOptions() { return GetCastOptions(nullptr); }

Cast::CastOptions CastOptionsProvider::GetCastOptions(Platform::Context*) {
    return Cast::CastOptions::Builder().SetReceiverApplicationId(ReceiverApplicationId).Build();
}

std::vector<std::shared_ptr<SessionProvider>> CastOptionsProvider::GetAdditionalSessionProviders(Platform::Context*) {
    return {};
}

}  // namespace Tavro::App
