/*
 * Answers which system and program version the code runs on. The API level, the program version
 * and an optional model override sit in one mutex-guarded state that starts from compile-time
 * values; the testing setters change it and the reset restores it. The manufacturer and OS
 * release, and the model when not overridden, are read from system files again on each call, with
 * a fixed text when nothing usable is found.
 */
#include "platform/os/Build.h"

#include <fstream>
#include <mutex>
#include <optional>

#ifndef TAVRO_VERSION_MAJOR
// Only the major macro is tested, so a build that defines it must define minor and patch too.
#define TAVRO_VERSION_MAJOR 0
#define TAVRO_VERSION_MINOR 0
#define TAVRO_VERSION_PATCH 0
#endif

namespace Tavro::Platform {

namespace {

struct State {
    std::mutex mutex;
    int sdk = Build::VersionCodes::Tiramisu;
    std::optional<std::string> model;
    int major = TAVRO_VERSION_MAJOR, minor = TAVRO_VERSION_MINOR, patch = TAVRO_VERSION_PATCH;
};

State& Shared() {
    static State state;
    return state;
}

// A file that cannot be opened, is empty or has a blank first line gives the fallback; later lines
// are not looked at.
std::string ReadFirstLine(const char* path, const std::string& fallback) {
    std::ifstream in(path);
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) return line;
    }
    return fallback;
}

}  // namespace

int Build::SdkInt() {
    std::lock_guard lock(Shared().mutex);
    return Shared().sdk;
}

std::string Build::Model() {
    {
        std::lock_guard lock(Shared().mutex);
        // An override wins even when it is an empty string.
        if (Shared().model) return *Shared().model;
    }
    return ReadFirstLine("/sys/class/dmi/id/product_name", "Linux");
}

std::string Build::Manufacturer() { return ReadFirstLine("/sys/class/dmi/id/sys_vendor", "unknown"); }

std::string Build::VersionRelease() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) == 0) {
            // The prefix is 11 characters long, so VERSION_ID="24.04" first leaves "24.04" in its
            // quotes, then 24.04.
            std::string v = line.substr(11);
            if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return "unknown";
}

int Build::VersionMajor() {
    std::lock_guard lock(Shared().mutex);
    return Shared().major;
}
int Build::VersionMinor() {
    std::lock_guard lock(Shared().mutex);
    return Shared().minor;
}
int Build::VersionPatch() {
    std::lock_guard lock(Shared().mutex);
    return Shared().patch;
}
// Each getter locks the non-recursive mutex itself, so holding it here would deadlock.
std::string Build::VersionName() {
    return std::to_string(VersionMajor()) + "." + std::to_string(VersionMinor()) + "." + std::to_string(VersionPatch());
}
// Version 1.4.2 gives 10402; minor and patch must stay below 100 for codes to sort like versions.
int Build::VersionCode() { return VersionMajor() * 10000 + VersionMinor() * 100 + VersionPatch(); }

void Build::SetSdkIntForTesting(int sdkInt) {
    std::lock_guard lock(Shared().mutex);
    Shared().sdk = sdkInt;
}
void Build::SetModelForTesting(std::string model) {
    std::lock_guard lock(Shared().mutex);
    Shared().model = std::move(model);
}
void Build::SetVersionForTesting(int major, int minor, int patch) {
    std::lock_guard lock(Shared().mutex);
    Shared().major = major;
    Shared().minor = minor;
    Shared().patch = patch;
}
void Build::ResetForTesting() {
    std::lock_guard lock(Shared().mutex);
    Shared().sdk = VersionCodes::Tiramisu;
    Shared().model.reset();
    Shared().major = TAVRO_VERSION_MAJOR;
    Shared().minor = TAVRO_VERSION_MINOR;
    Shared().patch = TAVRO_VERSION_PATCH;
}

}  // namespace Tavro::Platform
