/*
 * Builds the names of job files and checks paths against the same pattern before they are touched.
 * FileNameFor joins a job id with the extension from ExtensionFor, and PartPathOf and SheetPathOf
 * append their suffix to that path. IsSafeJobPath accepts exactly the shapes these methods
 * produce, so a new suffix has to be added to IsJobFileName as well.
 */
#include "core/jobservice/JobFileNames.h"

#include <cstdio>
#include <random>

#include "core/Errors.h"

namespace Tavro::Core {

namespace {

bool IsExtensionText(std::string_view text) noexcept {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// "<32 hex>.<ext>" with an optional ".part" or ".sheet" after it.
bool IsJobFileName(std::string_view name) noexcept {
    // 34 is the 32 digits, the dot and at least one more character; testing the length first also
    // keeps name[32] in range.
    if (name.size() < 34 || !JobFileNames::IsJobId(name.substr(0, 32)) || name[32] != '.') return false;
    std::string_view rest = name.substr(33);
    // At most one suffix is taken off. After an id and a dot, "mp4.part" leaves "mp4" and passes,
    // while "mp4.part.sheet" leaves "mp4.part", whose dot fails the extension test.
    for (std::string_view suffix : {std::string_view(".part"), std::string_view(".sheet")}) {
        if (rest.size() > suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix) {
            rest.remove_suffix(suffix.size());
            break;
        }
    }
    return IsExtensionText(rest);
}

}  // namespace

std::string JobFileNames::NewJobId() {
    std::random_device random;
    std::string id;
    id.reserve(32);
    // Four draws give eight digits each. The zero padding matters: without it a small draw would
    // shorten the id and IsJobId would refuse it.
    for (int i = 0; i < 4; ++i) {
        char buffer[9];
        std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(random()));
        id += buffer;
    }
    return id;
}

bool JobFileNames::IsJobId(std::string_view id) noexcept {
    if (id.size() != 32) return false;
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// "Film.Part.MKV" gives "mkv"; "Film.jpeg2000" has eight characters after the dot and "Film." has
// none, so both give "bin".
std::string JobFileNames::ExtensionFor(std::string_view itemName) {
    const auto dot = itemName.rfind('.');
    if (dot == std::string_view::npos) return "bin";
    std::string extension(itemName.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return IsExtensionText(extension) ? extension : "bin";
}

std::string JobFileNames::FileNameFor(std::string_view jobId, std::string_view itemName) {
    if (!IsJobId(jobId)) throw ArgumentException("A job id is 32 lower-case hexadecimal digits.", "jobId");
    return std::string(jobId) + "." + ExtensionFor(itemName);
}

std::filesystem::path JobFileNames::PartPathOf(const std::filesystem::path& filePath) {
    return std::filesystem::path(filePath.string() + ".part");
}

std::filesystem::path JobFileNames::SheetPathOf(const std::filesystem::path& filePath) {
    return std::filesystem::path(filePath.string() + ".sheet");
}

bool JobFileNames::IsSafeJobPath(const std::filesystem::path& dataFolder, const std::filesystem::path& path) {
    if (dataFolder.empty() || path.empty() || !path.is_absolute()) return false;
    if (!IsJobFileName(path.filename().string())) return false;
    std::error_code error;
    // weakly_canonical also accepts a folder that does not exist yet, so the check works before
    // the data folder is created.
    const auto folder = std::filesystem::weakly_canonical(dataFolder, error);
    if (error) return false;
    const auto parent = std::filesystem::weakly_canonical(path.parent_path(), error);
    if (error || parent != folder) return false;
    // symlink_status looks at the entry itself; status would follow a link and report its target.
    const auto status = std::filesystem::symlink_status(path, error);
    // A missing file is safe to create; an existing one must not be a link.
    return !std::filesystem::is_symlink(status);
}

}  // namespace Tavro::Core
