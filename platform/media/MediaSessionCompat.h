#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

class Context;
class MediaSessionCompat;

// A snapshot of what a media session plays: state, position, speed and the transport requests it
// takes (bit mask of the Action* values).
class PlaybackStateCompat {
public:
    static constexpr std::int64_t ActionStop = 0x1;
    static constexpr std::int64_t ActionPause = 0x2;
    static constexpr std::int64_t ActionPlay = 0x4;
    static constexpr std::int64_t ActionRewind = 0x8;
    static constexpr std::int64_t ActionFastForward = 0x40;
    static constexpr std::int64_t ActionSeekTo = 0x100;
    static constexpr std::int64_t ActionPlayPause = 0x200;

    static constexpr int StateNone = 0;
    static constexpr int StateStopped = 1;
    static constexpr int StatePaused = 2;
    static constexpr int StatePlaying = 3;
    static constexpr int StateBuffering = 6;
    static constexpr int StateError = 7;

    class Builder;

    std::int64_t GetActions() const { return m_actions; }
    int GetState() const { return m_state; }
    std::int64_t GetPosition() const { return m_position; }
    float GetPlaybackSpeed() const { return m_speed; }
    bool operator==(const PlaybackStateCompat&) const = default;

private:
    friend class Builder;
    std::int64_t m_actions = 0;
    int m_state = StateNone;
    std::int64_t m_position = 0;
    float m_speed = 0.0f;
};

class PlaybackStateCompat::Builder {
public:
    Builder& SetActions(std::int64_t actions) {
        m_state.m_actions = actions;
        return *this;
    }
    Builder& SetState(int state, std::int64_t positionMs, float playbackSpeed) {
        m_state.m_state = state;
        m_state.m_position = positionMs;
        m_state.m_speed = playbackSpeed;
        return *this;
    }
    PlaybackStateCompat Build() const { return m_state; }

private:
    PlaybackStateCompat m_state;
};

// What a media session shows about its item: texts and numbers by key.
class MediaMetadataCompat {
public:
    static constexpr const char* MetadataKeyTitle = "android.media.metadata.TITLE";
    static constexpr const char* MetadataKeyDisplayTitle = "android.media.metadata.DISPLAY_TITLE";
    static constexpr const char* MetadataKeyDisplaySubtitle = "android.media.metadata.DISPLAY_SUBTITLE";
    static constexpr const char* MetadataKeyDuration = "android.media.metadata.DURATION";
    static constexpr const char* MetadataKeyDisplayIconUri = "android.media.metadata.DISPLAY_ICON_URI";
    static constexpr const char* MetadataKeyArtUri = "android.media.metadata.ART_URI";

    class Builder;

    bool ContainsKey(const std::string& key) const { return m_texts.count(key) || m_numbers.count(key); }
    std::optional<std::string> GetString(const std::string& key) const;
    // 0 when absent (as the platform answers).
    std::int64_t GetLong(const std::string& key) const;
    // Every key, in order.
    std::vector<std::string> KeySet() const;
    bool operator==(const MediaMetadataCompat&) const = default;

private:
    friend class Builder;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, std::int64_t> m_numbers;
};

class MediaMetadataCompat::Builder {
public:
    Builder& PutString(const std::string& key, std::string value) {
        m_data.m_texts[key] = std::move(value);
        return *this;
    }
    Builder& PutLong(const std::string& key, std::int64_t value) {
        m_data.m_numbers[key] = value;
        return *this;
    }
    MediaMetadataCompat Build() const { return m_data; }

private:
    MediaMetadataCompat m_data;
};

// Where a session is made visible to the system (remote controls, the desktop's media keys).
// Calls come on the main thread and may throw; the session passes the failure on to its caller.
class MediaSessionBackend {
public:
    virtual ~MediaSessionBackend() = default;
    virtual void OnActiveChanged(bool active) = 0;
    virtual void OnPlaybackState(const PlaybackStateCompat& state) = 0;
    virtual void OnMetadata(const MediaMetadataCompat& metadata) = 0;
    virtual void OnReleased() = 0;
};

// Makes a backend for every new session (Platform::SetMediaSessionService).
class MediaSessionService {
public:
    virtual ~MediaSessionService() = default;
    virtual std::shared_ptr<MediaSessionBackend> Open(MediaSessionCompat& session) = 0;
};

// A media session: the system and the remote's media keys see what plays and send their requests
// to the callback. The session keeps the latest state and metadata; the platform's media-session
// service (when there is one) shows them. Transport requests arrive on the main thread through the
// Dispatch* calls; without a callback, or after Release, they do nothing. Updates after Release are
// ignored, and a second Release does nothing.
class MediaSessionCompat {
public:
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void OnPlay() {}
        virtual void OnPause() {}
        virtual void OnStop() {}
        virtual void OnSeekTo(std::int64_t positionMs) { (void)positionMs; }
        virtual void OnFastForward() {}
        virtual void OnRewind() {}
    };

    // A missing context is an ArgumentNullException; the tag names the session in the system.
    MediaSessionCompat(Context* context, std::string tag);
    ~MediaSessionCompat();
    MediaSessionCompat(const MediaSessionCompat&) = delete;
    MediaSessionCompat& operator=(const MediaSessionCompat&) = delete;

    const std::string& GetTag() const { return m_tag; }
    void SetCallback(std::shared_ptr<Callback> callback) { m_callback = std::move(callback); }
    const std::shared_ptr<Callback>& GetCallback() const { return m_callback; }
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void SetPlaybackState(const PlaybackStateCompat& state);
    const std::optional<PlaybackStateCompat>& GetPlaybackState() const { return m_state; }
    void SetMetadata(const MediaMetadataCompat& metadata);
    const std::optional<MediaMetadataCompat>& GetMetadata() const { return m_metadata; }
    void Release();
    bool IsReleased() const { return m_released; }

    // ---- transport requests (the system's side) ----
    void DispatchPlay();
    void DispatchPause();
    // The toggle: pause while playing, else play.
    void DispatchPlayPause();
    void DispatchStop();
    void DispatchSeekTo(std::int64_t positionMs);
    void DispatchFastForward();
    void DispatchRewind();

private:
    std::shared_ptr<Callback> ActiveCallback() const { return m_released ? nullptr : m_callback; }

    std::string m_tag;
    std::shared_ptr<Callback> m_callback;
    std::shared_ptr<MediaSessionBackend> m_backend;
    std::optional<PlaybackStateCompat> m_state;
    std::optional<MediaMetadataCompat> m_metadata;
    bool m_active = false;
    bool m_released = false;
};

}  // namespace Tavro::Platform
