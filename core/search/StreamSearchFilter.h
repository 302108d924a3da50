#pragma once

#include <memory>

#include "core/async/Task.h"
#include "core/catalogue/IStreamSource.h"
#include "core/search/StreamSearchRequest.h"

namespace Tavro::Core {

// The paged stream search: asks the source for the query's results from the request's offset,
// groups near-duplicates (same normalised name, sizes within 1 %) under their first file and
// orders the page as the request asks. A page holds at most PageSize entries; results beyond them
// are not counted as consumed, so the next page starts with them. Source failures propagate.
class StreamSearchFilter {
public:
    // Near-duplicate tolerance: sizes may differ by 1 % of the larger one.
    static constexpr double SizeTolerance = 0.01;

    explicit StreamSearchFilter(std::shared_ptr<IStreamSource> source);

    // One page. A blank query gives an empty page without asking the source. A PageSize below 1
    // or a negative Offset is an argument error naming "request".
    Task<SearchPage> RunAsync(StreamSearchRequest request, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IStreamSource> m_source;
};

}  // namespace Tavro::Core
