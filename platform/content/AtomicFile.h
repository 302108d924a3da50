#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Tavro::Platform {

// Whole-file writes that never leave a half-written file: the bytes go to "<file>.tmp", are
// flushed to disk, then renamed over the file (and the folder is flushed). A crash at any point
// leaves either the old file or the new one.
class AtomicFile {
public:
    // Throws IOException when the write fails (the old file stays). Files are made 0600.
    static void Write(const std::filesystem::path& path, const std::string& bytes);
    // None when the file does not exist; IOException when it cannot be read.
    static std::optional<std::string> Read(const std::filesystem::path& path);

    // Tests: called after half the bytes reached the temporary file (a crash can be simulated there).
    static void SetMidWriteHookForTesting(std::function<void()> hook);
};

}  // namespace Tavro::Platform
