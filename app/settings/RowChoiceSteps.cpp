/*
 * Lets the viewer hide, show and reorder the parts of the main browse screen through two guided
 * steps. ListChoiceStep handles one row and can open LargeTableChoiceStep, which lists all entries
 * with that row preselected. The row key travels between them as a fragment argument. Visibility
 * and order live in the application settings, reached through BrowseRowsSetting and
 * RowOrderSetting; the steps read them while being built and write them back from coroutines
 * started by clicks.
 */
#include "app/settings/RowChoiceSteps.h"

#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/BrowseRowsSetting.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/MainRowKeys.h"
#include "core/settingobjects/RowOrderSetting.h"
#include "platform/app/Bundle.h"
#include "platform/view/View.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

std::shared_ptr<Core::IAppSettings> RequireSettings() {
    auto services = MainApplication::Services();
    if (!services) throw Core::InvalidOperationException("The services are not built.");
    return services->GetRequiredService<Core::IAppSettings>();
}

// Derives both text names from one suffix: "History" gives "RowTitleHistory" and
// "RowDescriptionHistory". These must match roles in UiTexts, or TextByName shows the name itself.
TableOption Option(std::string_view key, const char* name) {
    return TableOption{std::string(key), std::string("RowTitle") + name, std::string("RowDescription") + name};
}

// A fragment without arguments and one lacking the key both give no value, so callers have a
// single case to handle.
std::optional<std::string> ReadArgument(const Platform::Fragment& fragment, const char* key) {
    const auto* arguments = fragment.GetArguments();
    return arguments ? arguments->GetString(key) : std::nullopt;
}

}  // namespace

// ---- the row table ----

const std::vector<TableOption>& LargeTableChoiceStep::Table() {
    using Core::MainActionKeys;
    using Core::MainRowKeys;
    // The position of an entry decides its action id, and the click handler turns the id back into
    // a position. Building the table once, as a constant, keeps both sides in agreement.
    static const std::vector<TableOption> table{
        Option(MainRowKeys::SavedList, "SavedList"),
        Option(MainRowKeys::History, "History"),
        Option(MainRowKeys::ContinueWatching, "ContinueWatching"),
        Option(MainRowKeys::RecentStreams, "RecentStreams"),
        Option(MainRowKeys::Jobs, "Jobs"),
        Option(MainRowKeys::Related, "Related"),
        Option(MainRowKeys::CatalogueA, "CatalogueA"),
        Option(MainRowKeys::CatalogueB, "CatalogueB"),
        Option(MainRowKeys::CatalogueC, "CatalogueC"),
        Option(MainRowKeys::CatalogueLanguage, "CatalogueLanguage"),
        Option(MainRowKeys::CatalogueE, "CatalogueE"),
        Option(MainRowKeys::CatalogueF, "CatalogueF"),
        Option(MainRowKeys::CatalogueG, "CatalogueG"),
        Option(MainRowKeys::CatalogueH, "CatalogueH"),
        Option(MainRowKeys::CatalogueI, "CatalogueI"),
        Option(MainRowKeys::CatalogueJ, "CatalogueJ"),
        Option(MainRowKeys::SearchHistory, "SearchHistory"),
        Option(MainActionKeys::CategoriesA, "CategoriesA"),
        Option(MainActionKeys::CategoriesB, "CategoriesB"),
        Option(MainActionKeys::RowsPage, "RowsPage"),
    };
    return table;
}

std::shared_ptr<LargeTableChoiceStep> LargeTableChoiceStep::NewInstance(const std::string& rowKey) {
    if (rowKey.empty()) throw Core::ArgumentException("A row key is required.", "rowKey");
    auto step = std::make_shared<LargeTableChoiceStep>();
    Platform::Bundle arguments;
    arguments.PutString(SelectedRowArgument, rowKey);
    step->SetArguments(std::move(arguments));
    return step;
}

std::string LargeTableChoiceStep::GetRowTitle(const std::string& rowKey) {
    for (const auto& option : Table()) {
        if (option.Key == rowKey) return TextByName(option.TitleTextName);
    }
    return UiTexts::RowTableTitle();
}

std::string LargeTableChoiceStep::TextByName(const std::string& name) {
    // Looks the name up among the entries first, since only they tell how many placeholders a text
    // has.
    for (const auto& entry : UiTexts::Entries()) {
        // Only plain texts: a format text shown unfilled would show its placeholders.
        if (entry.Role == name && entry.PlaceholderCount == 0) return UiTexts::Find(name).value_or(name);
    }
    return name;
}

LargeTableChoiceStep::Guidance LargeTableChoiceStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::RowTableTitle(), UiTexts::RowTableDescription(), UiTexts::SettingsBreadcrumb());
}

void LargeTableChoiceStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The row table is built without its activity.");
    // The boxes need their state while the actions are being built, so the result is taken on the
    // spot instead of being awaited.
    const auto hidden = Core::BrowseRowsSetting(RequireSettings()).GetAsync().Result();
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        ActionOptions box;
        box.CheckSetId = Platform::GuidedAction::CheckboxCheckSetId;
        // The setting lists what is hidden, so a key that is not in it gives a checked box.
        box.Checked = !hidden.contains(table[i].Key);
        AddAction(actions, static_cast<std::int64_t>(i + 1), TextByName(table[i].TitleTextName),
                  TextByName(table[i].DescriptionTextName), box);
    }
    // Cleared first, so that building the actions again cannot keep an older position. An absent
    // argument or a key outside the table leaves −1, and then nothing is preselected.
    m_selected = -1;
    if (const auto key = ReadArgument(*this, SelectedRowArgument)) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].Key == *key) {
                m_selected = static_cast<int>(i);
                break;
            }
        }
    }
}

std::shared_ptr<Platform::View> LargeTableChoiceStep::OnCreateView(Platform::Context& context, Platform::ViewGroup* container,
                                                                   const Platform::Bundle* savedInstanceState) {
    auto view = GuidedStep::OnCreateView(context, container, savedInstanceState);
    // Relies on OnCreateActions having set m_selected before the view is created.
    if (view && m_selected >= 0) {
        std::weak_ptr<LargeTableChoiceStep> weak = std::static_pointer_cast<LargeTableChoiceStep>(shared_from_this());
        const int position = m_selected;
        // The selection is queued on the view instead of being made during its creation. By the
        // time it runs the step may be destroyed or detached, hence the weak pointer and the
        // IsAdded check.
        view->Post([weak, position] {
            auto self = weak.lock();
            if (self && self->IsAdded()) self->SetSelectedActionPosition(position);
        });
    }
    return view;
}

void LargeTableChoiceStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const auto id = action->GetId();
    const auto& table = Table();
    // Ids start at 1 and indexes at 0: id 1 is the first entry, and id 20 is index 19, the last.
    // Other ids go to the base class.
    if (id >= 1 && id <= static_cast<std::int64_t>(table.size())) {
        // The box's state is passed on as the wanted visibility, so it must already hold the new
        // value when the click arrives.
        Kickoff(SetRowVisibleAsync(table[static_cast<std::size_t>(id - 1)].Key, action->IsChecked()), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

// The key is taken by value so that the coroutine owns it across the wait; self does the same for
// the step, which ShowError needs afterwards.
Core::Task<> LargeTableChoiceStep::SetRowVisibleAsync(std::string key, bool visible) {
    auto self = shared_from_this();
    try {
        auto saving = Core::BrowseRowsSetting(RequireSettings()).SetVisibleAsync(key, visible);
        co_await saving;
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsRowSaveFailed(), error);
    }
}

// ---- one row's options ----

std::shared_ptr<ListChoiceStep> ListChoiceStep::NewInstance(const std::string& rowKey) {
    if (rowKey.empty()) throw Core::ArgumentException("A row key is required.", "rowKey");
    auto step = std::make_shared<ListChoiceStep>();
    Platform::Bundle arguments;
    arguments.PutString(RowKeyArgument, rowKey);
    step->SetArguments(std::move(arguments));
    return step;
}

// The key and the order are loaded before the base class runs, because the actions and the
// position text are both worked out from them.
void ListChoiceStep::OnCreate(const Platform::Bundle* savedInstanceState) {
    // Without the argument the key is empty, and then moving the row and opening the table do
    // nothing.
    m_key = ReadArgument(*this, RowKeyArgument).value_or(std::string());
    m_order = Core::RowOrderSetting(RequireSettings()).GetAsync().Result();
    GuidedStep::OnCreate(savedInstanceState);
}

ListChoiceStep::Guidance ListChoiceStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(LargeTableChoiceStep::GetRowTitle(m_key), PositionText(), UiTexts::RowTableTitle());
}

void ListChoiceStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The row options are built without their activity.");
    const auto hidden = Core::BrowseRowsSetting(RequireSettings()).GetAsync().Result();
    const int index = IndexOfKey();
    const int count = static_cast<int>(m_order.size());
    ActionOptions shown;
    shown.CheckSetId = Platform::GuidedAction::CheckboxCheckSetId;
    shown.Checked = !hidden.contains(m_key);
    AddAction(actions, ShownActionId, UiTexts::RowOptionsShown(), UiTexts::RowOptionsShownDescription(), shown);
    ActionOptions up;
    // In an order of three, index 0 can only move down, index 2 only up and index 1 both ways. A
    // key missing from the order has index −1, which disables both rows.
    up.Enabled = index > 0;
    AddAction(actions, UpActionId, UiTexts::RowOptionsUp(), std::nullopt, up);
    ActionOptions down;
    down.Enabled = index >= 0 && index < count - 1;
    AddAction(actions, DownActionId, UiTexts::RowOptionsDown(), std::nullopt, down);
    AddAction(actions, AllActionId, UiTexts::RowOptionsAll(), UiTexts::RowOptionsAllDescription());
}

void ListChoiceStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case ShownActionId: Kickoff(SetVisibleAsync(action->IsChecked()), ClassName); return;
        case UpActionId: Kickoff(MoveAsync(-1), ClassName); return;
        case DownActionId: Kickoff(MoveAsync(1), ClassName); return;
        case AllActionId:
            // NewInstance throws on an empty key, so that case is left out here.
            if (!m_key.empty()) PushStep(LargeTableChoiceStep::NewInstance(m_key));
            return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

int ListChoiceStep::IndexOfKey() const {
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        if (m_order[i] == m_key) return static_cast<int>(i);
    }
    return -1;
}

std::string ListChoiceStep::PositionText() const {
    const int index = IndexOfKey();
    if (index < 0) return UiTexts::RowOptionsNoPosition();
    // The viewer counts from one: index 0 in an order of 17 is shown as place 1 of 17.
    return TextFormat::Format(UiTexts::RowOptionsPosition(), index + 1, static_cast<int>(m_order.size()));
}

Core::Task<> ListChoiceStep::SetVisibleAsync(bool visible) {
    auto self = shared_from_this();
    try {
        auto saving = Core::BrowseRowsSetting(RequireSettings()).SetVisibleAsync(m_key, visible);
        co_await saving;
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsRowSaveFailed(), error);
    }
}

// A step of −1 moves the row up and 1 moves it down. An empty key ends the call before the setting
// is touched.
Core::Task<> ListChoiceStep::MoveAsync(std::int32_t step) {
    auto self = shared_from_this();
    if (m_key.empty()) co_return;
    auto moving = Core::RowOrderSetting(RequireSettings()).MoveAsync(m_key, step);
    // The order returned by the setting replaces the local copy before anything is shown, so the
    // text, the enabled states and the focus below all follow from the same list.
    m_order = co_await moving;
    // The step may have left the screen during the wait. The new order is kept, but the views are
    // not touched.
    if (!IsAdded()) co_return;
    if (auto* stylist = GetGuidanceStylist()) {
        if (auto* description = stylist->GetDescriptionView()) description->SetText(PositionText());
    }
    const int index = IndexOfKey();
    const int count = static_cast<int>(m_order.size());
    const bool upEnabled = index > 0;
    const bool downEnabled = index >= 0 && index < count - 1;
    SetActionEnabled(UpActionId, upEnabled);
    SetActionEnabled(DownActionId, downEnabled);
    std::int64_t focus = 0;
    // Focus stays on the direction just used, so the viewer can press again. At the end of the
    // list it changes over: a row moved down to index 2 of 3 disables "down", and the focus goes
    // to "up".
    if (step >= 0) {
        focus = downEnabled ? DownActionId : UpActionId;
    } else {
        focus = upEnabled ? UpActionId : DownActionId;
    }
    const int position = FindActionPositionById(focus);
    if (position >= 0) SetSelectedActionPosition(position);
}

// Changes the action first and notifies the list second, so that the redraw finds the new state.
// An id without a row is ignored.
void ListChoiceStep::SetActionEnabled(std::int64_t id, bool enabled) {
    const int position = FindActionPositionById(id);
    auto action = FindActionById(id);
    if (position < 0 || !action) return;
    action->SetEnabled(enabled);
    NotifyActionChanged(position);
}

}  // namespace Tavro::App
