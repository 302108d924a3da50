#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Color.h"

namespace Tavro::Platform {
class Activity;
class Context;
class TextView;
class View;
class ViewGroup;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The strip of five filter entries above the stream search results. It moves itself into the
// search fragment's browse frame below the search bar, pushes the results down by its height and
// steers up/down focus between the search bar, the strip and the results. Main thread only.
class NavigationStrip : public std::enable_shared_from_this<NavigationStrip> {
public:
    using Action = std::function<void()>;

    static constexpr Platform::ColorInt ActiveFill = 0xFF2E5A88;
    static constexpr Platform::ColorInt InactiveFill = 0xFF262A30;
    static constexpr Platform::ColorInt ActiveText = 0xFFFFFFFF;
    static constexpr Platform::ColorInt InactiveText = 0xFFB8C0CC;
    static constexpr Platform::ColorInt FocusedBorder = ActiveText;
    static constexpr Platform::ColorInt UnfocusedBorder = 0xFF4A505A;
    // Space below the search bar and between the strip and the results, in pixels.
    static constexpr int Gap = 6;

    // The id of the strip's container in a screen layout.
    static int ContainerId();
    // The strip's container for a screen layout (gone until the entries get their texts).
    static std::shared_ptr<Platform::ViewGroup> CreateView(Platform::Context& context);

    // The strip over the activity's container, with its layout hook; none without a container.
    // A missing activity is an ArgumentNullException.
    static std::shared_ptr<NavigationStrip> Attach(Platform::Activity* activity);

    explicit NavigationStrip(std::shared_ptr<Platform::ViewGroup> root, std::weak_ptr<Platform::Activity> activity);

    // Builds the five entries (language, minimum resolution, codec, HDR only, sort order); a
    // missing action is an ArgumentNullException naming it.
    void SetActions(Action language, Action resolution, Action codec, Action hdr, Action sort);
    // Texts and active marks of the five entries; the strip shows. Nothing before SetActions.
    void Update(const std::array<std::string, 5>& texts, const std::array<bool, 5>& active);
    void Hide();

    const std::shared_ptr<Platform::ViewGroup>& Root() const { return m_root; }
    // The entries in display order (empty until SetActions).
    const std::array<std::shared_ptr<Platform::TextView>, 5>& Entries() const { return m_entries; }
    bool IsPlaced() const { return m_placed; }
    bool IsFocusHooked() const { return m_focusHooked; }

    // One layout pass of the hook (the global-layout listener calls it).
    void OnGlobalLayout();
    // The answer of the browse frame's focus search (none: the platform decides).
    Platform::View* FocusSearch(Platform::View* focused, int direction) const;

private:
    std::shared_ptr<Platform::TextView> CreateEntry(Action action);
    Platform::View* FindByName(const char* name) const;

    std::shared_ptr<Platform::ViewGroup> m_root;
    std::weak_ptr<Platform::Activity> m_activity;
    std::array<std::shared_ptr<Platform::TextView>, 5> m_entries;
    bool m_placed = false;
    bool m_focusHooked = false;
};

}  // namespace Tavro::App
