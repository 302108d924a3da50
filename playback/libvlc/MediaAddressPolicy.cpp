/*
 * Checks an address as text first and against the file system second. Accept passes http and https
 * addresses on without touching the disk, while a file address is reduced to its path, decoded,
 * normalised, resolved through symbolic links and only then compared with the roots. That order
 * matters, because the comparison must see the resolved path that is handed back. The constructor
 * resolves the roots in the same way, so both sides are compared in one form.
 */
#include "playback/libvlc/MediaAddressPolicy.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace Tavro::Playback::LibVlc {

namespace {

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Bytes from 0x80 up pass, so UTF-8 file names are not refused.
bool HasControl(std::string_view text, bool spaceCounts) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || (spaceCounts && u == 0x20);
    });
}

// weakly_canonical also takes a path whose last parts do not exist, so a missing file is not an
// error here.
std::filesystem::path Canonical(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

}  // namespace

MediaAddressPolicy::MediaAddressPolicy(std::vector<std::filesystem::path> allowedRoots) {
    for (auto& root : allowedRoots) {
        // A relative root would depend on the working directory, so it is dropped. With no root
        // left, every file address is refused.
        if (root.empty() || !root.is_absolute()) continue;
        m_roots.push_back(Canonical(root));
    }
}

std::optional<MediaLocation> MediaAddressPolicy::Accept(std::string_view address) const {
    // White space is never part of an address; in a bare path it is part of a file name.
    if (address.empty() || HasControl(address, address.front() != '/')) return std::nullopt;

    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (!StartsWithNoCase(address, scheme)) continue;
        const auto rest = address.substr(scheme.size());
        const auto hostEnd = rest.find_first_of("/?#");
        const auto authority = rest.substr(0, hostEnd);
        if (authority.empty()) return std::nullopt;
        std::string normalised(scheme);
        normalised.append(rest);
        return MediaLocation{std::move(normalised), true};
    }

    std::string_view pathPart;
    if (StartsWithNoCase(address, "file://")) {
        auto rest = address.substr(7);
        // Nine characters go, not ten, so that the slash stays: "localhost/a" becomes "/a".
        if (StartsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
        if (rest.empty() || rest.front() != '/') return std::nullopt;  // another host, or relative
        pathPart = rest;
    } else if (StartsWithNoCase(address, "file:/")) {
        pathPart = address.substr(5);
    } else if (address.front() == '/') {
        pathPart = address;  // a bare absolute path: taken as the file it names
    } else {
        return std::nullopt;
    }
    const bool barePath = address.front() == '/';
    // In a file address '?' and '#' would start a query or fragment; in a bare path they are part
    // of the file name.
    if (!barePath && pathPart.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    // Decoding comes after the '?' and '#' test, so "%3F" can still put a question mark into a
    // file name, and before normalising, so an encoded ".." is resolved too.
    auto decoded = barePath ? std::optional<std::string>(std::string(pathPart)) : PercentDecode(pathPart);
    if (!decoded) return std::nullopt;

    const std::filesystem::path path = std::filesystem::path(*decoded).lexically_normal();
    if (!path.is_absolute()) return std::nullopt;
    const auto canonical = Canonical(path);
    if (!IsInsideRoots(canonical)) return std::nullopt;
    return MediaLocation{ToFileAddress(canonical), false};
}

bool MediaAddressPolicy::IsInsideRoots(const std::filesystem::path& path) const {
    for (const auto& root : m_roots) {
        // Compares whole path components, not characters: under the root "/media", "/media/a.mkv"
        // gives "a.mkv" and passes, while "/media2/a.mkv" gives "../media2/a.mkv" and fails. The
        // root itself gives "." and is refused.
        const auto relative = path.lexically_relative(root);
        if (relative.empty() || relative == ".") continue;
        if (*relative.begin() == "..") continue;
        return true;
    }
    return false;
}

std::string MediaAddressPolicy::ToFileAddress(const std::filesystem::path& absolutePath) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // As unsigned char, bytes above 0x7F stay valid for isalnum and the shift: 0xC3 becomes "%C3".
    for (unsigned char c : absolutePath.string()) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> MediaAddressPolicy::PercentDecode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: "%41" gives 4 * 16 + 1 = 65, 'A', but a text ending in "%4"
        // is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = value(text[i + 1]);
        const int low = value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0') return std::nullopt;
        out.push_back(decoded);
        i += 2;
    }
    return out;
}

}  // namespace Tavro::Playback::LibVlc
