/*
 * Shows notifications through the session bus, or on a plate inside the program's window when the
 * bus can't be used. The bus presenter keeps one entry per notification id and has at most one
 * Notify call in flight for it; changes made meanwhile wait in the entry until the reply brings
 * the server's id. An error reply switches the presenter to the in-window notice, and later calls
 * go straight there. Entries and the notice's state have no lock, so calls and replies must stay
 * on one thread.
 */
#include "platform/app/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewRoot.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/ProgressBar.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

namespace {

constexpr const char* Interface = "org.freedesktop.Notifications";
constexpr int CallTimeoutMs = 3000;

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("Notifications"); }

// One state for the whole process, shared by the notices and read through CurrentInWindowNotice;
// with two notices alive, the last one to write wins.
InWindowNoticeState& NoticeState() {
    static InWindowNoticeState state;
    return state;
}

// A plate at the window's top right: title, text and a progress bar. Main thread.
class InWindowNotice final : public NotificationPresenter {
public:
    ~InWindowNotice() override {
        m_root.reset();
        NoticeState() = {};
    }

    // There is a single plate, so a new id takes over from the one shown before. The state is
    // written before Build and is therefore recorded even when there is no host window to draw in;
    // the next Show then tries to build again.
    void Show(int id, const Notification& notification) override {
        m_id = id;
        auto& state = NoticeState();
        state.Shown = true;
        state.Title = notification.Title;
        state.Text = notification.Text;
        state.Progress = notification.Progress;
        state.Indeterminate = notification.Indeterminate;
        Build();
        if (!m_root) return;
        m_title->SetText(notification.Title);
        m_text->SetText(notification.Text);
        m_bar->SetVisibility(notification.HasProgress ? View::Visible : View::Gone);
        m_bar->SetIndeterminate(notification.Indeterminate);
        // A maximum of zero or less falls back to 100: with ProgressMax 0 and Progress 40 the bar
        // stands at 40 of 100.
        m_bar->SetMax(notification.ProgressMax > 0 ? notification.ProgressMax : 100);
        m_bar->SetProgress(notification.Progress);
        m_root->SetShown(true);
        // Siblings added to the window since the last Show would otherwise cover the overlay.
        if (m_overlay->Widget()) m_overlay->Widget()->raise();
        m_overlay->RaiseNativeLayers();
    }

    // Closes the plate only for the id it shows now. After Show(1) and Show(2), Close(1) does
    // nothing and the second notice stays; with nothing shown, the empty m_id matches no id.
    void Close(int id) override {
        if (m_id != id) return;
        m_id.reset();
        NoticeState() = {};
        if (m_root) m_root->SetShown(false);
    }

private:
    // Builds the views once, on first use. Without a platform or host widget it leaves m_root
    // null, which is how Show knows there is nothing to draw on.
    void Build() {
        if (m_root) return;
        auto* platform = Platform::TryCurrent();
        QWidget* host = platform ? platform->HostWidget() : nullptr;
        if (!host) return;
        m_overlay = std::make_shared<FrameLayout>();
        auto plate = std::make_shared<LinearLayout>();
        plate->SetOrientation(LinearLayout::Vertical);
        plate->SetPadding(DpToPx(16), DpToPx(10), DpToPx(16), DpToPx(12));
        auto background = std::make_shared<GradientDrawable>();
        background->SetColor(0xE6323232);
        background->SetCornerRadius(static_cast<float>(DpToPx(12)));
        plate->SetBackground(background);
        plate->SetNativeLayer(true);
        m_title = std::make_shared<TextView>();
        m_title->SetTextSize(16);
        m_title->SetMaxLines(1);
        m_title->SetEllipsize(TruncateAt::End);
        m_text = std::make_shared<TextView>();
        m_text->SetTextSize(14);
        m_bar = std::make_shared<ProgressBar>(nullptr, true);
        plate->AddView(m_title, LayoutParams::MatchParent, LayoutParams::WrapContent);
        plate->AddView(m_text, LayoutParams::MatchParent, LayoutParams::WrapContent);
        plate->AddView(m_bar, LayoutParams::MatchParent, DpToPx(8));
        auto params = std::make_shared<FrameLayoutParams>(DpToPx(360), LayoutParams::WrapContent, Gravity::Top | Gravity::Right);
        params->TopMargin = DpToPx(24);
        params->RightMargin = DpToPx(24);
        m_overlay->AddView(plate, params);
        m_root = std::make_unique<ViewRoot>(host);
        m_root->SetAutoFocus(false);
        m_root->SetView(m_overlay);
        // Qt then passes mouse events by the overlay and its child widgets, so clicks reach the
        // window beneath.
        if (QWidget* w = m_overlay->Widget()) w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }

    // The id on the plate; empty while nothing is shown.
    std::optional<int> m_id;
    std::shared_ptr<FrameLayout> m_overlay;
    std::shared_ptr<TextView> m_title;
    std::shared_ptr<TextView> m_text;
    std::shared_ptr<ProgressBar> m_bar;
    std::unique_ptr<ViewRoot> m_root;
};

// The desktop's notification server; falls back to the in-window notice for good after a failure.
class BusNotifications final : public NotificationPresenter, public std::enable_shared_from_this<BusNotifications> {
public:
    // Without a bus the presenter starts in window mode, so the code past the m_window checks can
    // rely on m_bus being set.
    BusNotifications(std::optional<QDBusConnection> bus, QString connectionName, std::string application)
        : m_bus(std::move(bus)), m_connectionName(std::move(connectionName)), m_application(std::move(application)) {
        if (!m_bus) UseWindow("no session bus");
    }
    ~BusNotifications() override {
        // Qt keeps named connections in its own table, so dropping m_bus alone would leave this
        // one open.
        if (m_bus) QDBusConnection::disconnectFromBus(m_connectionName);
    }

    void Show(int id, const Notification& notification) override {
        if (m_window) {
            m_window->Show(id, notification);
            return;
        }
        auto& entry = m_entries[id];
        // Only the newest content is kept. If 10, 20 and 30 percent are shown before the first
        // reply, 10 is sent, 20 is overwritten and 30 follows after the reply.
        entry.Wanted = notification;
        // A Show after a Close that is still waiting cancels that close.
        entry.Closed = false;
        if (entry.Pending) return;  // sent when the server's id arrives
        Send(id);
    }

    void Close(int id) override {
        if (m_window) {
            m_window->Close(id);
            return;
        }
        auto it = m_entries.find(id);
        if (it == m_entries.end()) return;
        // The first call's server id isn't known until its reply, so the close is noted here and
        // carried out in OnReply.
        if (it->second.Pending) {
            it->second.Closed = true;
            return;
        }
        if (it->second.ServerId) SendClose(*it->second.ServerId);
        m_entries.erase(it);
    }

private:
    // Pending means a Notify call is in flight. Wanted holds content not sent yet and is emptied
    // by Send; Closed matters only while Pending is set.
    struct Entry {
        std::optional<std::uint32_t> ServerId;
        std::optional<Notification> Wanted;
        bool Pending = false;
        bool Closed = false;
    };

    void Send(int id) {
        auto& entry = m_entries[id];
        if (!entry.Wanted) return;
        // Copied because the reply handler needs the content again: after an error it is shown in
        // the window instead.
        const Notification notification = *entry.Wanted;
        entry.Wanted.reset();
        QVariantMap hints;
        // The notification specification defines urgency as a byte with 0 for low; a plain int
        // would go over the bus as another type.
        hints[QStringLiteral("urgency")] = QVariant::fromValue(static_cast<uchar>(0));
        hints[QStringLiteral("category")] = QStringLiteral("transfer");
        // An indeterminate notification has no meaningful amount, so it goes out without a value.
        if (notification.HasProgress && !notification.Indeterminate) {
            hints[QStringLiteral("value")] = notification.Progress;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotifications::Service),
                                                           QString::fromLatin1(DesktopNotifications::Path),
                                                           QString::fromLatin1(Interface), QStringLiteral("Notify"));
        // The order and the D-Bus types must match the Notify signature, hence the casts to 32-bit
        // unsigned and signed. The second argument is the id to replace: 0 makes a new
        // notification, a known server id updates that one in place. The last 0 asks for no
        // expiry.
        call << QString::fromStdString(m_application) << static_cast<std::uint32_t>(entry.ServerId.value_or(0))
             << QString::fromStdString(notification.SmallIcon) << QString::fromStdString(notification.Title)
             << QString::fromStdString(notification.Text) << QStringList() << hints << static_cast<std::int32_t>(0);
        entry.Pending = true;
        // The watcher has no parent and deletes itself in its handler.
        auto* watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, CallTimeoutMs));
        // The reply can come after the presenter is gone, so the handler holds it weakly. This
        // needs the object to be owned by a shared_ptr, which Create sees to.
        std::weak_ptr<BusNotifications> weak = weak_from_this();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [weak, id, notification](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            auto self = weak.lock();
            if (!self) return;
            // Exceptions must not escape into Qt's event handling, so they are reported here.
            try {
                QDBusPendingReply<std::uint32_t> reply = *done;
                self->OnReply(id, notification, reply.isError() ? std::nullopt : std::optional<std::uint32_t>(reply.value()),
                              reply.isError() ? reply.error().message().toStdString() : std::string());
            } catch (...) {
                Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
            }
        });
    }

    void OnReply(int id, const Notification& sent, std::optional<std::uint32_t> serverId, const std::string& error) {
        auto it = m_entries.find(id);
        // The entry is missing when an earlier error reply for another id has cleared the map;
        // this late reply is then ignored.
        if (it == m_entries.end()) return;
        auto& entry = it->second;
        entry.Pending = false;
        if (!serverId) {
            // Read before the map is cleared, because entry refers into it.
            const bool closed = entry.Closed;
            // Content that arrived while the call was in flight is newer than what was sent and
            // wins.
            const auto latest = entry.Wanted.value_or(sent);
            m_entries.clear();
            UseWindow(error);
            // Only this id moves to the window at once; other ids appear there with their next
            // Show.
            if (!closed) m_window->Show(id, latest);
            return;
        }
        entry.ServerId = *serverId;
        // Carries out a Close that came while the call was in flight; content still waiting is
        // dropped with the entry.
        if (entry.Closed) {
            SendClose(*serverId);
            m_entries.erase(it);
            return;
        }
        if (entry.Wanted) Send(id);
    }

    // The reply is not watched, so a failed close does not cause the switch to the window.
    void SendClose(std::uint32_t serverId) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(DesktopNotifications::Service),
                                                           QString::fromLatin1(DesktopNotifications::Path),
                                                           QString::fromLatin1(Interface), QStringLiteral("CloseNotification"));
        call << serverId;
        m_bus->asyncCall(call, CallTimeoutMs);
    }

    // m_window is not reset afterwards, which makes the switch last for the life of this
    // presenter.
    void UseWindow(const std::string& reason) {
        Log().Information("Notifications show in the window ({Reason})", reason);
        m_window = std::make_shared<InWindowNotice>();
    }

    std::optional<QDBusConnection> m_bus;
    QString m_connectionName;
    std::string m_application;
    std::map<int, Entry> m_entries;
    std::shared_ptr<InWindowNotice> m_window;
};

}  // namespace

std::shared_ptr<NotificationPresenter> DesktopNotifications::Create(std::string applicationName) {
    static std::atomic<int> connections{0};
    std::optional<QDBusConnection> bus;
    // connectToBus returns the existing connection for a name already in use, so each presenter
    // gets its own number and can disconnect without cutting off another.
    const QString name = QStringLiteral("tavro-notifications-") + QString::number(++connections);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
        if (connection.isConnected()) {
            bus = connection;
        } else {
            // A failed attempt still occupies its name in Qt's table, and the presenter, given no
            // bus, would not release it.
            QDBusConnection::disconnectFromBus(name);
        }
    }
    return std::make_shared<BusNotifications>(std::move(bus), name, std::move(applicationName));
}

std::shared_ptr<NotificationPresenter> DesktopNotifications::CreateInWindow() { return std::make_shared<InWindowNotice>(); }

InWindowNoticeState CurrentInWindowNotice() { return NoticeState(); }

}  // namespace Tavro::Platform
