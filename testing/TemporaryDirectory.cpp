/*
 * Wraps mkdtemp, which creates the folder and replaces the six X characters of the pattern in
 * place, so the string then holds the real path.
 */
#include "testing/TemporaryDirectory.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace Tavro::Testing {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::filesystem::filesystem_error("Could not create a temporary folder",
                                                std::error_code(errno, std::generic_category()));
    }
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The overload taking an error code is used because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace Tavro::Testing
