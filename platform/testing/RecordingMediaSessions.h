#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/media/MediaSessionCompat.h"

namespace Tavro::Platform::Testing {

// A media-session service that records every session made while it is installed
// (Platform::SetMediaSessionService): its activity changes, states, metadata and release. A test
// can make the platform calls fail, and send transport requests through the session.
class RecordingMediaSessions final : public MediaSessionService {
public:
    struct Record final : MediaSessionBackend {
        MediaSessionCompat* Session = nullptr;  // valid until the session is destroyed
        std::string Tag;
        std::vector<bool> ActiveChanges;
        std::vector<PlaybackStateCompat> States;
        std::vector<MediaMetadataCompat> Metadata;
        int ReleaseCount = 0;
        // While set, every platform call of this session throws (after being recorded).
        bool Failing = false;
        std::function<void(const std::string&)> Journal;

        void OnActiveChanged(bool active) override {
            ActiveChanges.push_back(active);
            Fail();
        }
        void OnPlaybackState(const PlaybackStateCompat& state) override {
            States.push_back(state);
            Fail();
        }
        void OnMetadata(const MediaMetadataCompat& metadata) override {
            Metadata.push_back(metadata);
            Fail();
        }
        void OnReleased() override {
            ++ReleaseCount;
            if (Journal) Journal("media session released");
            Fail();
        }

    private:
        void Fail() const {
            if (Failing) throw std::runtime_error("The media session service failed.");
        }
    };

    std::shared_ptr<MediaSessionBackend> Open(MediaSessionCompat& session) override {
        auto record = std::make_shared<Record>();
        record->Session = &session;
        record->Tag = session.GetTag();
        record->Failing = FailNewSessions;
        record->Journal = Journal;
        m_records.push_back(record);
        return record;
    }

    const std::vector<std::shared_ptr<Record>>& Sessions() const { return m_records; }
    std::shared_ptr<Record> Last() const { return m_records.empty() ? nullptr : m_records.back(); }

    bool FailNewSessions = false;
    std::function<void(const std::string&)> Journal;

private:
    std::vector<std::shared_ptr<Record>> m_records;
};

}  // namespace Tavro::Platform::Testing
