#pragma once

namespace Tavro::App {

struct LauncherGates;

// Registration of the guided settings' screens and of the checks they lend the launcher.
class SettingsScreens {
public:
    // The activities and, for their re-creation by name, the steps.
    static void RegisterActivities();
    // The record check, the hand-over to the start gate and the metadata set-up check.
    static void FillLauncherGates(LauncherGates& gates);
};

}  // namespace Tavro::App
