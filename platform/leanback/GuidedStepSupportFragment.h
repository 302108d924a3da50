#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/app/Fragment.h"
#include "platform/leanback/GuidanceStylist.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/leanback/GuidedActionsStylist.h"

namespace Tavro::Platform {

class Activity;
class FrameLayout;
class KeyEvent;
class VerticalGridView;

// A guided step: guidance on the left, a list of actions on the right and an optional column of
// buttons. The platform calls, in order: OnCreate (arguments), OnCreateGuidance, the stylists,
// OnCreateActions, OnCreateButtonActions, then builds the view; clicks and edits follow. A click
// on a checkbox row toggles it, and on a radio row checks it and unchecks its group, before
// OnGuidedActionClicked runs. Clicking an editable row starts the in-place edit; Enter ends it
// and OnGuidedActionEditedAndProceed names the row to move to. Rows with sub-actions open them
// below; Back closes them, ends an edit, then pops the step (or leaves the activity on the root).
class GuidedStepSupportFragment : public Fragment {
public:
    static constexpr const char* Tag = "leanBackGuidedStepSupportFragment";

    GuidedStepSupportFragment();
    ~GuidedStepSupportFragment() override;

    // ---- navigation ----
    // Puts the step on top of the current one; the current one goes on the back stack.
    static int Add(FragmentManager& fragmentManager, std::shared_ptr<GuidedStepSupportFragment> fragment);
    static int Add(FragmentManager& fragmentManager, std::shared_ptr<GuidedStepSupportFragment> fragment, int id);
    // The first step of a host activity (without back stack). Does nothing (−1) when the
    // activity already shows a step (after a re-creation the platform restored it).
    static int AddAsRoot(Activity& activity, std::shared_ptr<GuidedStepSupportFragment> fragment, int id);
    // The step shown now in the manager, none without one.
    static std::shared_ptr<GuidedStepSupportFragment> GetCurrentGuidedStepSupportFragment(FragmentManager& fragmentManager);

    // ---- callbacks for steps ----
    virtual GuidanceStylist::Guidance OnCreateGuidance(const Bundle* savedInstanceState);
    virtual std::shared_ptr<GuidanceStylist> OnCreateGuidanceStylist();
    virtual std::shared_ptr<GuidedActionsStylist> OnCreateActionsStylist();
    virtual std::shared_ptr<GuidedActionsStylist> OnCreateButtonActionsStylist();
    virtual void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle* savedInstanceState);
    virtual void OnCreateButtonActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle* savedInstanceState);
    // The default does nothing.
    virtual void OnGuidedActionClicked(std::shared_ptr<GuidedAction> action);
    // True closes the sub-actions (the default).
    virtual bool OnSubGuidedActionClicked(std::shared_ptr<GuidedAction> action);
    // The id of the action to move to: ActionIdNext (the default) goes to the next row,
    // ActionIdCurrent stays.
    virtual std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<GuidedAction> action);
    virtual void OnGuidedActionEditCanceled(std::shared_ptr<GuidedAction> action);
    virtual void OnGuidedActionFocused(std::shared_ptr<GuidedAction> action);

    // ---- the lists ----
    const std::vector<std::shared_ptr<GuidedAction>>& GetActions() const { return m_actions; }
    // Replaces the whole list.
    void SetActions(std::vector<std::shared_ptr<GuidedAction>> actions);
    const std::vector<std::shared_ptr<GuidedAction>>& GetButtonActions() const { return m_buttonActions; }
    void SetButtonActions(std::vector<std::shared_ptr<GuidedAction>> actions);
    std::shared_ptr<GuidedAction> FindActionById(std::int64_t id) const;
    // −1 when absent.
    int FindActionPositionById(std::int64_t id) const;
    // The row at the position shows the action's values again.
    void NotifyActionChanged(int position);
    std::shared_ptr<GuidedAction> FindButtonActionById(std::int64_t id) const;
    int FindButtonActionPositionById(std::int64_t id) const;
    void NotifyButtonActionChanged(int position);

    int GetSelectedActionPosition() const;
    void SetSelectedActionPosition(int position);
    int GetSelectedButtonActionPosition() const;
    void SetSelectedButtonActionPosition(int position);

    // ---- sub-actions and editing ----
    void ExpandSubActions(const std::shared_ptr<GuidedAction>& action);
    void CollapseSubActions();
    bool IsSubActionsExpanded() const { return m_expanded != nullptr; }
    const std::shared_ptr<GuidedAction>& GetExpandedAction() const { return m_expanded; }
    // Starts the in-place edit of an editable action (its description when that is editable).
    void OpenInEditMode(const std::shared_ptr<GuidedAction>& action);
    bool IsEditing() const;

    // What a click on the action does (toggle, edit, sub-actions, callback); for rows of the
    // list, the buttons or the open sub-actions. False when the action takes no click.
    bool PerformActionClick(const std::shared_ptr<GuidedAction>& action);
    bool ClickActionById(std::int64_t id);

    // ---- views and stylists ----
    const GuidanceStylist::Guidance& GetGuidance() const { return m_guidance; }
    GuidanceStylist* GetGuidanceStylist() const { return m_guidanceStylist.get(); }
    GuidedActionsStylist* GetGuidedActionsStylist() const { return m_actionsStylist.get(); }
    GuidedActionsStylist* GetGuidedButtonActionsStylist() const { return m_buttonsStylist.get(); }
    // The row of the action at a position of the list (none without view).
    GuidedActionsStylist::ViewHolder* GetActionViewHolder(int position) const;
    GuidedActionsStylist::ViewHolder* GetButtonActionViewHolder(int position) const;
    VerticalGridView* GetActionsGridView() const { return m_actionsList.get(); }
    VerticalGridView* GetButtonActionsGridView() const { return m_buttonsList.get(); }

    // ---- fragment ----
    void OnCreate(const Bundle* savedInstanceState) override;
    std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState) override;
    void OnDestroyView() override;

private:
    struct RowEntry {
        std::shared_ptr<GuidedAction> action;
        std::shared_ptr<GuidedActionsStylist::ViewHolder> holder;
        bool sub = false;
    };
    enum class ListKind { Actions, Buttons };

    std::vector<RowEntry>& RowsOf(ListKind kind) { return kind == ListKind::Actions ? m_actionRows : m_buttonRows; }
    void BuildRows(ListKind kind);
    RowEntry MakeRow(ListKind kind, const std::shared_ptr<GuidedAction>& action, bool sub);
    void Rebind(RowEntry& entry);
    RowEntry* FindRow(const GuidedAction* action, ListKind* kind = nullptr);
    int RowIndexOf(ListKind kind, const GuidedAction* action) const;
    const std::vector<std::shared_ptr<GuidedAction>>* CheckGroupOf(const GuidedAction& action) const;
    void ApplyCheck(const std::shared_ptr<GuidedAction>& action);
    void RebindAction(const GuidedAction* action);
    void StartEditing(RowEntry& entry);
    void FinishEditing(RowEntry& entry, bool commit, bool moveFocus);
    void MoveFocusAfterEdit(const GuidedAction& edited, std::int64_t nextId);
    bool OnUnhandledKey(const KeyEvent& event);
    void OnRowFocused(const std::shared_ptr<GuidedAction>& action);

    bool m_created = false;
    GuidanceStylist::Guidance m_guidance;
    std::shared_ptr<GuidanceStylist> m_guidanceStylist;
    std::shared_ptr<GuidedActionsStylist> m_actionsStylist;
    std::shared_ptr<GuidedActionsStylist> m_buttonsStylist;
    std::vector<std::shared_ptr<GuidedAction>> m_actions;
    std::vector<std::shared_ptr<GuidedAction>> m_buttonActions;
    std::shared_ptr<GuidedAction> m_expanded;
    std::vector<bool> m_focusableBeforeExpand;

    std::shared_ptr<View> m_root;
    std::shared_ptr<FrameLayout> m_guidancePanel;
    std::shared_ptr<VerticalGridView> m_actionsList;
    std::shared_ptr<VerticalGridView> m_buttonsList;
    std::vector<RowEntry> m_actionRows;
    std::vector<RowEntry> m_buttonRows;
    int m_pendingSelection = -1;
    int m_pendingButtonSelection = -1;
    bool m_backPressed = false;
    bool m_finishingEdit = false;
};

}  // namespace Tavro::Platform
