#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tavro::App {

class ConfigurationBuilder;

// Switches read from device system properties by name at every call (nothing is cached), and
// the device layer of the configuration. Callable from any thread.
class ConfigurationValues {
public:
    // Layer 3: the stream-source and metadata switch properties, when set to something not blank.
    static void AddDeviceOverrides(ConfigurationBuilder& builder);

    // The property's text, or none when it is absent or empty.
    static std::optional<std::string> GetSystemProperty(const std::string& name);
    // The UI culture name, or none when absent or blank.
    static std::optional<std::string> GetUiCultureName();
    // The lock delay: a whole number of seconds above 0, else none.
    static std::optional<std::chrono::seconds> GetCheckInterval();
    static bool IsDemoSourceEnabled();
    static bool SkipsProfileChoice();

    // A boolean switch: on for "true" in any letter case or exactly "1".
    static bool IsOn(const std::optional<std::string>& value);
    // A whole number: white space around and a leading sign allowed.
    static std::optional<std::int64_t> ParseInteger(std::string_view text);
    // A floating-point number: white space around, a leading sign, a decimal point and an
    // exponent allowed; the invariant culture.
    static std::optional<double> ParseNumber(std::string_view text);

    // An enumeration switch: the member whose name (any letter case) or number the property holds;
    // none when it names no member.
    template <class E>
    static std::optional<E> GetEnumSetting(const std::string& property,
                                           const std::vector<std::pair<std::string_view, E>>& members) {
        return ParseEnum(GetSystemProperty(property), members);
    }
    template <class E>
    static std::optional<E> ParseEnum(const std::optional<std::string>& value,
                                      const std::vector<std::pair<std::string_view, E>>& members) {
        if (!value) return std::nullopt;
        const std::string text = Trim(*value);
        const auto number = ParseInteger(text);
        for (const auto& [name, member] : members) {
            if (number ? *number == static_cast<std::int64_t>(member) : EqualsIgnoreCase(name, text)) return member;
        }
        return std::nullopt;
    }

    struct WeightedList {
        bool Found = false;
        std::vector<std::string> Names;
        std::vector<double> Weights;
        bool operator==(const WeightedList&) const = default;
    };
    // "name@weight;name;…" from the property: names with weights (-1 without a usable weight).
    static WeightedList GetWeightedList(const std::string& property);
    static WeightedList ParseWeightedList(const std::optional<std::string>& value);

    static std::string Trim(std::string_view text);
    static bool IsBlank(const std::optional<std::string>& text);
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};

}  // namespace Tavro::App
