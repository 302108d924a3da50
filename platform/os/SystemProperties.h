#pragma once

#include <optional>
#include <string>

namespace Tavro::Platform {

// Named text settings of the system: the properties file "system.properties" in the configuration
// folder (name=value lines, '#' comments), overridden by TAVRO_PROP_<NAME> environment variables
// (NAME upper-cased, other characters as '_'). Empty values read as none.
class SystemProperties {
public:
    static std::optional<std::string> Get(const std::string& name);
    static std::string Get(const std::string& name, const std::string& defaultValue);

    // Tests: a value that wins over file and environment (none makes the property absent);
    // ResetForTesting clears them all.
    static void SetForTesting(const std::string& name, std::optional<std::string> value);
    static void ResetForTesting();
    static std::string EnvironmentName(const std::string& name);
};

}  // namespace Tavro::Platform
