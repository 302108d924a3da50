#pragma once

// Reading the service's answers (internal). Almost any member may be missing or null, and numbers
// may come as text: each record is read on its own and a bad one is skipped.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/opensubtitles/OpenSubtitlesCandidate.h"

namespace Tavro::Subtitles::OpenSubtitles::detail {

struct LoginAnswer {
    std::string Token;
    std::string BaseHost;  // may be empty
};

struct DownloadAnswer {
    std::string Link;
    std::optional<std::int64_t> Remaining;
};

// The parts of a failed answer: {"message": ...}, {"errors": [...]} or not JSON at all.
struct ServiceFailure {
    std::string Message;  // empty when the answer says nothing readable
    std::optional<std::int64_t> Remaining;
    std::string ResetText;  // "09 hours and 57 minutes"
    std::optional<std::chrono::system_clock::time_point> ResetAt;
};

// None when the answer is not JSON or holds no token.
std::optional<LoginAnswer> ParseLogin(const std::string& body);
// None when the answer is not a search answer (no "data" list); entries without a file are skipped.
std::optional<std::vector<OpenSubtitlesSubtitle>> ParseSearch(const std::string& body);
// None when the answer holds no link.
std::optional<DownloadAnswer> ParseDownload(const std::string& body);
ServiceFailure ParseFailure(const std::string& body);

// The expiry ("exp") of a JSON web token; none when it cannot be read.
std::optional<std::chrono::system_clock::time_point> TokenExpiry(const std::string& token);
// "2024-05-01T12:00:00Z", with optional fractions and a "Z" or "+00:00" zone; none otherwise.
std::optional<std::chrono::system_clock::time_point> ParseUtcTime(const std::string& text);

// Best first: file-hash matches, then the most wanted language (codes as NormalizeLanguages gives
// them), trusted uploads, human translations, the most downloaded; ties keep the service's order.
void RankSubtitles(std::vector<OpenSubtitlesSubtitle>& subtitles, const std::vector<std::string>& wantedLanguages);

// Text from the service made safe to show: control characters dropped, at most 300 bytes.
std::string CleanMessage(const std::string& text);

}  // namespace Tavro::Subtitles::OpenSubtitles::detail
