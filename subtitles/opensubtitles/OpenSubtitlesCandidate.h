#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/subtitles/ISubtitleCandidate.h"

namespace Tavro::Subtitles::OpenSubtitles {

// One subtitle file as the search answer describes it.
struct OpenSubtitlesSubtitle {
    std::int64_t FileId = 0;     // what a download asks for
    std::string SubtitleId{};    // the service's id of the upload
    std::string DisplayName{};   // the release name, else the file name, else the title
    std::string Language{};      // as the service gives it ("en", "pt-BR"); may be empty
    std::string FileName{};      // the service's file name; shown only, never used as a path
    bool HashMatch = false;      // the service matched the video's file hash
    bool FromTrusted = false;
    bool HearingImpaired = false;
    bool AiTranslated = false;
    bool MachineTranslated = false;
    std::int64_t DownloadCount = 0;
    std::optional<double> Fps{};

    bool operator==(const OpenSubtitlesSubtitle&) const = default;
};

// The provider's candidate: Id is the file id as decimal text.
class OpenSubtitlesCandidate final : public Core::ISubtitleCandidate {
public:
    explicit OpenSubtitlesCandidate(OpenSubtitlesSubtitle subtitle);

    std::string Id() const override;
    std::string DisplayName() const override { return m_subtitle.DisplayName; }
    std::string Language() const override { return m_subtitle.Language; }
    // The service does not say how long the video it was timed for runs.
    std::optional<std::chrono::milliseconds> VideoLength() const override { return std::nullopt; }

    const OpenSubtitlesSubtitle& Subtitle() const noexcept { return m_subtitle; }

private:
    OpenSubtitlesSubtitle m_subtitle;
};

}  // namespace Tavro::Subtitles::OpenSubtitles
