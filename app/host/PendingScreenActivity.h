#pragma once

#include <string>
#include <vector>

#include "platform/app/Activity.h"

namespace Tavro::App {

// Stands in for a screen that is not built yet: shows the screen's name, the intent it was
// started with and where the launcher routed last, so every route can be followed on screen.
// Back closes it.
class PendingScreenActivity : public Platform::Activity {
public:
    // The screens it stands in for, by registered name.
    static const std::vector<std::string>& StandInNames();
    // Registers it under every name in StandInNames that has no screen of its own yet.
    static void RegisterStandIns();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    // The lines it shows (for tests and the log).
    static std::vector<std::string> DescribeIntent(const std::string& screen, const Platform::Intent* intent);
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

}  // namespace Tavro::App
