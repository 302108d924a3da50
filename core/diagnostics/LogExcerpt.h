#pragma once

#include <cstdint>
#include <string>

namespace Tavro::Core {

class LogExcerpt {
public:
    // The newest text of the log files in the folder, at most maxCharacters characters (UTF-8 code
    // points) and never cut inside one: the end of the newest file (by modification time), preceded
    // by the end of older ones while room is left. Links and other non-regular files are skipped.
    // "" when the folder is missing or holds no log text, or maxCharacters is not above zero.
    static std::string Read(const std::string& logFolder, std::int32_t maxCharacters);
};

}  // namespace Tavro::Core
