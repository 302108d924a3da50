/*
 * Builds and recognizes watch addresses by plain text comparison, without parsing them. Both
 * directions rest on the same key check, so what ForKey builds is accepted by IsWatchAddress.
 */
#include "trailers/youtube/YouTubeWatchAddress.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"

namespace Tavro::Trailers::YouTube {

bool YouTubeWatchAddress::IsVideoKey(std::string_view key) noexcept {
    return key.size() == 11 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
           });
}

std::string YouTubeWatchAddress::ForKey(std::string_view key) {
    if (!IsVideoKey(key)) throw Core::ArgumentException("The key is not a YouTube video id.", "key");
    return "https://www.youtube.com/watch?v=" + std::string(key);
}

bool YouTubeWatchAddress::IsWatchAddress(std::string_view address) noexcept {
    static constexpr std::array<std::string_view, 3> prefixes = {
        "https://www.youtube.com/watch?v=", "https://youtube.com/watch?v=", "https://m.youtube.com/watch?v="};
    for (const auto prefix : prefixes) {
        // Scheme and host are compared exactly, upper case included. The whole remainder must be a
        // key: "dQw4w9WgXcQ&list=x" has 18 characters and is refused.
        if (address.size() > prefix.size() && address.substr(0, prefix.size()) == prefix) {
            return IsVideoKey(address.substr(prefix.size()));
        }
    }
    return false;
}

}  // namespace Tavro::Trailers::YouTube
