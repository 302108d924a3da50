#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class IStreamSourceSession;
}

namespace Tavro::App {

// What the application is (name, version, a short about text) and the state of the viewer's
// stream-source account: who is signed in and whether and until when the paid period runs. The
// lines show the session the host caches; on creation the step asks the source once more and
// rewrites them.
class AccountStatusStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "AccountStatusStep";
    static constexpr std::int64_t CloseActionId = 1;
    static constexpr std::int64_t AccountActionId = 2;
    // Between the version line and the about text.
    static constexpr const char* AboutSeparator = "\n\n";

    // The installed version, or the fallback text (no activity, no package, an empty name, a
    // failed lookup).
    std::string VersionName() const;
    static std::string AccountLine(const std::shared_ptr<Core::IStreamSourceSession>& session);
    static std::string PeriodLine(const std::shared_ptr<Core::IStreamSourceSession>& session,
                                  std::chrono::system_clock::time_point now);
    // The lines of the cached session.
    static std::string AccountLine();
    static std::string PeriodLine();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // Asks the source for the session (a failure keeps the cached one), then rewrites the lines.
    Core::Task<> RefreshAsync();
};

}  // namespace Tavro::App
