/*
 * Empties a folder tree of its files and counts what went, leaving the directories standing. One
 * walk deletes regular files as it meets them and only collects links, which a second loop deletes
 * afterwards. Bad arguments throw, while trouble with a single entry does not stop the work.
 */
#include "core/diagnostics/DirectoryCleaner.h"

#include <filesystem>
#include <vector>

#include "core/Errors.h"

namespace Tavro::Core {

Task<DirectoryCleanResult> DirectoryCleaner::ClearAsync(std::string directory, CancellationToken cancellationToken) {
    if (directory.empty()) throw ArgumentNullException("directory");
    const std::filesystem::path root = directory;
    if (!root.is_absolute()) throw ArgumentException("The folder must be given as an absolute path.", "directory");
    cancellationToken.ThrowIfCancellationRequested();
    // The argument checks and the first cancellation check come before this switch; the disk work
    // comes after it.
    co_await ResumeBackground();
    DirectoryCleanResult result;
    std::error_code error;
    // The status is that of the path itself, so a root that is a link to a folder gives (0, 0)
    // just as a missing one does.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, error))) co_return result;

    // The iterator never follows links to folders, so the walk stays inside the tree.
    std::vector<std::filesystem::path> links;
    std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    // A failed step to the next entry ends the walk, and the collected links are still removed.
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        cancellationToken.ThrowIfCancellationRequested();
        const auto status = it->symlink_status(error);
        if (error) {
            error.clear();
            continue;
        }
        if (std::filesystem::is_symlink(status)) {
            links.push_back(it->path());
        } else if (std::filesystem::is_regular_file(status)) {
            std::error_code fileError;
            // Measured before the removal, because afterwards there is no file left to ask.
            const auto size = std::filesystem::file_size(it->path(), fileError);
            if (std::filesystem::remove(it->path(), fileError) && !fileError) {
                ++result.Files;
                result.Bytes += static_cast<std::int64_t>(size);
            }
        }
    }
    for (const auto& link : links) {
        cancellationToken.ThrowIfCancellationRequested();
        std::error_code linkError;
        std::filesystem::remove(link, linkError);  // removes the link itself, never its target
    }
    co_return result;
}

}  // namespace Tavro::Core
