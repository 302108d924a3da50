#pragma once

#include "platform/app/Activity.h"

namespace Tavro::App {

// The one-time question at start-up when the catalogue has no way to reach TMDb: go to the
// settings or carry on without a key (its one step is MetadataSetupStep).
class MetadataSetupActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "MetadataSetupActivity";

    // Without saved state the question is shown as the root step.
    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    // The main browse screen as the only screen of a new task; this screen finishes.
    void ContinueToMainBrowse();
};

}  // namespace Tavro::App
