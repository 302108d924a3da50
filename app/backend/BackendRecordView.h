#pragma once

#include <string>

namespace Tavro::App {

// The notice the start gate judges: whether this installation has not acknowledged it yet, its
// text and its key.
struct BackendRecordView {
    bool IsNew = false;
    std::string Text;
    std::string Key;

    bool operator==(const BackendRecordView&) const = default;
};

}  // namespace Tavro::App
