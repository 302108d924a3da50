/*
 * Holds off the desktop's screen saver through asynchronous D-Bus calls. m_wanted is what the
 * caller asks for, m_pending marks a request under way, and m_cookie is the service's receipt,
 * needed to undo it. Inhibit sends the request, and its reply handler compares the cookie with
 * m_wanted to keep it or hand it straight back. The bus connection is tried once, on first need,
 * and its result is kept.
 */
#include "platform/view/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/logging/Logger.h"

namespace Tavro::Platform {

namespace {

constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/org/freedesktop/ScreenSaver";
constexpr const char* Interface = "org.freedesktop.ScreenSaver";
// A call without an answer in this time finishes as an error, which clears m_pending.
constexpr int CallTimeoutMs = 2000;

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("ScreenSaverInhibitor"); }

// The inhibition is asked for without waiting; its cookie arrives later. A release that comes first
// is carried out when the cookie arrives.
class DesktopScreenSaverInhibitor final : public ScreenSaverInhibitor,
                                          public std::enable_shared_from_this<DesktopScreenSaverInhibitor> {
public:
    // The object must be owned by a shared_ptr, as CreateDesktop arranges, because Inhibit relies
    // on weak_from_this.
    explicit DesktopScreenSaverInhibitor(std::string applicationName) : m_application(std::move(applicationName)) {}

    ~DesktopScreenSaverInhibitor() override {
        if (m_cookie) SendRelease(*m_cookie);
    }

    void Inhibit(const std::string& reason) override {
        if (m_wanted) return;
        m_wanted = true;
        // After Inhibit, Release and Inhibit in quick succession the first request is still
        // pending, so no second one is sent and its cookie serves the latest wish.
        if (m_cookie || m_pending) return;  // already held, or on its way
        auto bus = Bus();
        if (!bus) return;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
        call << QString::fromStdString(m_application) << QString::fromStdString(reason);
        // The watcher has no parent, so the handler must delete it; deleteLater is used because it
        // is still emitting its signal.
        auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, CallTimeoutMs));
        m_pending = true;
        // A weak pointer lets the inhibitor be destroyed while the reply is outstanding.
        std::weak_ptr<DesktopScreenSaverInhibitor> weak = weak_from_this();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [weak](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            QDBusPendingReply<std::uint32_t> reply = *finished;
            auto self = weak.lock();
            if (reply.isError()) {
                Log().Debug("The screen saver could not be held off: {Error}", reply.error().message().toStdString());
                // m_wanted stays set after an error, so a new request needs a Release and then
                // another Inhibit.
                if (self) self->m_pending = false;
                return;
            }
            const std::uint32_t cookie = reply.value();
            if (!self) return;
            self->m_pending = false;
            if (self->m_wanted) {
                self->m_cookie = cookie;
            } else {
                self->SendRelease(cookie);
            }
        });
    }

    void Release() override {
        if (!m_wanted) return;
        m_wanted = false;
        // With a request still pending there is no cookie yet; clearing m_wanted is enough for the
        // reply handler to undo it.
        if (m_cookie) {
            SendRelease(*m_cookie);
            m_cookie.reset();
        }
    }

private:
    std::optional<QDBusConnection> Bus() {
        // Set before connecting, so a failed attempt is remembered and not repeated by later
        // calls.
        if (!m_triedBus) {
            m_triedBus = true;
            const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            if (address && *address) {
                QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                                    QStringLiteral("tavro-screensaver"));
                if (bus.isConnected()) m_bus = bus;
            }
            if (!m_bus) Log().Debug("No session bus: the screen saver is not held off");
        }
        return m_bus;
    }

    void SendRelease(std::uint32_t cookie) {
        auto bus = Bus();
        if (!bus) return;
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
        call << cookie;
        // The reply is dropped, so a failed release changes nothing here.
        bus->asyncCall(call, CallTimeoutMs);
    }

    std::string m_application;
    bool m_wanted = false;
    bool m_pending = false;
    bool m_triedBus = false;
    std::optional<std::uint32_t> m_cookie;
    std::optional<QDBusConnection> m_bus;
};

}  // namespace

std::shared_ptr<ScreenSaverInhibitor> ScreenSaverInhibitor::CreateDesktop(std::string applicationName) {
    return std::make_shared<DesktopScreenSaverInhibitor>(std::move(applicationName));
}

}  // namespace Tavro::Platform
