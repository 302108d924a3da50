#pragma once

#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The secondary rows screen of the catalogue.
class RowsPageActivity {
public:
    static constexpr const char* ClassName = "RowsPageActivity";
    static constexpr const char* ExtraQuery = "tavro.rows.query";

    // Opens the screen; the search text goes along when it is not empty. A missing context is an
    // ArgumentNullException.
    static void Start(Platform::Context* context, std::optional<std::string> query);
};

}  // namespace Tavro::App
