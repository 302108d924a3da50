#pragma once

#include <string>
#include <string_view>

namespace Tavro::Trailers::YouTube {

// The watch page of a YouTube video: "https://www.youtube.com/watch?v=<key>", where the key is the
// video's 11-character id (letters, digits, '-' and '_').
class YouTubeWatchAddress {
public:
    static bool IsVideoKey(std::string_view key) noexcept;
    // The watch address of the key; a key that is not a video id is an argument error ("key").
    static std::string ForKey(std::string_view key);
    // True only for an https watch address of youtube.com (www., m. or none) with a video id and
    // nothing else: no user, port, other path, further parameters or fragment.
    static bool IsWatchAddress(std::string_view address) noexcept;
};

}  // namespace Tavro::Trailers::YouTube
