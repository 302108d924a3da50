#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/async/Clock.h"
#include "core/logging/Logger.h"
#include "core/settings/ISettingsStore.h"

namespace Tavro::Metadata::Tmdb {

// The API's own address; every path is relative to it.
inline constexpr std::string_view TmdbDefaultBaseAddress = "https://api.themoviedb.org/3";

struct TmdbMetadataProviderOptions {
    // The API base address, http or https, without a trailing slash (tests point it at a local server).
    std::string BaseAddress = std::string(TmdbDefaultBaseAddress);
    // Where remembered title matches are kept; none = the settings store given to the provider.
    std::shared_ptr<Core::ISettingsStore> MatchStore{};
    // none = LoggerFactory::Default().
    std::shared_ptr<Core::LoggerFactory> LoggerFactory{};
    // The clock that ages cached answers; none = Clock::Current().
    std::shared_ptr<Core::IClock> Clock{};

    // How long answers stay fresh: catalogue lists and searches, title details, and the reference
    // data (image configuration, genre lists).
    std::chrono::milliseconds ListCacheTime{std::chrono::hours(1)};
    std::chrono::milliseconds DetailsCacheTime{std::chrono::hours(6)};
    std::chrono::milliseconds ReferenceCacheTime{std::chrono::hours(24)};
    // Most answers kept; the oldest go first.
    std::size_t MaxCachedAnswers = 2000;

    // Time allowed for one exchange.
    std::chrono::milliseconds RequestTimeout{std::chrono::seconds(20)};
    // Longest wait a "too many requests" answer may ask for before the one retry; a longer hint
    // fails the request at once.
    std::chrono::milliseconds MaxRetryWait{std::chrono::seconds(30)};
    // Most bytes of one answer.
    std::int64_t MaxAnswerBytes = 8LL * 1024 * 1024;

    // Image widths in pixels; the nearest size the API offers at or above each is used.
    std::int32_t PosterWidth = 342;    // title cards
    std::int32_t BackdropWidth = 780;  // wide cards and backgrounds
    std::int32_t StillWidth = 300;     // episode cards
    // Most credited people kept per title.
    std::int32_t MaxCredits = 12;
};

}  // namespace Tavro::Metadata::Tmdb
