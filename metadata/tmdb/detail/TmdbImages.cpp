/*
 * Builds full image addresses from a base address, a size name and the file path found in an
 * answer. ImageConfig supplies the base and the size lists, with built-in values for whatever the
 * configuration answer lacks. ImageAddresses picks one size per image kind when it is constructed,
 * so each later lookup only reads the path, checks it and joins the three parts.
 */
#include "metadata/tmdb/detail/TmdbImages.h"

#include <charconv>
#include <limits>

namespace Tavro::Metadata::Tmdb::detail {

namespace {

// Items that are not strings or are empty are skipped; if nothing remains, the fallback is used,
// so a list is never replaced by an empty one.
std::vector<std::string> Sizes(const Json& images, std::string_view name, std::vector<std::string> fallback) {
    const Json* list = Array(images, name);
    if (list == nullptr) return fallback;
    std::vector<std::string> sizes;
    for (const auto& item : *list) {
        if (item.is_string() && !item.get<std::string>().empty()) sizes.push_back(item.get<std::string>());
    }
    return sizes.empty() ? fallback : sizes;
}

// "w342" gives 342; "original", "h632", "w" and "w12x" give none, as the digits must run to the
// end and be positive.
std::optional<std::int32_t> WidthOf(const std::string& size) {
    if (size.size() < 2 || size[0] != 'w') return std::nullopt;
    std::int32_t width = 0;
    const auto [end, error] = std::from_chars(size.data() + 1, size.data() + size.size(), width);
    if (error != std::errc() || end != size.data() + size.size() || width <= 0) return std::nullopt;
    return width;
}

bool IsSafePath(const std::string& path) {
    // At least one character must follow the leading '/', and ".." is refused anywhere, even
    // inside a file name.
    if (path.size() < 2 || path[0] != '/' || path.find("..") != std::string::npos) return false;
    for (char c : path) {
        // The cast keeps bytes above 0x7F from counting as negative and so as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '\\') return false;
    }
    return true;
}

}  // namespace

ImageConfig ImageConfig::Fallback() {
    return ImageConfig{"https://image.tmdb.org/t/p/",
                       {"w92", "w154", "w185", "w342", "w500", "w780", "original"},
                       {"w300", "w780", "w1280", "original"},
                       {"w92", "w185", "w300", "original"}};
}

// Starts from the fallback and overwrites member by member, so a partly usable answer still
// contributes what it has.
ImageConfig ImageConfig::FromAnswer(const Json& answer) {
    ImageConfig config = Fallback();
    const Json* images = Object(answer, "images");
    if (images == nullptr) return config;
    auto base = Text(*images, "secure_base_url");
    if (base && (base->starts_with("https://") || base->starts_with("http://"))) {
        config.BaseUrl = *base;
        // The size name follows directly, so the base must end in a slash; the file path brings
        // its own, as in base + "w342" + "/a.jpg".
        if (config.BaseUrl.back() != '/') config.BaseUrl.push_back('/');
    }
    config.PosterSizes = Sizes(*images, "poster_sizes", config.PosterSizes);
    config.BackdropSizes = Sizes(*images, "backdrop_sizes", config.BackdropSizes);
    config.StillSizes = Sizes(*images, "still_sizes", config.StillSizes);
    return config;
}

ImageAddresses::ImageAddresses(ImageConfig config, std::int32_t posterWidth, std::int32_t backdropWidth,
                               std::int32_t stillWidth)
    : m_baseUrl(std::move(config.BaseUrl)),
      m_posterSize(PickSize(config.PosterSizes, posterWidth)),
      m_backdropSize(PickSize(config.BackdropSizes, backdropWidth)),
      m_stillSize(PickSize(config.StillSizes, stillWidth)) {}

// The list may be in any order, since both candidates are tracked in one pass. With the fallback
// poster sizes, 342 picks "w342", 400 picks "w500", and 1000 exceeds them all and picks "w780"
// rather than "original".
std::string ImageAddresses::PickSize(const std::vector<std::string>& sizes, std::int32_t width) {
    std::optional<std::pair<std::int32_t, std::string>> atLeast;
    std::optional<std::pair<std::int32_t, std::string>> largest;
    for (const auto& size : sizes) {
        auto w = WidthOf(size);
        if (!w) continue;
        if (*w >= width && (!atLeast || *w < atLeast->first)) atLeast = {*w, size};
        if (!largest || *w > largest->first) largest = {*w, size};
    }
    if (atLeast) return atLeast->second;
    if (largest) return largest->second;
    return "original";
}

std::optional<std::string> ImageAddresses::Address(const Json& object, std::string_view name,
                                                   const std::string& size) const {
    auto path = Text(object, name);
    // A path that fails the check is treated like a missing one, so the caller gets no address
    // instead of a malformed one.
    if (!path || !IsSafePath(*path)) return std::nullopt;
    return m_baseUrl + size + *path;
}

std::optional<std::string> ImageAddresses::Poster(const Json& object, std::string_view name) const {
    return Address(object, name, m_posterSize);
}

std::optional<std::string> ImageAddresses::Backdrop(const Json& object, std::string_view name) const {
    return Address(object, name, m_backdropSize);
}

std::optional<std::string> ImageAddresses::Still(const Json& object, std::string_view name) const {
    return Address(object, name, m_stillSize);
}

}  // namespace Tavro::Metadata::Tmdb::detail
