#pragma once

#include <functional>
#include <string>

namespace Tavro::Core {

// Turns a file's search text into the key that the recent-query store remembers ("" = none); the
// stores are given the catalogue's normalisation, which must be idempotent.
using QueryNormalizer = std::function<std::string(const std::string& text)>;

}  // namespace Tavro::Core
