#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Tavro::Subtitles::OpenSubtitles {

// The subtitle service failed or refused: a refused account or access key, a used-up download
// quota, "too many requests", an unreadable answer, or no service set up. The message says which,
// in words the player may show; it never holds the key, the password or a token. Transport
// failures stay HTTP request errors.
class OpenSubtitlesException : public std::runtime_error {
public:
    explicit OpenSubtitlesException(const std::string& message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message), m_statusCode(statusCode) {}

    // The service's status when it answered; none when the provider failed before asking.
    const std::optional<int>& StatusCode() const noexcept { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};

}  // namespace Tavro::Subtitles::OpenSubtitles
