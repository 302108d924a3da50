#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The language and region step: the application's language (1), the preferred track language
// (2), the preferred search language (3) and, when the catalogue gate is off, the region of the
// regional lists (4). A click opens a single-choice dialog; the choice is stored at once and the
// row shows it. A new application language restarts the application in that language.
class SourcesSettingsStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SourcesSettingsStep";
    static constexpr std::int64_t AppLanguageRowId = 1;
    static constexpr std::int64_t TrackLanguageRowId = 2;
    static constexpr std::int64_t SearchLanguageRowId = 3;
    static constexpr std::int64_t RegionRowId = 4;

    // "" (the device's language), then the two languages of the texts.
    static const std::vector<std::string>& LanguageChoices();
    // "" (none), then six region codes.
    static const std::vector<std::string>& RegionChoices();
    static std::string LanguageLabel(const std::string& value);
    static std::string RegionLabel(const std::string& value);
    // The culture a stored language stands for: one of the two languages, else the device's.
    static std::string CultureFor(const std::string& value);
    // The position of the value in the choices; 0 when it is not one of them.
    static int SelectedIndex(const std::vector<std::string>& choices, const std::string& value);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> SaveAppLanguageAsync(std::string value);
    Core::Task<> SaveTrackLanguageAsync(std::string value);
    Core::Task<> SaveSearchLanguageAsync(std::string value);
    Core::Task<> SaveRegionAsync(std::string value);

private:
    using Chosen = std::function<void(const std::string&)>;
    void Choose(const std::string& title, const std::vector<std::string>& choices, const std::string& current,
                std::string (*label)(const std::string&), Chosen onChosen);
};

}  // namespace Tavro::App
