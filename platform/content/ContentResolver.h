#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/app/Uri.h"

namespace Tavro::Platform {

// Opens documents the platform handed out (file: addresses). Further resolver calls join this class.
class ContentResolver {
public:
    // A stream that writes the document: "w" and "wt" truncate it, "wa" appends to it. None for a
    // document that is not a file: address, an unknown mode or a file that cannot be opened.
    static std::unique_ptr<std::ostream> OpenOutputStream(const Uri& uri, const std::string& mode);
};

// The platform's own answer to a create-document request: a new empty file in the downloads
// folder (XDG_DOWNLOAD_DIR, else ~/Downloads), named after the suggested title with every
// character that does not belong in a file name replaced, and " (2)", " (3)", ... added before
// the extension while the name is taken.
class DocumentCreator {
public:
    static std::optional<std::filesystem::path> DownloadsFolder();
    // The title made safe for a file name ("document" when nothing is left).
    static std::string SafeFileName(const std::string& title);
    // Creates the file; none when the folder cannot be made or no free name is found.
    static std::optional<std::filesystem::path> Create(const std::filesystem::path& folder, const std::string& title);
};

}  // namespace Tavro::Platform
