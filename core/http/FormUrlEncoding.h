#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tavro::Core {

using FormField = std::pair<std::string, std::string>;

// application/x-www-form-urlencoded, UTF-8: unreserved characters (A-Z a-z 0-9 - . _ ~) stay,
// a space becomes '+', every other byte becomes %XX (upper-case hex).
struct FormUrlEncoding {
    // Encodes one name or value.
    static std::string Encode(std::string_view text);
    // Encodes the fields in their order as name=value pairs joined by '&'.
    static std::string Encode(const std::vector<FormField>& fields);
    // Decodes one name or value ('+' is a space; a malformed %-escape is kept as it stands).
    static std::string Decode(std::string_view text);
    // Splits a form body into its fields, in order; empty pieces between '&' are skipped.
    static std::vector<FormField> DecodeFields(std::string_view body);
};

}  // namespace Tavro::Core
