#pragma once

// The search request in the service's canonical form (internal): parameters sorted by name,
// lower-case values, no empty or default parameters, ids without "tt" or leading zeros, the
// language list sorted with literal commas. Canonical queries avoid the service's redirects and
// hit its cache.

#include <optional>
#include <string>
#include <vector>

#include "core/http/FormUrlEncoding.h"
#include "core/subtitles/SubtitleSearchRequest.h"

namespace Tavro::Subtitles::OpenSubtitles::detail {

// The service's codes for the wanted languages, most wanted first: lower case, "pt" as "pt-br" and
// "zh" as "zh-cn" (the service knows neither alone); blanks, malformed codes and repeats dropped.
std::vector<std::string> NormalizeLanguages(const std::vector<std::string>& languages);

// The number of an IMDb id ("tt0133093", "0133093" or "133093" -> "133093"); none for anything else.
std::optional<std::string> ImdbNumber(const std::string& id);
// A positive decimal id without leading zeros ("00603" -> "603"); none for anything else.
std::optional<std::string> PlainNumber(const std::string& id);

// The search parameters for the request, sorted by name. An IMDb id (the primary id) is preferred
// to a TMDb id (the secondary id) and either to the title text; with a season or episode number
// the ids are the series' ("parent_" ids). The year goes with a film's title only. The file hash
// goes with everything. None when the request holds nothing to search by.
std::optional<std::vector<Core::FormField>> BuildSearchFields(const Core::SubtitleSearchRequest& request);

// name=value pairs joined by '&', form-encoded (space as '+'), with the commas of the language
// list left literal.
std::string EncodeQuery(const std::vector<Core::FormField>& fields);

}  // namespace Tavro::Subtitles::OpenSubtitles::detail
