#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tavro::Storage::Sqlite {

// List-valued members of a row live in one text column as a JSON array.
class JsonListColumn {
public:
    // None for a null or empty column (an empty text is not an empty list); otherwise the JSON
    // array read into a new list. Text that is not a JSON array of T raises the JSON reader's error.
    template <class T>
    static std::optional<std::vector<T>> Read(const std::optional<std::string>& text) {
        if (!text || text->empty()) return std::nullopt;
        return nlohmann::json::parse(*text).get<std::vector<T>>();
    }

    // The list as JSON array text that Read accepts.
    template <class T>
    static std::string Write(const std::vector<T>& list) {
        return nlohmann::json(list).dump();
    }
};

}  // namespace Tavro::Storage::Sqlite
