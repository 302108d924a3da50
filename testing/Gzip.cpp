/*
 * Builds a gzip member in one pass: a ten-byte header, the input cut into blocks of at most 65535
 * bytes, then the CRC-32 and size of the uncompressed text.
 */
#include "testing/Gzip.h"

#include <algorithm>
#include <cstdint>

namespace Tavro::Testing {

namespace {

std::uint32_t Crc32(std::string_view text) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text) {
        crc ^= static_cast<std::uint8_t>(c);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string GzipEncode(std::string_view text) {
    // Header: magic, deflate, no flags, no time, no extra flags, unknown system.
    std::string out = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\xff'};
    std::size_t at = 0;
    // The body runs at least once, so empty text still yields one final block of length 0; 70000
    // bytes give blocks of 65535 and 4465.
    do {
        const std::size_t length = std::min<std::size_t>(text.size() - at, 0xFFFF);
        const bool last = at + length == text.size();
        out.push_back(last ? '\x01' : '\0');  // BFINAL, BTYPE = stored
        PutLittleEndian(out, static_cast<std::uint32_t>(length), 2);
        PutLittleEndian(out, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
        out.append(text.substr(at, length));
        at += length;
    } while (at < text.size());
    PutLittleEndian(out, Crc32(text), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(text.size()), 4);
    return out;
}

}  // namespace Tavro::Testing
