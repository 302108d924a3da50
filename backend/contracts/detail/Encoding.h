#pragma once

// Text and byte encodings shared by the records: base64url, hexadecimal, percent-encoding, UTF-8
// and the ISO 8601 date-time texts of the wire.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::BackendServices::Contracts::detail {

// RFC 4648 §5 without padding.
std::string Base64UrlEncode(const std::uint8_t* data, std::size_t size);
std::string Base64UrlEncode(const std::vector<std::uint8_t>& bytes);
// Accepts the unpadded and the padded form; none for any other character or a broken length.
std::optional<std::vector<std::uint8_t>> Base64UrlDecode(std::string_view text);

// Lower-case hexadecimal.
std::string HexEncode(const std::uint8_t* data, std::size_t size);
bool IsHex(std::string_view text, std::size_t length);

// RFC 3986: unreserved characters stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);

// The number of code points of UTF-8 text (a stray byte counts as one).
std::size_t CodePointCount(std::string_view text);
// The byte length of the first `count` code points.
std::size_t CodePointPrefixBytes(std::string_view text, std::size_t count);

// "2026-01-02T03:04:05Z", "…05.123+01:00": a date-time with a time-zone offset (Z or ±hh:mm).
std::optional<std::chrono::system_clock::time_point> ParseDateTime(std::string_view text);
// The instant as UTC with seven fraction digits and "+00:00" ("2026-01-02T03:04:05.0000000+00:00").
std::string FormatDateTime(std::chrono::system_clock::time_point instant);

}  // namespace Tavro::BackendServices::Contracts::detail
