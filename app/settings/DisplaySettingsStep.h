#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settingobjects/SubtitleStyle.h"
#include "platform/leanback/GuidanceStylist.h"

namespace Tavro::App {

class TextBitmapComposer;

// The subtitle style: the presets (100 + preset) and five options (1 text size, 2 text colour,
// 3 outline, 4 background box, 5 position), with a live preview above the guidance texts. Every
// change is shown at once and stored; the writes run one after another in change order, so the
// stored style is the last one shown. The next playback engine takes the stored style.
class DisplaySettingsStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "DisplaySettingsStep";
    static constexpr std::int64_t FirstPresetRowId = 100;
    static constexpr std::int64_t SizeRowId = 1;
    static constexpr std::int64_t ColourRowId = 2;
    static constexpr std::int64_t OutlineRowId = 3;
    static constexpr std::int64_t BoxRowId = 4;
    static constexpr std::int64_t PositionRowId = 5;

    struct TextColour {
        std::int32_t Colour;
        std::string (*Label)();
    };
    static const std::vector<TextColour>& TextColours();
    static const std::vector<Core::SubtitleStylePreset>& Presets();

    static std::string PresetLabel(Core::SubtitleStylePreset preset);
    static std::string LevelALabel(std::int32_t value);
    static std::string LevelBLabel(std::int32_t value);
    static std::string LevelCLabel(std::int32_t value);
    static std::string LevelDLabel(std::int32_t value);
    // The colour's name, or "#RRGGBB" for a colour of no entry.
    static std::string ColourLabel(std::int32_t colour);
    // The position of the last value equal to the current one; 0 when none is.
    template <class T>
    static int SelectedIndex(const std::vector<T>& values, const T& current) {
        int index = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] == current) index = static_cast<int>(i);
        }
        return index;
    }

    // The preview's size for a density: 420 dp wide, 16:9, rounded down.
    static std::pair<int, int> PreviewSize(float density);

    // The current-preset marker when the style is the preset's, else "".
    std::string PresetDescription(Core::SubtitleStylePreset preset) const;
    const Core::SubtitleStyle& Style() const { return m_style; }
    std::shared_ptr<TextBitmapComposer> Preview() const { return m_preview; }

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    std::shared_ptr<Platform::GuidanceStylist> OnCreateGuidanceStylist() override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // Shows, stores and previews the style.
    void ApplyStyle(const Core::SubtitleStyle& style);
    // The store write of the last change (for those who wait on it).
    Core::Task<> LastWrite() const { return m_lastWrite; }

    // The guidance view with the preview above the platform's view.
    class PreviewStylist : public Platform::GuidanceStylist {
    public:
        explicit PreviewStylist(std::weak_ptr<DisplaySettingsStep> step) : m_step(std::move(step)) {}
        std::shared_ptr<Platform::View> OnCreateView(Platform::Context& context, Platform::ViewGroup* container,
                                                     const Guidance& guidance) override;

    private:
        std::weak_ptr<DisplaySettingsStep> m_step;
    };

private:
    template <class T>
    void ShowChoice(const std::string& title, std::vector<T> values, T current, std::function<std::string(T)> label,
                    std::function<Core::SubtitleStyle(const Core::SubtitleStyle&, T)> apply);
    void SetActionDescription(std::int64_t id, const std::string& text);
    void RefreshDescriptions();
    Core::Task<> WriteAfterAsync(Core::Task<> previous, Core::SubtitleStyle style);

    Core::SubtitleStyle m_style = Core::SubtitleStyle::Default();
    std::shared_ptr<TextBitmapComposer> m_preview;
    Core::Task<> m_lastWrite = Core::Task<>::CompletedTask();
};

}  // namespace Tavro::App
