#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

class Context;

// A kind of notification the viewer can tell apart (name, description, importance).
struct NotificationChannel {
    static constexpr int ImportanceLow = 2;

    std::string Id;
    std::string Name;
    std::string Description;
    int Importance = ImportanceLow;
    bool ShowBadge = true;

    NotificationChannel(std::string id, std::string name, int importance)
        : Id(std::move(id)), Name(std::move(name)), Importance(importance) {}
    void SetDescription(std::string description) { Description = std::move(description); }
    void SetShowBadge(bool show) { ShowBadge = show; }
    bool operator==(const NotificationChannel&) const = default;
};

// What a notification shows: texts, a progress bar, and how it behaves.
struct Notification {
    std::string ChannelId;
    std::string SmallIcon;
    std::string Title;
    std::string Text;
    bool Ongoing = false;
    bool OnlyAlertOnce = false;
    int Priority = 0;
    bool HasProgress = false;
    int ProgressMax = 0;
    int Progress = 0;
    bool Indeterminate = false;

    bool operator==(const Notification&) const = default;
};

namespace NotificationCompat {

constexpr int PriorityLow = -1;

class Builder {
public:
    Builder(Context* context, std::string channelId);
    Builder& SetSmallIcon(std::string icon);
    Builder& SetContentTitle(std::string title);
    Builder& SetContentText(std::string text);
    Builder& SetOngoing(bool ongoing);
    Builder& SetOnlyAlertOnce(bool once);
    Builder& SetPriority(int priority);
    Builder& SetProgress(int max, int progress, bool indeterminate);
    Notification Build() const { return m_notification; }

private:
    Notification m_notification;
};

}  // namespace NotificationCompat

// Where notifications appear (the desktop's notification service, a recording in tests).
// Calls come on the main thread and must not block.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual void Show(int id, const Notification& notification) = 0;
    virtual void Close(int id) = 0;
};

// The notifications of the program: channels and the notifications posted under ids. One per
// platform (Platform::SetNotificationManager); none when the device has no notifications.
class NotificationManager {
public:
    explicit NotificationManager(std::shared_ptr<NotificationPresenter> presenter);

    // The platform's manager, or none.
    static std::shared_ptr<NotificationManager> From(Context* context);

    std::optional<NotificationChannel> GetNotificationChannel(const std::string& id) const;
    void CreateNotificationChannel(const NotificationChannel& channel);
    // Shows the notification, replacing the one posted under the id before.
    void Notify(int id, const Notification& notification);
    void Cancel(int id);
    // The notifications shown now, by id.
    std::map<int, Notification> Active() const;

private:
    std::shared_ptr<NotificationPresenter> m_presenter;
    mutable std::mutex m_mutex;
    std::vector<NotificationChannel> m_channels;
    std::map<int, Notification> m_active;
};

}  // namespace Tavro::Platform
