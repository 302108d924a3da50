#pragma once

// Gzip bodies for tests of clients that must decode them, without a compression library: the
// text goes into deflate's stored (uncompressed) blocks, a valid gzip member every decoder reads.

#include <string>
#include <string_view>

namespace Tavro::Testing {

std::string GzipEncode(std::string_view text);

}  // namespace Tavro::Testing
