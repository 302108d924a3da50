/*
 * Finds the folder with the demonstration clips and turns paths into file addresses. Candidates
 * are collected in order of preference and tested only afterwards, so there is a fallback to
 * return when none is a directory.
 */
#include "sources/fake/DemoMediaLocation.h"

#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "sources/fake/DemoMediaConfig.h"

namespace Tavro::Sources::Fake {

std::filesystem::path DemoMediaFolder() {
    std::vector<std::filesystem::path> candidates;
    // A variable that is set but empty counts as not set.
    if (const char* fromEnvironment = std::getenv("TAVRO_DEMO_MEDIA"); fromEnvironment && *fromEnvironment) {
        candidates.emplace_back(fromEnvironment);
    }
    candidates.emplace_back(TAVRO_DEMO_MEDIA_DEFAULT);
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Skipped when the link to the running executable cannot be read.
    if (!error) candidates.push_back(executable.parent_path() / "demo-media");
    for (const auto& candidate : candidates) {
        // The overload with an error code does not throw, so an unreadable candidate is just
        // passed over.
        if (std::filesystem::is_directory(candidate, error)) return candidate;
    }
    return candidates.front();
}

std::string FileAddress(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::error_code error;
    // Normalising works on the text alone, so "." and ".." go even when the file does not exist.
    const std::string text = std::filesystem::absolute(path, error).lexically_normal().string();
    std::string address = "file://";
    // Bytes must be unsigned: a negative char would index outside the hex table and is not valid
    // for isalnum. A space becomes "%20", and a UTF-8 letter gives one group for each byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address.push_back(static_cast<char>(c));
        } else {
            address.push_back('%');
            address.push_back(hex[c >> 4]);
            address.push_back(hex[c & 15]);
        }
    }
    return address;
}

}  // namespace Tavro::Sources::Fake
