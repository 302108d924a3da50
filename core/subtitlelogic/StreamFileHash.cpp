/*
 * Computes a video's hash from its two ends without fetching the middle. The first range request
 * yields both the head bytes and, through Content-Range, the total size, which is needed to place
 * the second request at the tail. Both pieces must be exactly one chunk long before they are
 * combined with the size. A server that cannot serve this gives no hash, whereas a failed status
 * is raised as an error.
 */
#include "core/subtitlelogic/StreamFileHash.h"

#include <charconv>
#include <cstdio>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

bool IsHttpAddress(const std::string& address) {
    std::string lower;
    for (std::size_t i = 0; i < address.size() && i < 8; ++i) {
        char c = address[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        lower.push_back(c);
    }
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::uint64_t SumWords(const std::string& bytes) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        // Going from the highest byte down makes the first byte the least significant on any
        // machine: 01 02 followed by six zero bytes gives 0x0201, or 513. The cast to unsigned
        // char keeps bytes from 0x80 up from being sign-extended into the whole word.
        for (int b = 7; b >= 0; --b) word = (word << 8) | static_cast<unsigned char>(bytes[i + b]);
        // Unsigned addition wraps modulo 2^64, which the hash relies on. Trailing bytes that do
        // not fill a word are left out.
        sum += word;
    }
    return sum;
}

// The total of "bytes a-b/total", none when it is "*" or missing.
std::optional<std::int64_t> TotalOf(const std::optional<std::string>& contentRange) {
    if (!contentRange) return std::nullopt;
    const auto slash = contentRange->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    std::int64_t total = 0;
    const char* begin = contentRange->data() + slash + 1;
    const char* end = contentRange->data() + contentRange->size();
    const auto [at, error] = std::from_chars(begin, end, total);
    // The whole remainder must be a number: "bytes 0-65535/1000000" gives 1000000, while "*", an
    // empty tail or "100x" gives none.
    if (error != std::errc() || at != end || total < 0) return std::nullopt;
    return total;
}

// Reads bytes [from, from + ChunkBytes) with a Range request. None when the server ignores the
// range (the transfer is then abandoned at once).
Task<std::optional<std::pair<std::string, std::optional<std::int64_t>>>> ReadRangeAsync(
    std::shared_ptr<IHttpClient> http, std::string address, std::int64_t from, CancellationToken token) {
    HttpRequest request = HttpRequest::Get(address);
    // Range ends are inclusive, hence the - 1: from 0 this asks for "bytes=0-65535".
    request.Headers.Set("Range", "bytes=" + std::to_string(from) + "-" + std::to_string(from + StreamFileHash::ChunkBytes - 1));
    HttpStreamingResponse response = co_await http->SendStreamingAsync(request, token);
    // A 200 would carry the file from its start, so its bytes cannot stand for the requested
    // range. Success codes other than 206 therefore give none, and failures are raised.
    if (response.StatusCode != 206) {
        if (response.Body) response.Body->Abort();
        if (response.IsSuccessStatusCode()) co_return std::nullopt;
        response.EnsureSuccessStatusCode();
    }
    std::string bytes;
    // Pieces can be of any size, so they are gathered until a chunk is full or the body ends. A
    // short result is returned as it is; the caller checks the length.
    while (static_cast<std::int64_t>(bytes.size()) < StreamFileHash::ChunkBytes) {
        auto piece = co_await response.Body->ReadAsync(token);
        if (!piece) break;
        bytes += *piece;
    }
    if (static_cast<std::int64_t>(bytes.size()) > StreamFileHash::ChunkBytes) {
        bytes.resize(StreamFileHash::ChunkBytes);
        response.Body->Abort();
    }
    auto result = std::make_pair(std::move(bytes), TotalOf(response.Headers.Get("Content-Range")));
    co_return result;
}

}  // namespace

std::string StreamFileHash::Combine(std::int64_t size, const std::string& head, const std::string& tail) {
    // The size goes into the same wrapping sum: 131072 with two zero-filled ends gives
    // "0000000000020000".
    const std::uint64_t sum = static_cast<std::uint64_t>(size) + SumWords(head) + SumWords(tail);
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(sum));
    return buffer;
}

Task<std::optional<StreamFileHash>> StreamFileHash::ComputeAsync(std::shared_ptr<IHttpClient> httpClient,
                                                                 std::string address,
                                                                 CancellationToken cancellationToken) {
    if (!httpClient) throw ArgumentNullException("httpClient");
    if (address.empty()) throw ArgumentNullException("address");
    if (!IsHttpAddress(address)) co_return std::nullopt;
    co_await ResumeBackground();
    auto head = co_await ReadRangeAsync(httpClient, address, 0, cancellationToken);
    if (!head || !head->second) co_return std::nullopt;
    const std::int64_t size = *head->second;
    // From 131072 bytes up, the two ends cannot overlap, and the tail offset below cannot be
    // negative.
    if (size < 2 * ChunkBytes || static_cast<std::int64_t>(head->first.size()) != ChunkBytes) co_return std::nullopt;
    auto tail = co_await ReadRangeAsync(httpClient, address, size - ChunkBytes, cancellationToken);
    if (!tail || static_cast<std::int64_t>(tail->first.size()) != ChunkBytes) co_return std::nullopt;
    StreamFileHash hash;
    hash.Hash = Combine(size, head->first, tail->first);
    hash.SizeBytes = size;
    co_return hash;
}

}  // namespace Tavro::Core
