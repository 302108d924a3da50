#pragma once

#include <string>

namespace Tavro::Core {

// One query suggestion of a stream source (IStreamSource::SuggestAsync): the suggested query text
// shown in the stream search screen's suggestion row.
class ISearchSuggestion {
public:
    virtual ~ISearchSuggestion() = default;
    virtual std::string Text() const = 0;
};

}  // namespace Tavro::Core
