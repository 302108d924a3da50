/*
 * Reads device properties by name and turns their text into typed settings. Reads go through
 * GetSystemProperty, which reports absence, emptiness and failure alike as none, and the callers
 * then apply the blank test or the parser for their kind of value. A number that does not parse
 * also becomes none, so it looks the same as one that was not set. Two of the properties are
 * instead handed to a configuration builder as a layer of their own.
 */
#include "app/host/ConfigurationValues.h"

#include <charconv>
#include <cmath>
#include <map>

#include "app/host/Configuration.h"
#include "app/host/HostNames.h"
#include "platform/os/SystemProperties.h"

namespace Tavro::App {

namespace {

// A fixed set that does not depend on the C locale. It also accepts negative char values, which
// std::isspace must not be given.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string ConfigurationValues::Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

bool ConfigurationValues::IsBlank(const std::optional<std::string>& text) { return !text || Trim(*text).empty(); }

bool ConfigurationValues::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// In the builder the layer added last wins, so call this after adding the settings the device is
// meant to override. Blank properties are left out and cannot hide a configured value.
void ConfigurationValues::AddDeviceOverrides(ConfigurationBuilder& builder) {
    std::map<std::string, std::string> values;
    if (auto source = GetSystemProperty(HostNames::SourceSwitchProperty); !IsBlank(source)) {
        values[HostNames::SourceSwitchKey] = *source;
    }
    if (auto metadata = GetSystemProperty(HostNames::MetadataSwitchProperty); !IsBlank(metadata)) {
        values[HostNames::MetadataSwitchKey] = *metadata;
    }
    if (!values.empty()) builder.AddInMemory(values);
}

std::optional<std::string> ConfigurationValues::GetSystemProperty(const std::string& name) {
    // A read that throws counts as not set, so the switches fall back to their unset behaviour
    // instead of failing the caller.
    try {
        auto value = Platform::SystemProperties::Get(name);
        if (!value || value->empty()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> ConfigurationValues::GetUiCultureName() {
    auto value = GetSystemProperty(HostNames::UiCultureProperty);
    if (IsBlank(value)) return std::nullopt;
    return value;
}

// "30" gives 30 seconds, while "0", "-5" and "1.5" give none.
std::optional<std::chrono::seconds> ConfigurationValues::GetCheckInterval() {
    const auto value = GetSystemProperty(HostNames::LockDelayProperty);
    if (!value) return std::nullopt;
    const auto number = ParseInteger(*value);
    if (!number || *number <= 0) return std::nullopt;
    return std::chrono::seconds(*number);
}

bool ConfigurationValues::IsDemoSourceEnabled() { return IsOn(GetSystemProperty(HostNames::DemoSourceProperty)); }

bool ConfigurationValues::SkipsProfileChoice() {
    return IsOn(GetSystemProperty(HostNames::SkipProfileChoiceProperty));
}

// The text is compared untrimmed: "TRUE" is on, "true " and "01" are off.
bool ConfigurationValues::IsOn(const std::optional<std::string>& value) {
    if (!value) return false;
    return EqualsIgnoreCase(*value, HostNames::OnText) || *value == HostNames::OnDigit;
}

std::optional<std::int64_t> ConfigurationValues::ParseInteger(std::string_view text) {
    std::string trimmed = Trim(text);
    // from_chars takes a minus sign but no plus sign, so one leading plus is removed first: "+7"
    // is read as 7 and "++7" is refused.
    if (!trimmed.empty() && trimmed[0] == '+') trimmed.erase(0, 1);
    if (trimmed.empty() || trimmed[0] == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // must be checked too; otherwise "12x" would be read as 12. A value outside the 64-bit range
    // sets the error.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

std::optional<double> ConfigurationValues::ParseNumber(std::string_view text) {
    std::string trimmed = Trim(text);
    if (!trimmed.empty() && trimmed[0] == '+') trimmed.erase(0, 1);
    if (trimmed.empty() || trimmed[0] == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

ConfigurationValues::WeightedList ConfigurationValues::GetWeightedList(const std::string& property) {
    return ParseWeightedList(GetSystemProperty(property));
}

// Names and Weights grow together, so the same index in both belongs to one item. "a@2; b;;@5"
// gives the names a and b with the weights 2 and -1: b has no weight, and the empty and the
// nameless part are skipped.
ConfigurationValues::WeightedList ConfigurationValues::ParseWeightedList(const std::optional<std::string>& value) {
    WeightedList list;
    if (IsBlank(value)) return list;
    std::size_t start = 0;
    const std::string& text = *value;
    while (start <= text.size()) {
        // Without the minimum, a last part with no separator would make end npos, and end + 1
        // would wrap to 0 and restart the loop.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string part = Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (part.empty()) continue;
        const std::size_t at = part.find('@');
        const std::string name = at == std::string::npos ? part : Trim(std::string_view(part).substr(0, at));
        if (name.empty()) continue;
        double weight = -1;
        if (at != std::string::npos) {
            if (auto parsed = ParseNumber(std::string_view(part).substr(at + 1))) weight = *parsed;
        }
        list.Names.push_back(name);
        list.Weights.push_back(weight);
    }
    list.Found = !list.Names.empty();
    if (!list.Found) {
        list.Names.clear();
        list.Weights.clear();
    }
    return list;
}

}  // namespace Tavro::App
