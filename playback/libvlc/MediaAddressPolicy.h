#pragma once

// Which addresses the engine opens or adds as subtitles: http and https addresses, and file
// addresses (file:///..., or a bare absolute path) of files inside the allowed folders. Everything
// else is refused. Accepted file addresses come back as absolute, percent-encoded file:// addresses,
// the only form libVLC takes reliably for subtitle files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Playback::LibVlc {

struct MediaLocation {
    std::string Address;   // the address handed to libVLC
    bool IsNetwork = false;  // http or https

    bool operator==(const MediaLocation&) const = default;
};

class MediaAddressPolicy {
public:
    // Files may be opened only inside these folders (symbolic links are resolved first).
    explicit MediaAddressPolicy(std::vector<std::filesystem::path> allowedRoots);

    // The location for address, or none when it is refused.
    std::optional<MediaLocation> Accept(std::string_view address) const;

    const std::vector<std::filesystem::path>& AllowedRoots() const noexcept { return m_roots; }

    // "file://" + the path with every byte other than unreserved characters and '/' percent-encoded.
    static std::string ToFileAddress(const std::filesystem::path& absolutePath);
    // Decodes %XX sequences; none for a malformed sequence or an encoded NUL.
    static std::optional<std::string> PercentDecode(std::string_view text);

private:
    bool IsInsideRoots(const std::filesystem::path& path) const;

    std::vector<std::filesystem::path> m_roots;
};

}  // namespace Tavro::Playback::LibVlc
