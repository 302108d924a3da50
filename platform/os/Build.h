#pragma once

#include <string>

namespace Tavro::Platform {

// What the system and this build are: the API level the screens test against (33, the newest
// they check, unless a test sets another), the device model and the program's version.
class Build {
public:
    struct VersionCodes {
        static constexpr int M = 23;
        static constexpr int N = 24;
        static constexpr int O = 26;
        static constexpr int P = 28;
        static constexpr int Q = 29;
        static constexpr int R = 30;
        static constexpr int S = 31;
        static constexpr int Tiramisu = 33;
    };

    static int SdkInt();
    static std::string Model();
    static std::string Manufacturer();
    static std::string VersionRelease();

    // The program's version from the build: major.minor.patch.
    static int VersionMajor();
    static int VersionMinor();
    static int VersionPatch();
    static std::string VersionName();
    // major × 10000 + minor × 100 + patch.
    static int VersionCode();

    static void SetSdkIntForTesting(int sdkInt);
    static void SetModelForTesting(std::string model);
    static void SetVersionForTesting(int major, int minor, int patch);
    static void ResetForTesting();
};

}  // namespace Tavro::Platform
