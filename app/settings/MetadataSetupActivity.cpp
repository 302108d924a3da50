/*
 * Shows the set-up question as a root guided step and, once the step asks for it, hands over to
 * the main browse screen.
 */
#include "app/settings/MetadataSetupActivity.h"

#include "app/browse/MainBrowseActivity.h"
#include "app/settings/MetadataSetupStep.h"
#include "platform/content/Resources.h"

namespace Tavro::App {

void MetadataSetupActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // A recreated activity skips this, so no second root step is added.
    if (!savedInstanceState) {
        Platform::GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<MetadataSetupStep>(),
                                                       Platform::Resources::IdContent);
    }
}

void MetadataSetupActivity::ContinueToMainBrowse() {
    MainBrowseActivity::Start(this, true);
    Finish();
}

}  // namespace Tavro::App
