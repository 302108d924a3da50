/*
 * Builds notifications and keeps the record of channels and posted notifications, passing each
 * post or cancel on to a presenter. The builder fills in a plain value; Notify stores a copy under
 * its id, then shows it. One mutex guards both the channels and the active map, and is released
 * before the presenter is called, so a presenter may call back into the manager.
 */
#include "platform/app/NotificationManager.h"

#include "platform/Platform.h"

namespace Tavro::Platform {

namespace NotificationCompat {

Builder::Builder(Context*, std::string channelId) { m_notification.ChannelId = std::move(channelId); }
Builder& Builder::SetSmallIcon(std::string icon) {
    m_notification.SmallIcon = std::move(icon);
    return *this;
}
Builder& Builder::SetContentTitle(std::string title) {
    m_notification.Title = std::move(title);
    return *this;
}
Builder& Builder::SetContentText(std::string text) {
    m_notification.Text = std::move(text);
    return *this;
}
Builder& Builder::SetOngoing(bool ongoing) {
    m_notification.Ongoing = ongoing;
    return *this;
}
Builder& Builder::SetOnlyAlertOnce(bool once) {
    m_notification.OnlyAlertOnce = once;
    return *this;
}
Builder& Builder::SetPriority(int priority) {
    m_notification.Priority = priority;
    return *this;
}
// Calling this at all turns the progress bar on, even with zeros. The numbers are stored
// unchecked: (100, 40, false) keeps a maximum of 100 and a progress of 40.
Builder& Builder::SetProgress(int max, int progress, bool indeterminate) {
    m_notification.HasProgress = true;
    m_notification.ProgressMax = max;
    m_notification.Progress = progress;
    m_notification.Indeterminate = indeterminate;
    return *this;
}

}  // namespace NotificationCompat

NotificationManager::NotificationManager(std::shared_ptr<NotificationPresenter> presenter)
    : m_presenter(std::move(presenter)) {}

// None both when no platform is running and when the platform has no manager, so callers must test
// the result. The context plays no part.
std::shared_ptr<NotificationManager> NotificationManager::From(Context*) {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetNotificationManager() : nullptr;
}

// Returns a copy, because a reference into m_channels could dangle once another thread adds a
// channel.
std::optional<NotificationChannel> NotificationManager::GetNotificationChannel(const std::string& id) const {
    std::lock_guard lock(m_mutex);
    for (const auto& channel : m_channels) {
        if (channel.Id == id) return channel;
    }
    return std::nullopt;
}

void NotificationManager::CreateNotificationChannel(const NotificationChannel& channel) {
    std::lock_guard lock(m_mutex);
    for (auto& existing : m_channels) {
        if (existing.Id == channel.Id) {
            // Replacing in place keeps ids unique: creating "x" with importance 2 and then 3
            // leaves one entry, with 3.
            existing = channel;
            return;
        }
    }
    m_channels.push_back(channel);
}

void NotificationManager::Notify(int id, const Notification& notification) {
    {
        std::lock_guard lock(m_mutex);
        m_active[id] = notification;
    }
    if (m_presenter) m_presenter->Show(id, notification);
}

void NotificationManager::Cancel(int id) {
    {
        std::lock_guard lock(m_mutex);
        // An id that is not active, or was already cancelled, does not reach the presenter.
        if (m_active.erase(id) == 0) return;
    }
    if (m_presenter) m_presenter->Close(id);
}

std::map<int, Notification> NotificationManager::Active() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

}  // namespace Tavro::Platform
