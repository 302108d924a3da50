#pragma once

#include <optional>
#include <string>

#include "core/catalogue/CatalogTitle.h"

namespace Tavro::Metadata::Tmdb::detail {

// Remembered titles as stored text: {"v":1,"variants":[{...}]} for a title, "null" for a
// remembered none. Every variant member is kept.
std::string EncodeTitle(const std::optional<Core::CatalogTitle>& title);
// The stored text back; none for "null" and for text that is not a stored title (a member of the
// wrong type is left at its default).
std::optional<Core::CatalogTitle> DecodeTitle(const std::string& text);

}  // namespace Tavro::Metadata::Tmdb::detail
