/*
 * Turns a picture key into a readable title, so "red_fox" becomes "Red Fox".
 */
#include "app/settings/ProfileSeams.h"

#include <cctype>

namespace Tavro::App {

std::string ProfileSeams::PictureName(const std::string& key) {
    std::string name;
    name.reserve(key.size());
    bool wordStart = true;
    for (const char c : key) {
        const char shown = c == '_' ? ' ' : c;
        if (wordStart && shown != ' ') {
            // The cast matters because toupper is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(shown))));
        } else {
            name.push_back(shown);
        }
        wordStart = shown == ' ';
    }
    return name;
}

}  // namespace Tavro::App
