/*
 * Builds the key list in a static local, so later calls return a reference to the same vector.
 */
#include "app/catalogue/CategoryTable.h"

namespace Tavro::App {

const std::vector<std::string>& CategoryTable::Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> built;
        built.reserve(KeyCount);
        // Relies on consecutive letter codes, as in ASCII.
        for (char letter = 'A'; letter <= 'Z'; ++letter) built.emplace_back(1, letter);
        built.emplace_back(OtherTitlesKey);
        return built;
    }();
    return keys;
}

}  // namespace Tavro::App
