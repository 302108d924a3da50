#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/PlatformHarness.h"
#include "platform/view/ScreenSaverInhibitor.h"

namespace Tavro::Platform::Tests {
namespace {

// The desktop's screen-saver service, as far as the inhibitor uses it: Inhibit answers a cookie,
// UnInhibit takes it back. Calls are recorded.
class FakeScreenSaverService final : public QDBusVirtualObject {
public:
    std::vector<std::string> Calls;
    std::uint32_t NextCookie = 41;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        if (message.member() == QLatin1String("Inhibit") && args.size() == 2) {
            Calls.push_back("Inhibit " + args[0].toString().toStdString() + " / " + args[1].toString().toStdString());
            connection.send(message.createReply(QVariant::fromValue(++NextCookie)));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
            Calls.push_back("UnInhibit " + std::to_string(args[0].toUInt()));
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
};

// A private session bus for the test (dbus-daemon), named in DBUS_SESSION_BUS_ADDRESS meanwhile.
class PrivateBus {
public:
    PrivateBus() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) Address = Trim(line);
        if (std::fgets(line, sizeof line, out)) m_pid = std::atoi(line);
        ::pclose(out);
        if (const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_saved = saved;
        if (!Address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    }
    ~PrivateBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        if (m_saved) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_saved->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    std::string Address;

private:
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    int m_pid = 0;
    std::optional<std::string> m_saved;
};

bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ScreenSaverBusTest, TheDesktopInhibitorHoldsAndReleasesThroughTheService) {
    Testing::PlatformHarness::EnsureQtApplication();
    PrivateBus bus;
    if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    auto service = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("fake-screensaver"));
    ASSERT_TRUE(service.isConnected());
    FakeScreenSaverService fake;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    auto inhibitor = ScreenSaverInhibitor::CreateDesktop("Tavro tests");
    inhibitor->Inhibit("Playing video");
    inhibitor->Inhibit("Playing video");  // held already
    ASSERT_TRUE(PumpUntil([&] { return fake.Calls.size() == 1; }));
    EXPECT_EQ(fake.Calls[0], "Inhibit Tavro tests / Playing video");
    // Released with the cookie the service gave (at once, or as soon as it arrives).
    inhibitor->Release();
    ASSERT_TRUE(PumpUntil([&] { return fake.Calls.size() == 2; }));
    EXPECT_EQ(fake.Calls[1], "UnInhibit 42");

    // A release that comes before the cookie is carried out when it arrives.
    inhibitor->Inhibit("Playing video");
    inhibitor->Release();
    ASSERT_TRUE(PumpUntil([&] { return fake.Calls.size() == 4; }));
    EXPECT_EQ(fake.Calls[2], "Inhibit Tavro tests / Playing video");
    EXPECT_EQ(fake.Calls[3], "UnInhibit 43");
    inhibitor.reset();
    service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

}  // namespace
}  // namespace Tavro::Platform::Tests
