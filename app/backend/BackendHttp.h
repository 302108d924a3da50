#pragma once

// What the backend clients share: the base address as configured, awaiting without coming back to
// the caller's thread, and telling the caller's cancellation from an HTTP time-out.

#include <memory>
#include <optional>
#include <string>

#include "backend/contracts/BackendAddress.h"
#include "core/async/CancellationToken.h"
#include "core/logging/Logger.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::App::BackendHttp {

// The configured base address, or none when it is absent or not an absolute http(s) address.
std::optional<BackendServices::Contracts::BackendAddress> ParseBaseAddress(const std::optional<std::string>& text);

// The class's logger from the factory (the process default when none).
Core::Logger CreateLogger(const std::shared_ptr<Core::LoggerFactory>& factory, const char* category);

// Awaits a task and continues on whichever thread completes it.
using Core::SettingText::OnAnyThread;

}  // namespace Tavro::App::BackendHttp
