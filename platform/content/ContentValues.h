#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Tavro::Platform {

// One cell of a table: none, a whole number, a real number or a text.
using ContentValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// Column values for an insert or an update, by column name.
class ContentValues {
public:
    void Put(const std::string& column, std::int64_t value) { m_values[column] = value; }
    void Put(const std::string& column, int value) { m_values[column] = static_cast<std::int64_t>(value); }
    void Put(const std::string& column, double value) { m_values[column] = value; }
    void Put(const std::string& column, std::string value) { m_values[column] = std::move(value); }
    void Put(const std::string& column, const char* value) { m_values[column] = std::string(value); }
    void PutNull(const std::string& column) { m_values[column] = std::monostate{}; }

    bool ContainsKey(const std::string& column) const { return m_values.count(column) > 0; }
    std::optional<std::string> GetAsString(const std::string& column) const;
    std::optional<std::int64_t> GetAsLong(const std::string& column) const;
    std::size_t Size() const { return m_values.size(); }
    void Clear() { m_values.clear(); }
    const std::map<std::string, ContentValue>& Values() const { return m_values; }

private:
    std::map<std::string, ContentValue> m_values;
};

// Text of a cell (numbers in decimal); none for an empty cell.
std::optional<std::string> ContentValueText(const ContentValue& value);
// Number of a cell (texts parsed whole); none when it is no number.
std::optional<std::int64_t> ContentValueLong(const ContentValue& value);

}  // namespace Tavro::Platform
