#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/IStreamItem.h"

namespace Tavro::Core {

// One file considered for a catalogue title: the name it was judged by, its score (higher is
// better), its position among the searched items, and the item.
class StreamMatchCandidate {
public:
    StreamMatchCandidate(std::string reference, std::int32_t score, std::int32_t position,
                         std::shared_ptr<const IStreamItem> item)
        : m_reference(std::move(reference)), m_score(score), m_position(position), m_item(std::move(item)) {}

    const std::string& Reference() const noexcept { return m_reference; }
    std::int32_t Score() const noexcept { return m_score; }
    std::int32_t Position() const noexcept { return m_position; }
    const std::shared_ptr<const IStreamItem>& Item() const noexcept { return m_item; }

    bool operator==(const StreamMatchCandidate&) const = default;

private:
    std::string m_reference;
    std::int32_t m_score;
    std::int32_t m_position;
    std::shared_ptr<const IStreamItem> m_item;
};

// The file chosen for a catalogue title, or why none was.
struct StreamMatch {
    static constexpr std::int32_t Found = 0;
    // The search itself failed (the caller shows its search-failure message).
    static constexpr std::int32_t SearchFailed = 1;
    static constexpr std::int32_t NoResults = 2;
    static constexpr std::int32_t NoMatchingFile = 3;

    std::optional<StreamMatchCandidate> Candidate;
    std::int32_t Status = NoResults;

    bool operator==(const StreamMatch&) const = default;

    // True when a file was chosen.
    static bool IsFound(const StreamMatch& match) { return match.Candidate.has_value(); }
    // The outcome of a search that failed.
    static StreamMatch Failed() { return StreamMatch{std::nullopt, SearchFailed}; }
};

// Chooses the file of a catalogue title among the items of a stream search.
class StreamMatcher {
public:
    // A file qualifies when every word of the title's name is in its name, it is not a sample or
    // extra, and, for an episode (season and episode given), its name carries that season and
    // episode (for a season alone, that season); for a film, a file naming an episode does not
    // qualify. The best-scoring file wins (title fit, then resolution and codec), ties going to
    // the earlier item. Status: Found, NoResults without items, NoMatchingFile otherwise.
    static StreamMatch FindForTitle(const std::vector<std::shared_ptr<const IStreamItem>>& items,
                                    std::string_view titleName, std::optional<std::int32_t> season,
                                    std::optional<std::int32_t> episode);
};

}  // namespace Tavro::Core
