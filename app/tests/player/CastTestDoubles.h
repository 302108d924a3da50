/*
 * Gives tests a Cast sender without a network or timing. The context hands out its session manager
 * and the session hands out its remote client; the test joins the two halves with SetCurrent.
 * Nothing happens by itself: StartSession and EndCurrentSession only note the request, and the
 * test then has to call the listeners as the sender would. The recorded lists are guarded by a
 * mutex and handed out as copies, so a test can look at them while another thread still calls in.
 */
#pragma once

// Small stand-ins for the Cast sender: a context with a device list, a session manager that keeps
// its listeners (the test calls them, on its own thread or the main one), a session and a remote
// client that record what the player asks of them.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cast/CastFramework.h"

namespace Tavro::App::Tests {

inline Cast::CastDevice MakeDevice(std::string id, std::string name, std::string address) {
    Cast::CastDevice device;
    device.DeviceId = std::move(id);
    device.FriendlyName = std::move(name);
    device.Address = std::move(address);
    return device;
}

class FakeRemoteMediaClient : public Cast::RemoteMediaClient {
public:
    // Takes the lock itself instead of calling Record, because Record locks the same non-recursive
    // mutex. Both lists change under one lock, so the request and its "Load" entry are added
    // together.
    void Load(const Cast::MediaLoadRequestData& request) override {
        std::lock_guard lock(m_mutex);
        Loads.push_back(request);
        Calls.push_back("Load");
    }
    // Leaves PositionMs as it is: the position changes only when the test sets it, so several
    // seeks in a row start from the same place.
    void Seek(const Cast::MediaSeekOptions& options) override {
        Record("Seek:" + std::to_string(options.PositionMs()));
    }
    void Play() override { Record("Play"); }
    void Pause() override { Record("Pause"); }
    void Stop() override { Record("Stop"); }
    void TogglePlayback() override { Record("TogglePlayback"); }
    // Leaves no trace in the call list, so a status request does not upset a test that counts
    // calls.
    void RequestStatus() override {}
    std::int64_t StreamDuration() const override { return DurationMs; }
    std::int64_t ApproximateStreamPosition() const override { return PositionMs; }
    bool IsPlaying() const override { return true; }
    bool HasMediaSession() const override { return true; }

    std::vector<std::string> CallList() const {
        std::lock_guard lock(m_mutex);
        return Calls;
    }
    std::vector<Cast::MediaLoadRequestData> LoadList() const {
        std::lock_guard lock(m_mutex);
        return Loads;
    }

    // The screen's tests expect a value of 0 to be turned into no duration at all.
    std::atomic<std::int64_t> DurationMs{0};
    std::atomic<std::int64_t> PositionMs{0};

private:
    void Record(std::string call) {
        std::lock_guard lock(m_mutex);
        Calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> Calls;
    std::vector<Cast::MediaLoadRequestData> Loads;
};

class FakeCastSession : public Cast::CastSession {
public:
    std::string SessionId() const override { return "session-1"; }
    bool IsConnected() const override { return Connected; }
    std::shared_ptr<Cast::RemoteMediaClient> GetRemoteMediaClient() const override { return Client; }
    std::optional<Cast::CastDevice> GetCastDevice() const override { return Device; }
    Cast::CastError EndReason() const override { return Reason; }

    // Tests replace this to get a fresh record, or set it to null for a session without a client.
    std::shared_ptr<FakeRemoteMediaClient> Client = std::make_shared<FakeRemoteMediaClient>();
    std::optional<Cast::CastDevice> Device = MakeDevice("tv-1", "Living room TV", "192.0.2.10");
    std::atomic<bool> Connected{true};
    std::atomic<Cast::CastError> Reason{Cast::CastError::None};
};

// A session of another kind than a Cast session.
class OtherSession : public Cast::Session {
public:
    std::string SessionId() const override { return "other"; }
    bool IsConnected() const override { return true; }
};

class FakeSessionManager : public Cast::SessionManager {
public:
    void AddSessionManagerListener(std::shared_ptr<Cast::SessionManagerListener> listener) override {
        std::lock_guard lock(m_mutex);
        // Thrown before the list or the count changes, so a refused listener leaves both as they
        // were.
        if (FailAdd) throw std::runtime_error("the sender is gone");
        Listeners.push_back(std::move(listener));
        ++Adds;
    }
    void RemoveSessionManagerListener(const std::shared_ptr<Cast::SessionManagerListener>& listener) override {
        std::lock_guard lock(m_mutex);
        // Counted before the throw, so Removals gives the attempts; with FailRemove set the
        // listener stays in the list.
        ++Removals;
        if (FailRemove) throw std::runtime_error("the sender is gone");
        std::erase(Listeners, listener);
    }
    std::shared_ptr<Cast::CastSession> GetCurrentCastSession() const override {
        std::lock_guard lock(m_mutex);
        return Current;
    }
    void StartSession(const Cast::CastDevice& device) override {
        std::lock_guard lock(m_mutex);
        Started.push_back(device);
    }
    void EndCurrentSession(bool stopCasting) override {
        std::lock_guard lock(m_mutex);
        // Keeps the flag and not just a count, so a test sees whether casting was to be stopped.
        Ends.push_back(stopCasting);
    }

    // Tells no listener. Call it before the callback, since the code under test may ask for the
    // current session while it reacts.
    void SetCurrent(std::shared_ptr<Cast::CastSession> session) {
        std::lock_guard lock(m_mutex);
        Current = std::move(session);
    }
    std::vector<std::shared_ptr<Cast::SessionManagerListener>> ListenerList() const {
        std::lock_guard lock(m_mutex);
        return Listeners;
    }
    std::vector<Cast::CastDevice> StartedList() const {
        std::lock_guard lock(m_mutex);
        return Started;
    }
    std::vector<bool> EndList() const {
        std::lock_guard lock(m_mutex);
        return Ends;
    }

    // Changed under the lock but read directly by tests, so read it when no call is under way.
    int Adds = 0;
    int Removals = 0;
    bool FailAdd = false;
    bool FailRemove = false;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Cast::SessionManagerListener>> Listeners;
    std::shared_ptr<Cast::CastSession> Current;
    std::vector<Cast::CastDevice> Started;
    std::vector<bool> Ends;
};

class FakeCastContext : public Cast::CastContext {
public:
    const Cast::CastOptions& GetCastOptions() const override { return m_options; }
    std::shared_ptr<Cast::SessionManager> GetSessionManager() const override { return Manager; }
    std::vector<Cast::CastDevice> Devices() const override {
        std::lock_guard lock(m_mutex);
        return m_devices;
    }
    Core::Event<>& DevicesChanged() override { return m_devicesChanged; }
    void Shutdown() override {}

    // Changes the list and raises the event (on the calling thread, as the sender does on its own).
    void SetDevices(std::vector<Cast::CastDevice> devices) {
        {
            std::lock_guard lock(m_mutex);
            m_devices = std::move(devices);
        }
        // The lock is released first, because a handler may call Devices(), which takes the same
        // mutex.
        m_devicesChanged.Raise();
    }

    std::shared_ptr<FakeSessionManager> Manager = std::make_shared<FakeSessionManager>();

private:
    Cast::CastOptions m_options;
    mutable std::mutex m_mutex;
    std::vector<Cast::CastDevice> m_devices;
    Core::Event<> m_devicesChanged;
};

}  // namespace Tavro::App::Tests
