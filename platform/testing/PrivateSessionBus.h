#pragma once

#include <QCoreApplication>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace Tavro::Platform::Testing {

// A session bus of the test's own (dbus-daemon --session), named in DBUS_SESSION_BUS_ADDRESS while
// it lives; the previous value comes back afterwards. Address is empty when dbus-daemon is missing
// (the test then skips).
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) Address = Trim(line);
        if (std::fgets(line, sizeof line, out)) m_pid = std::atoi(line);
        ::pclose(out);
        if (const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_saved = saved;
        if (!Address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    }
    ~PrivateSessionBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        if (m_saved) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_saved->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    std::string Address;

private:
    static std::string Trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    int m_pid = 0;
    std::optional<std::string> m_saved;
};

// Runs Qt's events until the condition holds; false after five seconds (bus traffic is real I/O).
inline bool PumpEventsUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace Tavro::Platform::Testing
