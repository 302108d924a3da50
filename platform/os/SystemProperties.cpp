/*
 * Looks a property up in three layers: test overrides, then the environment, then the properties
 * file. The first layer that has the name decides, even when its value is empty and so reads as
 * none. The file is read anew on each lookup that gets that far.
 */
#include "platform/os/SystemProperties.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/os/Folders.h"

namespace Tavro::Platform {

namespace {

std::mutex g_mutex;
// A key holding nullopt hides the property; a missing key lets the lookup go on.
std::map<std::string, std::optional<std::string>>& Overrides() {
    static std::map<std::string, std::optional<std::string>> overrides;
    return overrides;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::optional<std::string> FromFile(const std::string& name) {
    auto config = Folders::ConfigDir();
    if (!config) return std::nullopt;
    std::ifstream in(*config / "system.properties");
    if (!in) return std::nullopt;
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first '=' splits: "a = b=c" gives the name "a" and the value "b=c".
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (Trim(t.substr(0, eq)) == name) found = Trim(t.substr(eq + 1));
    }
    // The last line with the name wins.
    return found;
}

}  // namespace

// "debug.level" becomes TAVRO_PROP_DEBUG_LEVEL; "a.b" and "a_b" share one variable.
std::string SystemProperties::EnvironmentName(const std::string& name) {
    std::string env = "TAVRO_PROP_";
    for (unsigned char c : name) env.push_back(std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_');
    return env;
}

std::optional<std::string> SystemProperties::Get(const std::string& name) {
    if (name.empty()) return std::nullopt;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = Overrides().find(name); it != Overrides().end()) {
            if (!it->second || it->second->empty()) return std::nullopt;
            return it->second;
        }
    }
    if (const char* env = std::getenv(EnvironmentName(name).c_str())) {
        if (*env) return std::string(env);
        // A variable set to nothing hides the file's value.
        return std::nullopt;
    }
    try {
        auto value = FromFile(name);
        if (value && value->empty()) return std::nullopt;
        return value;
    } catch (...) {
        // A failure while reading the file counts as an absent property.
        return std::nullopt;
    }
}

std::string SystemProperties::Get(const std::string& name, const std::string& defaultValue) {
    return Get(name).value_or(defaultValue);
}

void SystemProperties::SetForTesting(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(g_mutex);
    Overrides()[name] = std::move(value);
}

void SystemProperties::ResetForTesting() {
    std::lock_guard lock(g_mutex);
    Overrides().clear();
}

}  // namespace Tavro::Platform
