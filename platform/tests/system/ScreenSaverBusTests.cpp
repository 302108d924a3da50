/*
 * Runs the desktop screen-saver inhibitor against a fake service on a private session bus, so the
 * user's own bus is left alone. A call goes from the inhibitor over the bus to the fake, which
 * records it and answers with a cookie. Delivery needs the Qt event loop, so the test pumps events
 * until the expected number of calls is there. The bus must be running before anyone connects, and
 * the service must be registered before the first Inhibit.
 */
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
#include "platform/testing/PrivateSessionBus.h"
#include "platform/view/ScreenSaverInhibitor.h"

namespace Tavro::Platform::Tests {
namespace {

// The desktop's screen-saver service, as far as the inhibitor uses it: Inhibit answers a cookie,
// UnInhibit takes it back. Calls are recorded.
class FakeScreenSaverService final : public QDBusVirtualObject {
public:
    std::vector<std::string> Calls;
    // Raised before it is sent, so the first answer is 42 and the second 43, the numbers the test
    // expects back in UnInhibit.
    std::uint32_t NextCookie = 41;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto args = message.arguments();
        // The number of arguments is checked along with the name, so that indexing them below
        // stays in range.
        if (message.member() == QLatin1String("Inhibit") && args.size() == 2) {
            Calls.push_back("Inhibit " + args[0].toString().toStdString() + " / " + args[1].toString().toStdString());
            // The type inside the variant decides the D-Bus type of the reply, so the cookie goes
            // out as an unsigned 32-bit number.
            connection.send(message.createReply(QVariant::fromValue(++NextCookie)));
            return true;
        }
        if (message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
            Calls.push_back("UnInhibit " + std::to_string(args[0].toUInt()));
            connection.send(message.createReply());
            return true;
        }
        // Tells Qt that the call was not handled, and the caller then gets an error reply.
        return false;
    }
};

TEST(ScreenSaverBusTest, TheDesktopInhibitorHoldsAndReleasesThroughTheService) {
    Testing::PlatformHarness::EnsureQtApplication();
    Testing::PrivateSessionBus bus;
    // An empty address means that no daemon could be started. The test is then skipped and does
    // not fail.
    if (bus.Address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    auto service = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), QStringLiteral("fake-screensaver"));
    ASSERT_TRUE(service.isConnected());
    FakeScreenSaverService fake;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake));
    // The name comes after the object, so a client that sees the name also finds the object behind
    // it.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    auto inhibitor = ScreenSaverInhibitor::CreateDesktop("Tavro tests");
    inhibitor->Inhibit("Playing video");
    inhibitor->Inhibit("Playing video");  // held already
    ASSERT_TRUE(Testing::PumpEventsUntil([&] { return fake.Calls.size() == 1; }));
    EXPECT_EQ(fake.Calls[0], "Inhibit Tavro tests / Playing video");
    // Released with the cookie the service gave (at once, or as soon as it arrives).
    inhibitor->Release();
    ASSERT_TRUE(Testing::PumpEventsUntil([&] { return fake.Calls.size() == 2; }));
    // Had the second Inhibit been sent too and arrived late, it would stand at this index in place
    // of the release.
    EXPECT_EQ(fake.Calls[1], "UnInhibit 42");

    // A release that comes before the cookie is carried out when it arrives.
    inhibitor->Inhibit("Playing video");
    inhibitor->Release();
    // Two more calls make four: the Inhibit answered with 43, and the UnInhibit that needed this
    // number first.
    ASSERT_TRUE(Testing::PumpEventsUntil([&] { return fake.Calls.size() == 4; }));
    EXPECT_EQ(fake.Calls[2], "Inhibit Tavro tests / Playing video");
    EXPECT_EQ(fake.Calls[3], "UnInhibit 43");
    // The inhibitor goes first, while the service and the bus it talks to still exist.
    inhibitor.reset();
    service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

}  // namespace
}  // namespace Tavro::Platform::Tests
