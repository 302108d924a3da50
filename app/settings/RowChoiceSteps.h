#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// One entry of the main-browse row table: the row's (or action card's) key and the names of its
// title and description texts in UiTexts.
struct TableOption {
    std::string Key;
    std::string TitleTextName;
    std::string DescriptionTextName;

    bool operator==(const TableOption&) const = default;
};

// Every part of the main browse screen the viewer can hide, one checkbox each (checked = shown):
// the seventeen content rows and three cards of the actions row. Action id = position + 1. A click
// shows or hides its entry at once; a failed save is told in a toast and the box keeps its state.
class LargeTableChoiceStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "LargeTableChoiceStep";
    static constexpr const char* SelectedRowArgument = "tavro.rows.selected";

    // The twenty entries in screen order.
    static const std::vector<TableOption>& Table();
    // The step with the entry of the key preselected (an empty key is an argument error).
    static std::shared_ptr<LargeTableChoiceStep> NewInstance(const std::string& rowKey);
    // The title of the entry with the key; the step's own title for a key of no entry.
    static std::string GetRowTitle(const std::string& rowKey);
    // The UiTexts text of the role named so; the name itself when there is no such text.
    static std::string TextByName(const std::string& name);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    std::shared_ptr<Platform::View> OnCreateView(Platform::Context& context, Platform::ViewGroup* container,
                                                 const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // Position of the preselected entry, −1 for none.
    int SelectedPosition() const { return m_selected; }
    Core::Task<> SetRowVisibleAsync(std::string key, bool visible);

private:
    int m_selected = -1;
};

// The options of one main-browse row: shown (1, a checkbox), move up (2), move down (3) and the
// table of all rows with this one preselected (4). The guidance tells the row's place in the order.
class ListChoiceStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "ListChoiceStep";
    static constexpr const char* RowKeyArgument = "tavro.rows.key";
    static constexpr std::int64_t ShownActionId = 1;
    static constexpr std::int64_t UpActionId = 2;
    static constexpr std::int64_t DownActionId = 3;
    static constexpr std::int64_t AllActionId = 4;

    // An empty key is an argument error.
    static std::shared_ptr<ListChoiceStep> NewInstance(const std::string& rowKey);

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // Index of the key in the order, −1 when absent.
    int IndexOfKey() const;
    // "Place i of n", or the text of a row without a place.
    std::string PositionText() const;
    const std::string& Key() const { return m_key; }
    const std::vector<std::string>& Order() const { return m_order; }

    Core::Task<> SetVisibleAsync(bool visible);
    // Moves the row by the step, then updates the guidance, the two move rows and the focus.
    Core::Task<> MoveAsync(std::int32_t step);

private:
    void SetActionEnabled(std::int64_t id, bool enabled);

    std::string m_key;
    std::vector<std::string> m_order;
};

}  // namespace Tavro::App
