#pragma once

#include <functional>
#include <map>
#include <memory>

#include "app/uikit/DialogKeyGuard.h"
#include "platform/widget/AlertDialog.h"

namespace Tavro::App {

// The options dialog's key listener: LEFT and RIGHT on a row that has a step action run it with -1
// or +1 (the row's value changes while the dialog stays open); every other key goes to the dialog's
// key guard.
class PlayerDialogKeyListener {
public:
    using StepActions = std::map<int, std::function<void(int direction)>>;

    PlayerDialogKeyListener(const std::shared_ptr<Platform::AlertDialog>& dialog, StepActions stepActions);

    bool OnKey(Platform::DialogInterface& dialog, int keyCode, const Platform::KeyEvent* event) const;
    // The listener as the dialog takes it.
    Platform::DialogInterface::OnKeyListener AsListener() const;

private:
    std::weak_ptr<Platform::AlertDialog> m_dialog;
    std::shared_ptr<const StepActions> m_stepActions;
    DialogKeyGuard m_guard;
};

}  // namespace Tavro::App
