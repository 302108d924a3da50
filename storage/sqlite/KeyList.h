#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Errors.h"

namespace Tavro::Storage::Sqlite {

// A list of keys as one JSON array text, bound as a single parameter and read back in SQL with
// json_each; a key that is not valid UTF-8 is an argument error.
inline std::string KeyListParameter(const std::vector<std::string>& keys, const char* paramName) {
    try {
        return nlohmann::json(keys).dump();
    } catch (const nlohmann::json::exception&) {
        throw Core::ArgumentException("A key is not valid UTF-8 text.", paramName);
    }
}

}  // namespace Tavro::Storage::Sqlite
