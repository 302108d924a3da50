/*
 * Edits one subtitle style through preset rows and single-value rows, with a live preview above
 * the guidance texts. OnCreate loads the style into m_style, which the rows, the preview and the
 * dialogs all read. A click yields a new style, either from a preset or from a choice dialog that
 * changes one value, and both ways end in ApplyStyle. That sets m_style, queues the write behind
 * the previous one, redraws the preview and refreshes the row descriptions. The display follows
 * the choice without waiting for the store.
 */
#include "app/settings/DisplaySettingsStep.h"

#include <cstdio>

#include "app/host/MainApplication.h"
#include "app/settings/TextBitmapComposer.h"
#include "app/uikit/Dialogs.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/PlaybackEngineSettings.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/LinearLayout.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using Core::SubtitleStyle;
using Core::SubtitleStylePreset;

// A store object is made for each read or write; the settings service beneath it is what they
// share.
Core::PlaybackEngineSettings CreateStyleStore() {
    return Core::PlaybackEngineSettings(MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>());
}

// The last value is included: Range(3) gives 0, 1, 2, 3.
std::vector<std::int32_t> Range(std::int32_t last) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = 0; v <= last; ++v) values.push_back(v);
    return values;
}

}  // namespace

const std::vector<DisplaySettingsStep::TextColour>& DisplaySettingsStep::TextColours() {
    // Colours are 0xRRGGBB without alpha. The labels are kept as functions, not strings, so this
    // list, built once, still fetches its text at each use.
    static const std::vector<TextColour> colours{
        {0xFFFFFF, UiTexts::SubtitleColourWhite},  {0xFFFF00, UiTexts::SubtitleColourYellow},
        {0x00FFFF, UiTexts::SubtitleColourCyan},   {0x9CFF6E, UiTexts::SubtitleColourGreen},
        {0xD6D6D6, UiTexts::SubtitleColourGrey},
    };
    return colours;
}

const std::vector<SubtitleStylePreset>& DisplaySettingsStep::Presets() {
    static const std::vector<SubtitleStylePreset> presets{SubtitleStylePreset::Standard, SubtitleStylePreset::Large,
                                                          SubtitleStylePreset::Yellow, SubtitleStylePreset::Boxed,
                                                          SubtitleStylePreset::Raised};
    return presets;
}

std::string DisplaySettingsStep::PresetLabel(SubtitleStylePreset preset) {
    switch (preset) {
        case SubtitleStylePreset::Large: return UiTexts::SubtitlePresetLarge();
        case SubtitleStylePreset::Yellow: return UiTexts::SubtitlePresetYellow();
        case SubtitleStylePreset::Boxed: return UiTexts::SubtitlePresetBoxed();
        case SubtitleStylePreset::Raised: return UiTexts::SubtitlePresetRaised();
        // Standard shares the default branch with values outside the enumeration.
        default: return UiTexts::SubtitlePresetStandard();
    }
}

// The four label functions turn any number into a text, so an unexpected stored level still gets a
// readable row. Here 1 and everything outside 0 to 3 read as normal.
std::string DisplaySettingsStep::LevelALabel(std::int32_t value) {
    switch (value) {
        case 0: return UiTexts::SubtitleSizeSmall();
        case 2: return UiTexts::SubtitleSizeLarge();
        case 3: return UiTexts::SubtitleSizeLargest();
        default: return UiTexts::SubtitleSizeNormal();
    }
}

std::string DisplaySettingsStep::LevelBLabel(std::int32_t value) {
    switch (value) {
        case 0: return UiTexts::SubtitleOutlineNone();
        case 1: return UiTexts::SubtitleOutlineThin();
        case 3: return UiTexts::SubtitleOutlineThick();
        // The normal outline is level 2, unlike the size, where it is level 1; other unknown
        // values land here too.
        default: return UiTexts::SubtitleOutlineNormal();
    }
}

std::string DisplaySettingsStep::LevelCLabel(std::int32_t value) {
    switch (value) {
        case 1: return UiTexts::SubtitleBoxHalf();
        case 2: return UiTexts::SubtitleBoxSolid();
        // Level 0 and unknown values read as no box.
        default: return UiTexts::SubtitleBoxNone();
    }
}

std::string DisplaySettingsStep::LevelDLabel(std::int32_t value) {
    switch (value) {
        case 1: return UiTexts::SubtitlePositionRaised();
        case 2: return UiTexts::SubtitlePositionHigh();
        // Level 0 and unknown values read as the bottom position.
        default: return UiTexts::SubtitlePositionBottom();
    }
}

std::string DisplaySettingsStep::ColourLabel(std::int32_t colour) {
    for (const auto& entry : TextColours()) {
        if (entry.Colour == colour) return entry.Label();
    }
    char text[16];
    // A colour outside the list is shown as hex. The mask drops the top byte, so 0xFF123456
    // becomes #123456, and the text never exceeds seven characters plus the terminator.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour) & 0xFFFFFFu);
    return text;
}

std::pair<int, int> DisplaySettingsStep::PreviewSize(float density) {
    const int width = static_cast<int>(420 * density);
    // Multiplying before dividing keeps the 16:9 ratio in whole numbers; 9 / 16 on its own would
    // be 0. A density of 1.5 gives a width of 630 and a height of 354, the fraction cut off.
    return {width, width * 9 / 16};
}

std::string DisplaySettingsStep::PresetDescription(SubtitleStylePreset preset) const {
    // The current preset is worked out from the style's values and not stored. When they match no
    // preset, each preset row gets an empty description.
    const auto match = SubtitleStyle::MatchPreset(m_style);
    return match && *match == preset ? UiTexts::SubtitlePresetCurrent() : std::string();
}

void DisplaySettingsStep::OnCreate(const Platform::Bundle* savedInstanceState) {
    try {
        // Waits for the stored style before the base OnCreate runs, because the rows built there
        // already take their descriptions from m_style.
        m_style = CreateStyleStore().GetAsync().Result();
    } catch (const std::exception& error) {
        // The screen stays usable with the default style.
        LoggerFor(ClassName).Warning(error, "The subtitle style could not be read");
        m_style = SubtitleStyle::Default();
    }
    GuidedStep::OnCreate(savedInstanceState);
}

DisplaySettingsStep::Guidance DisplaySettingsStep::OnCreateGuidance(const Platform::Bundle*) {
    return Guidance{UiTexts::DisplaySettingsTitle(), UiTexts::DisplaySettingsDescription(), UiTexts::SettingsBreadcrumb(),
                    nullptr};
}

std::shared_ptr<Platform::GuidanceStylist> DisplaySettingsStep::OnCreateGuidanceStylist() {
    return std::make_shared<PreviewStylist>(std::static_pointer_cast<DisplaySettingsStep>(shared_from_this()));
}

std::shared_ptr<Platform::View> DisplaySettingsStep::PreviewStylist::OnCreateView(Platform::Context& context,
                                                                                  Platform::ViewGroup* container,
                                                                                  const Guidance& guidance) {
    auto platformView = GuidanceStylist::OnCreateView(context, container, guidance);
    // The stylist holds the step weakly, so it doesn't keep a closed step alive.
    auto step = m_step.lock();
    Platform::Context* viewContext = container ? container->GetContext() : nullptr;
    // Declared outside the branch so that the activity outlives the raw viewContext pointer taken
    // from it.
    std::shared_ptr<Platform::Activity> activity;
    if (!viewContext && step) {
        activity = step->GetActivity();
        viewContext = activity.get();
    }
    // Without a context or the step there is nothing to draw the preview with, so the ordinary
    // guidance view is returned alone.
    if (!viewContext || !step) return platformView;

    auto layout = std::make_shared<Platform::LinearLayout>(viewContext, Platform::LinearLayout::Vertical);
    const float density = viewContext->GetResources().GetDisplayMetrics().Density;
    auto preview = std::make_shared<TextBitmapComposer>(viewContext);
    // A density of zero or less counts as 1, or the preview and its margins would shrink to
    // nothing. At density 2 the width limit is 840 px and the upper and lower margins are 96 px.
    const int width = PreviewSize(density > 0 ? density : 1.0f).first;
    const int margin = static_cast<int>(48 * (density > 0 ? density : 1.0f));
    // At most the preview's full size, and no wider than the guidance column (a 1280 px window
    // leaves the column less than 420 dp).
    preview->SetMaxWidth(width);
    auto params = std::make_shared<Platform::LinearLayoutParams>(Platform::LayoutParams::MatchParent,
                                                                 Platform::LayoutParams::WrapContent);
    // Beside it the guidance texts' own side margins (48 dp and 32 dp).
    const float scale = density > 0 ? density : 1.0f;
    params->SetMargins(static_cast<int>(48 * scale), margin, static_cast<int>(32 * scale), margin);
    preview->SetLayoutParams(params);
    // The order of adding is the order on screen: preview first, guidance texts below it.
    layout->AddView(preview);
    if (platformView) layout->AddView(platformView);
    // Kept on the step so that ApplyStyle can redraw the same view later.
    step->m_preview = preview;
    preview->Render(step->m_style, UiTexts::SubtitlePreviewSample());
    return layout;
}

void DisplaySettingsStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The display settings are built without their activity.");
    for (const auto preset : Presets()) {
        // The row id is the preset's enumeration value added to FirstPresetRowId, not its place in
        // the list, so reordering Presets moves the rows without changing what a click selects.
        AddAction(actions, FirstPresetRowId + static_cast<std::int64_t>(preset), PresetLabel(preset), PresetDescription(preset));
    }
    AddAction(actions, SizeRowId, UiTexts::SubtitleSizeTitle(), LevelALabel(m_style.LevelA));
    AddAction(actions, ColourRowId, UiTexts::SubtitleColourTitle(), ColourLabel(m_style.TextColour));
    AddAction(actions, OutlineRowId, UiTexts::SubtitleOutlineTitle(), LevelBLabel(m_style.LevelB));
    AddAction(actions, BoxRowId, UiTexts::SubtitleBoxTitle(), LevelCLabel(m_style.LevelC));
    AddAction(actions, PositionRowId, UiTexts::SubtitlePositionTitle(), LevelDLabel(m_style.LevelD));
}

void DisplaySettingsStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action || !HostActivity()) return;
    const auto id = action->GetId();
    // Ten ids from FirstPresetRowId on are taken as presets, and the subtraction undoes the
    // addition made in OnCreateActions. The ids of the other rows must lie outside this range, or
    // this branch would catch them first.
    if (id >= FirstPresetRowId && id <= FirstPresetRowId + 9) {
        ApplyStyle(SubtitleStyle::FromPreset(static_cast<SubtitleStylePreset>(id - FirstPresetRowId)));
        return;
    }
    using Level = std::int32_t;
    switch (id) {
        case SizeRowId:
            // The offered range has to agree with the values the label function knows: 0 to 3 for
            // size and outline, 0 to 2 for box and position.
            ShowChoice<Level>(UiTexts::SubtitleSizeTitle(), Range(3), m_style.LevelA, LevelALabel,
                              [](const SubtitleStyle& style, Level v) { return style.WithLevelA(v); });
            return;
        case ColourRowId: {
            std::vector<Level> colours;
            for (const auto& entry : TextColours()) colours.push_back(entry.Colour);
            ShowChoice<Level>(UiTexts::SubtitleColourTitle(), colours, m_style.TextColour, ColourLabel,
                              [](const SubtitleStyle& style, Level v) { return style.WithTextColour(v); });
            return;
        }
        case OutlineRowId:
            ShowChoice<Level>(UiTexts::SubtitleOutlineTitle(), Range(3), m_style.LevelB, LevelBLabel,
                              [](const SubtitleStyle& style, Level v) { return style.WithLevelB(v); });
            return;
        case BoxRowId:
            ShowChoice<Level>(UiTexts::SubtitleBoxTitle(), Range(2), m_style.LevelC, LevelCLabel,
                              [](const SubtitleStyle& style, Level v) { return style.WithLevelC(v); });
            return;
        case PositionRowId:
            ShowChoice<Level>(UiTexts::SubtitlePositionTitle(), Range(2), m_style.LevelD, LevelDLabel,
                              [](const SubtitleStyle& style, Level v) { return style.WithLevelD(v); });
            return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

// Shows one dialog for any single value of the style: label turns a value into its text, and apply
// returns a copy of the style with that value replaced. The texts are built in the order of
// values, so the index the dialog reports picks the value directly.
template <class T>
void DisplaySettingsStep::ShowChoice(const std::string& title, std::vector<T> values, T current,
                                     std::function<std::string(T)> label,
                                     std::function<SubtitleStyle(const SubtitleStyle&, T)> apply) {
    auto activity = HostActivity();
    if (!activity) return;
    std::vector<std::string> texts;
    for (const auto& value : values) texts.push_back(label(value));
    // The dialog callback may run after the step is gone; the weak pointer lets it notice that and
    // do nothing.
    std::weak_ptr<DisplaySettingsStep> weak = std::static_pointer_cast<DisplaySettingsStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), title, std::move(texts), SelectedIndex(values, current),
                              [weak, values, apply](int index) {
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(values.size())) return;
                                  // The change is applied to the style held at the moment of
                                  // choosing, not to the one from when the dialog opened, so other
                                  // values changed meanwhile are kept.
                                  self->ApplyStyle(apply(self->m_style, values[static_cast<std::size_t>(index)]));
                              });
}

void DisplaySettingsStep::ApplyStyle(const SubtitleStyle& style) {
    m_style = style;
    // Each write waits for the one before it, so quick choices reach the store in click order. If
    // style A is followed at once by style B, B's write awaits A's and B is what remains stored.
    auto previous = m_lastWrite;
    m_lastWrite = WriteAfterAsync(previous, style);
    Kickoff(m_lastWrite, ClassName);
    if (m_preview) m_preview->Render(m_style, UiTexts::SubtitlePreviewSample());
    RefreshDescriptions();
}

Core::Task<> DisplaySettingsStep::WriteAfterAsync(Core::Task<> previous, SubtitleStyle style) {
    // Keeps the step alive until its write is done, even if the viewer leaves the screen. The
    // style came in by value, so a later choice can't change what this write stores.
    auto self = shared_from_this();
    try {
        // A failed predecessor must not stop this write, so its exception ends here.
        co_await previous;
    } catch (const std::exception&) {
        // The earlier write told its own failure.
    }
    try {
        auto writing = CreateStyleStore().SetAsync(style);
        co_await writing;
    } catch (const std::exception& error) {
        // The screen keeps the choice; the next change writes again.
        LoggerFor(ClassName).Warning(error, "The subtitle style could not be stored");
        ShowError(UiTexts::SubtitleStyleSaveFailed(), error);
    }
}

// Goes over all rows because one change can touch several: a preset may alter each level, and
// altering one level may move or remove the mark of the current preset.
void DisplaySettingsStep::RefreshDescriptions() {
    for (const auto preset : Presets()) {
        SetActionDescription(FirstPresetRowId + static_cast<std::int64_t>(preset), PresetDescription(preset));
    }
    SetActionDescription(SizeRowId, LevelALabel(m_style.LevelA));
    SetActionDescription(ColourRowId, ColourLabel(m_style.TextColour));
    SetActionDescription(OutlineRowId, LevelBLabel(m_style.LevelB));
    SetActionDescription(BoxRowId, LevelCLabel(m_style.LevelC));
    SetActionDescription(PositionRowId, LevelDLabel(m_style.LevelD));
}

void DisplaySettingsStep::SetActionDescription(std::int64_t id, const std::string& text) {
    auto action = FindActionById(id);
    if (!action) return;
    // An unchanged description is left alone, which spares the row an update. The second test
    // tells a missing description from an empty one: with an empty text, a row that has none is
    // still updated, while a row already holding an empty string is skipped.
    if (action->GetDescription().value_or(std::string()) == text && action->GetDescription()) return;
    UpdateAction(id, std::nullopt, text);
}

}  // namespace Tavro::App
