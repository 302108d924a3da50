/*
 * Parses the configured address and creates loggers, falling back from the given factory to the
 * process default and then to a null logger, so callers need no check.
 */
#include "app/backend/BackendHttp.h"

namespace Tavro::App::BackendHttp {

std::optional<BackendServices::Contracts::BackendAddress> ParseBaseAddress(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return BackendServices::Contracts::BackendAddress::Parse(*text);
}

Core::Logger CreateLogger(const std::shared_ptr<Core::LoggerFactory>& factory, const char* category) {
    const auto loggers = factory ? factory : Core::LoggerFactory::Default();
    return loggers ? loggers->CreateLogger(category) : Core::Logger::Null();
}

}  // namespace Tavro::App::BackendHttp
