#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metadata/tmdb/detail/TmdbJson.h"

namespace Tavro::Metadata::Tmdb::detail {

// Image addresses from the API's configuration: secure base address + size + file path.
struct ImageConfig {
    std::string BaseUrl;
    std::vector<std::string> PosterSizes;
    std::vector<std::string> BackdropSizes;
    std::vector<std::string> StillSizes;

    // The documented values, used while the configuration cannot be fetched.
    static ImageConfig Fallback();
    // The configuration answer's "images"; what it lacks comes from the fallback.
    static ImageConfig FromAnswer(const Json& answer);
};

// The chosen sizes and the addresses built with them.
class ImageAddresses {
public:
    ImageAddresses() : ImageAddresses(ImageConfig::Fallback(), 342, 780, 300) {}
    ImageAddresses(ImageConfig config, std::int32_t posterWidth, std::int32_t backdropWidth, std::int32_t stillWidth);

    // The address of the image whose file path is the member `name` of `object`; none when the
    // member is absent, null or not a path.
    std::optional<std::string> Poster(const Json& object, std::string_view name = "poster_path") const;
    std::optional<std::string> Backdrop(const Json& object, std::string_view name = "backdrop_path") const;
    std::optional<std::string> Still(const Json& object, std::string_view name = "still_path") const;

    // The smallest "w<N>" size with N >= width; else the largest "w<N>"; else "original".
    static std::string PickSize(const std::vector<std::string>& sizes, std::int32_t width);

private:
    std::optional<std::string> Address(const Json& object, std::string_view name, const std::string& size) const;

    std::string m_baseUrl;
    std::string m_posterSize;
    std::string m_backdropSize;
    std::string m_stillSize;
};

}  // namespace Tavro::Metadata::Tmdb::detail
