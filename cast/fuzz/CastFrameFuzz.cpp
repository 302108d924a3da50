// Feeds arbitrary bytes to the frame reader of the Cast channel, in chunks whose sizes the first
// byte picks. The reader may give messages or a malformed verdict, never read past its input; the
// encoding of a message it gives must decode and encode to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cast/wire/Frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Tavro::Cast::Wire::FrameReader reader;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        reader.Feed(bytes.substr(offset, chunk));
        while (auto incoming = reader.Next()) {
            const auto encoded = Tavro::Cast::Wire::EncodeCastMessage(incoming->Message);
            const auto decoded = Tavro::Cast::Wire::DecodeCastMessage(encoded);
            if (!decoded || Tavro::Cast::Wire::EncodeCastMessage(*decoded) != encoded) std::abort();
        }
        if (reader.IsMalformed()) break;
    }
    return 0;
}
