/*
 * Holds four values given at construction and hands back a copy of each one on request, so a test
 * can put a known candidate into a search result or a download call.
 */
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/subtitles/ISubtitleCandidate.h"

namespace Tavro::Core::Testing {

// A subtitle candidate with fixed values.
class FakeSubtitleCandidate : public ISubtitleCandidate {
public:
    // The strings are taken by value and moved into the members. Leaving out videoLength makes
    // VideoLength() return nullopt, which is distinct from a length of zero.
    FakeSubtitleCandidate(std::string id, std::string displayName, std::string language,
                          std::optional<std::chrono::milliseconds> videoLength = std::nullopt)
        : m_id(std::move(id)),
          m_displayName(std::move(displayName)),
          m_language(std::move(language)),
          m_videoLength(videoLength) {}

    std::string Id() const override { return m_id; }
    std::string DisplayName() const override { return m_displayName; }
    std::string Language() const override { return m_language; }
    std::optional<std::chrono::milliseconds> VideoLength() const override { return m_videoLength; }

private:
    std::string m_id;
    std::string m_displayName;
    std::string m_language;
    std::optional<std::chrono::milliseconds> m_videoLength;
};

}  // namespace Tavro::Core::Testing
