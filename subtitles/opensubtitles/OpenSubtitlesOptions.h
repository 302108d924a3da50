#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/Clock.h"
#include "core/logging/Logger.h"

namespace Tavro::Subtitles::OpenSubtitles {

// The service's own address; every path is relative to it.
inline constexpr std::string_view OpenSubtitlesDefaultBaseAddress = "https://api.opensubtitles.com/api/v1";

// What the provider needs of the subtitle service: the application's access key, an account and
// the client name sent as User-Agent ("<ClientText> v<version>"). The host builds it from three
// configuration values and its fixed client text; the account step builds it from the values the
// viewer typed. Nothing here is ever logged.
struct OpenSubtitlesOptions {
    std::string ApiKey;
    std::string UserName;
    std::string Password;
    std::string ClientText;

    // The API base address, http or https, without a trailing slash (tests point it at a local
    // server).
    std::string BaseAddress = std::string(OpenSubtitlesDefaultBaseAddress);
    // Base addresses for the hosts a log-in may name as the account's server
    // ("vip-api.opensubtitles.com"); a host not listed is reached at https://<host>/api/v1.
    std::map<std::string, std::string> HostAddresses{};
    // none = LoggerFactory::Default().
    std::shared_ptr<Core::LoggerFactory> LoggerFactory{};
    // The clock of the log-in pacing, token expiry and waits; none = Clock::Current().
    std::shared_ptr<Core::IClock> Clock{};
    // Time allowed for one exchange, and most bytes of one answer.
    std::chrono::milliseconds RequestTimeout{std::chrono::seconds(20)};
    std::int64_t MaxAnswerBytes = 4LL * 1024 * 1024;

    bool operator==(const OpenSubtitlesOptions&) const = default;
};

}  // namespace Tavro::Subtitles::OpenSubtitles
