#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Tavro::Core {

// The safe names of job files. A job's file is "<data folder>/<job id>.<ext>": the id is 32
// lower-case hexadecimal digits from the system's random source, never derived from a name or key,
// and the extension is the lower-cased last extension of the item's name when it is 1 to 5 ASCII
// letters or digits, else "bin". ".part" is appended while the file is transferred and ".sheet"
// names the preview pictures kept beside it. So no item name can place a file anywhere else.
class JobFileNames {
public:
    static std::string NewJobId();
    // 32 lower-case hexadecimal digits.
    static bool IsJobId(std::string_view id) noexcept;

    static std::string ExtensionFor(std::string_view itemName);
    // "<id>.<ext>"; an id that is not a job id is an argument error ("jobId").
    static std::string FileNameFor(std::string_view jobId, std::string_view itemName);

    static std::filesystem::path PartPathOf(const std::filesystem::path& filePath);
    static std::filesystem::path SheetPathOf(const std::filesystem::path& filePath);

    // True when the path names a job file (or its ".part" or ".sheet" companion) directly inside the
    // data folder, after resolving links of the folders, and the path itself is not a link.
    static bool IsSafeJobPath(const std::filesystem::path& dataFolder, const std::filesystem::path& path);
};

}  // namespace Tavro::Core
