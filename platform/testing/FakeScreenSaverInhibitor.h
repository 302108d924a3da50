#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/view/ScreenSaverInhibitor.h"

namespace Tavro::Platform::Testing {

// Records the window's keep-screen-on requests instead of talking to the desktop. The harness
// installs one for every test.
class FakeScreenSaverInhibitor final : public ScreenSaverInhibitor {
public:
    void Inhibit(const std::string& reason) override {
        if (m_inhibited) return;
        m_inhibited = true;
        m_calls.push_back("Inhibit");
        m_reasons.push_back(reason);
        if (Journal) Journal("screen saver inhibited");
    }
    void Release() override {
        if (!m_inhibited) return;
        m_inhibited = false;
        m_calls.push_back("Release");
        if (Journal) Journal("screen saver released");
    }

    bool IsInhibited() const { return m_inhibited; }
    // "Inhibit" and "Release", in order (only the calls that changed something).
    const std::vector<std::string>& Calls() const { return m_calls; }
    const std::vector<std::string>& Reasons() const { return m_reasons; }

    // Hears every change, for tests that check an order across several fakes.
    std::function<void(const std::string&)> Journal;

private:
    bool m_inhibited = false;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_reasons;
};

}  // namespace Tavro::Platform::Testing
