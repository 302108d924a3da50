/*
 * Runs one guided step: it collects the actions from overridable callbacks, shows them as rows in
 * an action list and an optional button column, and turns clicks, checks, sub-actions and text
 * edits into further callbacks. The action vectors outlive the view, while the row vectors mirror
 * the children of the grid lists and are rebuilt with them. Input arrives through listeners set in
 * MakeRow and goes to PerformActionClick or FinishEditing; changes to an action reach the screen
 * through RebindAction. Callbacks may close the step or replace rows, so the methods hold copies
 * and shared pointers across them.
 */
#include "platform/leanback/GuidedStepSupportFragment.h"

#include <algorithm>

#include "core/Errors.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/BaseGridView.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/widget/EditText.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/LinearLayout.h"

namespace Tavro::Platform {

namespace {

// The step's root: keys nobody inside took reach the step (Back closes open sub-actions).
class StepRootLayout : public LinearLayout {
public:
    explicit StepRootLayout(Context* context) : LinearLayout(context, Horizontal) {}
    std::function<bool(const KeyEvent&)> OnUnhandledKey;
    bool DispatchKeyEvent(const KeyEvent& event) override {
        // Handling a key may close the step and release this view, so a reference is held until
        // dispatch is over.
        auto keepAlive = weak_from_this().lock();
        if (LinearLayout::DispatchKeyEvent(event)) return true;
        if (!OnUnhandledKey) return false;
        // The listener runs from a copy, because OnDestroyView clears the member and a
        // std::function must not be destroyed during its own call.
        auto listener = OnUnhandledKey;
        return listener(event);
    }
};

// Compares addresses rather than ids, so two actions with the same id are told apart.
bool Contains(const std::vector<std::shared_ptr<GuidedAction>>& list, const GuidedAction* action) {
    return std::any_of(list.begin(), list.end(), [action](const auto& a) { return a.get() == action; });
}

}  // namespace

GuidedStepSupportFragment::GuidedStepSupportFragment() = default;
GuidedStepSupportFragment::~GuidedStepSupportFragment() = default;

// ---- navigation ----

int GuidedStepSupportFragment::Add(FragmentManager& fragmentManager, std::shared_ptr<GuidedStepSupportFragment> fragment) {
    return Add(fragmentManager, std::move(fragment), 0);
}

int GuidedStepSupportFragment::Add(FragmentManager& fragmentManager, std::shared_ptr<GuidedStepSupportFragment> fragment, int id) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    auto current = GetCurrentGuidedStepSupportFragment(fragmentManager);
    // An id of 0 means the container is chosen here: the one that holds the current step if there
    // is one, otherwise the activity's content. With a current step in container 7, id 0 gives 7.
    const int container = id != 0 ? id : (current && current->GetId() != 0 ? current->GetId() : Resources::IdContent);
    // Read before the commit, so the result is the index of the entry about to be added: with two
    // entries on the stack it is 2.
    const int index = fragmentManager.GetBackStackEntryCount();
    fragmentManager.BeginTransaction().Replace(container, std::move(fragment), Tag).AddToBackStack(std::string(Tag)).Commit();
    return index;
}

int GuidedStepSupportFragment::AddAsRoot(Activity& activity, std::shared_ptr<GuidedStepSupportFragment> fragment, int id) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    auto& manager = activity.GetSupportFragmentManager();
    // A step that was committed but not yet executed cannot be found by its tag. Running the
    // pending transactions first keeps two quick calls from adding two root steps.
    manager.ExecutePendingTransactions();
    if (manager.FindFragmentByTag(Tag)) return -1;
    // The root step is not recorded on the back stack, so popping the stack does not remove it.
    manager.BeginTransaction().Replace(id, std::move(fragment), Tag).Commit();
    return 0;
}

std::shared_ptr<GuidedStepSupportFragment> GuidedStepSupportFragment::GetCurrentGuidedStepSupportFragment(FragmentManager& fragmentManager) {
    // A fragment of another class under the same tag gives null here, although AddAsRoot still
    // counts it as present.
    return std::dynamic_pointer_cast<GuidedStepSupportFragment>(fragmentManager.FindFragmentByTag(Tag));
}

// ---- default callbacks ----

GuidanceStylist::Guidance GuidedStepSupportFragment::OnCreateGuidance(const Bundle*) { return {}; }
std::shared_ptr<GuidanceStylist> GuidedStepSupportFragment::OnCreateGuidanceStylist() { return std::make_shared<GuidanceStylist>(); }
std::shared_ptr<GuidedActionsStylist> GuidedStepSupportFragment::OnCreateActionsStylist() {
    return std::make_shared<GuidedActionsStylist>();
}
std::shared_ptr<GuidedActionsStylist> GuidedStepSupportFragment::OnCreateButtonActionsStylist() {
    auto stylist = std::make_shared<GuidedActionsStylist>();
    stylist->SetAsButtonActions();
    return stylist;
}
void GuidedStepSupportFragment::OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>&, const Bundle*) {}
void GuidedStepSupportFragment::OnCreateButtonActions(std::vector<std::shared_ptr<GuidedAction>>&, const Bundle*) {}
void GuidedStepSupportFragment::OnGuidedActionClicked(std::shared_ptr<GuidedAction>) {}
// Returning true makes PerformActionClick close the open sub-actions after the click; an override
// returns false to keep them open.
bool GuidedStepSupportFragment::OnSubGuidedActionClicked(std::shared_ptr<GuidedAction>) { return true; }
std::int64_t GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(std::shared_ptr<GuidedAction>) {
    // By default a committed edit goes on to the next row that can take the focus.
    return GuidedAction::ActionIdNext;
}
void GuidedStepSupportFragment::OnGuidedActionEditCanceled(std::shared_ptr<GuidedAction>) {}
void GuidedStepSupportFragment::OnGuidedActionFocused(std::shared_ptr<GuidedAction>) {}

// ---- life cycle ----

void GuidedStepSupportFragment::OnCreate(const Bundle* savedInstanceState) {
    Fragment::OnCreate(savedInstanceState);
    // Runs once per step: a view built before OnCreate (or a second call) keeps the lists.
    if (m_created) return;
    // Set before the callbacks run, so one that leads back into OnCreate does not build everything
    // twice.
    m_created = true;
    m_guidance = OnCreateGuidance(savedInstanceState);
    m_guidanceStylist = OnCreateGuidanceStylist();
    // An override may return null; the default takes its place here because the stylists are used
    // without a null check when the view is built.
    if (!m_guidanceStylist) m_guidanceStylist = std::make_shared<GuidanceStylist>();
    m_actionsStylist = OnCreateActionsStylist();
    if (!m_actionsStylist) m_actionsStylist = std::make_shared<GuidedActionsStylist>();
    m_buttonsStylist = OnCreateButtonActionsStylist();
    if (!m_buttonsStylist) m_buttonsStylist = std::make_shared<GuidedActionsStylist>();
    // Repeated for stylists from an override, which may not have marked theirs as the button
    // column.
    m_buttonsStylist->SetAsButtonActions();
    std::vector<std::shared_ptr<GuidedAction>> actions;
    OnCreateActions(actions, savedInstanceState);
    // Null entries are dropped because the later loops dereference each action without a check.
    std::erase(actions, nullptr);
    // The finished list replaces m_actions as a whole, so anything an override stored through
    // SetActions during the callback is lost.
    m_actions = std::move(actions);
    std::vector<std::shared_ptr<GuidedAction>> buttons;
    OnCreateButtonActions(buttons, savedInstanceState);
    std::erase(buttons, nullptr);
    m_buttonActions = std::move(buttons);
}

std::shared_ptr<View> GuidedStepSupportFragment::OnCreateView(Context& context, ViewGroup*, const Bundle*) {
    // The view can be asked for before OnCreate has run; the stylists and lists have to exist by
    // now.
    if (!m_created) OnCreate(nullptr);
    auto root = std::make_shared<StepRootLayout>(&context);
    root->SetId(LeanbackStyle::GuidedStepRootId());
    root->SetBackgroundColor(LeanbackStyle::Background);
    // Captures a plain this pointer, which is why OnDestroyView clears the listener: the root view
    // may outlive the step.
    root->OnUnhandledKey = [this](const KeyEvent& event) { return OnUnhandledKey(event); };
    // Decides the layout for the life of this view: the weights are 0.38 + 0.42 + 0.2 with buttons
    // and 0.42 + 0.58 without, 1 either way. If buttons are first set later, there is no column
    // for them until the view is created again.
    const bool withButtons = !m_buttonActions.empty();

    m_guidancePanel = std::make_shared<FrameLayout>(&context);
    m_guidancePanel->SetId(LeanbackStyle::GuidanceContainerId());
    m_guidancePanel->SetBackgroundColor(LeanbackStyle::GuidanceBackground);
    root->AddView(m_guidancePanel, std::make_shared<LinearLayoutParams>(0, LayoutParams::MatchParent, withButtons ? 0.38f : 0.42f));
    if (auto guidanceView = m_guidanceStylist->OnCreateView(context, m_guidancePanel.get(), m_guidance)) {
        // The stylist is handed the panel and may have attached its view already; a view must not
        // get a second parent.
        if (!guidanceView->GetParent()) {
            m_guidancePanel->AddView(guidanceView, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
        }
    }

    // The list wraps its content inside a panel of full height, so a short list sits vertically
    // centred while the panel's background fills the column.
    auto makeList = [&](int id) {
        auto list = std::make_shared<VerticalGridView>(&context);
        list->SetId(id);
        list->SetPadding(DpToPx(24), DpToPx(16), DpToPx(24), DpToPx(16));
        list->SetItemSpacing(0, DpToPx(2));
        list->SetFocusOutAllowed(false, false);
        auto panel = std::make_shared<FrameLayout>(&context);
        panel->AddView(list, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                                 Gravity::Left | Gravity::CenterVertical));
        return std::make_pair(list, panel);
    };
    auto [actionsList, actionsPanel] = makeList(LeanbackStyle::GuidedActionsListId());
    m_actionsList = actionsList;
    root->AddView(actionsPanel, std::make_shared<LinearLayoutParams>(0, LayoutParams::MatchParent, withButtons ? 0.42f : 0.58f));
    if (withButtons) {
        auto [buttonsList, buttonsPanel] = makeList(LeanbackStyle::GuidedButtonActionsListId());
        m_buttonsList = buttonsList;
        buttonsPanel->SetBackgroundColor(0xFF141A21);
        root->AddView(buttonsPanel, std::make_shared<LinearLayoutParams>(0, LayoutParams::MatchParent, 0.2f));
    }
    m_root = root;
    // The lists have to exist before this call, since BuildRows makes no rows without one.
    BuildRows(ListKind::Actions);
    BuildRows(ListKind::Buttons);
    // A selection made before the view existed is applied now that there are rows to select. The
    // pending value is cleared first, so it does not come back with the next view.
    if (m_pendingSelection >= 0) {
        const int pending = m_pendingSelection;
        m_pendingSelection = -1;
        SetSelectedActionPosition(pending);
    }
    if (m_pendingButtonSelection >= 0) {
        const int pending = m_pendingButtonSelection;
        m_pendingButtonSelection = -1;
        SetSelectedButtonActionPosition(pending);
    }
    return root;
}

// Takes down the rows and views but keeps the actions, so a later OnCreateView can build the step
// again from the same lists.
void GuidedStepSupportFragment::OnDestroyView() {
    for (auto* rows : {&m_actionRows, &m_buttonRows}) {
        for (auto& entry : *rows) {
            // Clearing the field first means that a focus loss during teardown finds no edit to
            // commit.
            entry.holder->m_editing = nullptr;
            (entry.sub || rows == &m_actionRows ? m_actionsStylist : m_buttonsStylist)->OnUnbindViewHolder(*entry.holder);
        }
        rows->clear();
    }
    if (m_guidanceStylist) m_guidanceStylist->OnDestroyView();
    if (auto* root = dynamic_cast<StepRootLayout*>(m_root.get())) root->OnUnhandledKey = nullptr;
    // The rows are gone already, so the open sub-actions are simply forgotten and the next view
    // starts collapsed.
    m_expanded.reset();
    m_actionsList.reset();
    m_buttonsList.reset();
    m_guidancePanel.reset();
    m_root.reset();
    Fragment::OnDestroyView();
}

// ---- rows ----

GuidedStepSupportFragment::RowEntry GuidedStepSupportFragment::MakeRow(ListKind kind, const std::shared_ptr<GuidedAction>& action,
                                                                        bool sub) {
    // Sub-action rows are made with the Actions kind and so share the action list's stylist.
    auto& stylist = kind == ListKind::Actions ? m_actionsStylist : m_buttonsStylist;
    auto* list = kind == ListKind::Actions ? m_actionsList.get() : m_buttonsList.get();
    RowEntry entry;
    entry.action = action;
    entry.sub = sub;
    entry.holder = stylist->OnCreateViewHolder(list, GuidedActionsStylist::GetItemViewType(*action));
    // Set before binding, so that a stylist's OnBindViewHolder can already tell a sub-action row
    // from others.
    entry.holder->m_subAction = sub;
    stylist->OnBindViewHolder(*entry.holder, action);
    const auto& row = entry.holder->GetItemView();
    // The indent is added to the existing padding, so it belongs here and not in the rebinding
    // path, where it would grow by another 32 dp each time.
    if (sub) row->SetPadding(row->GetPaddingLeft() + DpToPx(32), row->GetPaddingTop(), row->GetPaddingRight(), row->GetPaddingBottom());

    // The holder owns the row and the row owns its listeners, so a strong holder pointer in them
    // would be a cycle that is never freed. The weak pointer to the step lets a late event find it
    // gone and do nothing.
    std::weak_ptr<Fragment> weakSelf = weak_from_this();
    std::weak_ptr<GuidedActionsStylist::ViewHolder> weakHolder = entry.holder;
    row->SetOnClickListener([weakSelf, weakHolder](View&) {
        auto self = std::static_pointer_cast<GuidedStepSupportFragment>(weakSelf.lock());
        auto holder = weakHolder.lock();
        if (self && holder && holder->GetAction()) self->PerformActionClick(holder->GetAction());
    });
    row->SetOnFocusChangeListener([weakSelf, weakHolder](View&, bool hasFocus) {
        auto self = std::static_pointer_cast<GuidedStepSupportFragment>(weakSelf.lock());
        auto holder = weakHolder.lock();
        if (hasFocus && self && holder && holder->GetAction()) self->OnRowFocused(holder->GetAction());
    });
    for (TextView* text : {entry.holder->GetTitleView(), entry.holder->GetDescriptionView()}) {
        auto* field = dynamic_cast<EditText*>(text);
        if (!field) continue;
        // Finds the row's entry anew for each event, since entries move when the row vector grows
        // or shrinks and a stored pointer would dangle. If the entry now has another holder, the
        // event comes from a row that Rebind replaced, and it is ignored.
        auto withEntry = [weakSelf, weakHolder](auto&& body) {
            auto self = std::static_pointer_cast<GuidedStepSupportFragment>(weakSelf.lock());
            auto holder = weakHolder.lock();
            if (!self || !holder || !holder->GetAction()) return false;
            RowEntry* found = self->FindRow(holder->GetAction().get());
            if (!found || found->holder != holder) return false;
            return body(*self, *found);
        };
        field->SetOnEditorActionListener([withEntry](TextView&, int, const KeyEvent*) {
            return withEntry([](GuidedStepSupportFragment& self, RowEntry& found) {
                if (!found.holder->IsInEditing()) return false;
                // The editor's action key commits the text and may move on to the next row.
                self.FinishEditing(found, true, true);
                return true;
            });
        });
        field->SetOnKeyListener([withEntry](View&, int keyCode, const KeyEvent& event) {
            if (keyCode != KeyEvent::KeycodeBack) return false;
            return withEntry([&event](GuidedStepSupportFragment& self, RowEntry& found) {
                if (!found.holder->IsInEditing()) return false;
                // Both halves of the Back key are taken, but the edit is cancelled on the release.
                // Cancelling on the press would leave the release to a field no longer in editing,
                // and it would travel on to the step.
                if (event.GetAction() == KeyEvent::ActionUp) self.FinishEditing(found, false, false);
                return true;
            });
        });
        field->SetOnFocusChangeListener([withEntry](View&, bool hasFocus) {
            if (hasFocus) return;
            withEntry([](GuidedStepSupportFragment& self, RowEntry& found) {
                // Leaving the field commits the text too, but the focus is not moved any further
                // because it already has a new place.
                if (found.holder->IsInEditing()) self.FinishEditing(found, true, false);
                return true;
            });
        });
    }
    return entry;
}

void GuidedStepSupportFragment::BuildRows(ListKind kind) {
    auto* list = kind == ListKind::Actions ? m_actionsList.get() : m_buttonsList.get();
    // Entry i of the rows and child i of the list are the same row. Results of RowIndexOf are used
    // as child indexes, so the two have to change together.
    auto& rows = RowsOf(kind);
    if (!list) {
        // Without a view the actions just stay in their vector until OnCreateView builds the rows.
        rows.clear();
        return;
    }
    // Has to be read before RemoveAllViews, which takes the focused row away; the list is then
    // told through OnItemsRemoved.
    const bool hadFocus = list->HasFocus();
    const int oldCount = list->GetChildCount();
    list->RemoveAllViews();
    rows.clear();
    list->OnItemsRemoved(0, oldCount, hadFocus);
    const auto& actions = kind == ListKind::Actions ? m_actions : m_buttonActions;
    for (const auto& action : actions) {
        rows.push_back(MakeRow(kind, action, false));
        list->AddView(rows.back().holder->GetItemView());
    }
    list->OnItemsInserted(0, static_cast<int>(rows.size()));
}

// Shows an action's current state in its row, either by binding again or by replacing the row when
// its view type has changed. For example, a title that becomes editable takes the type from 0 to
// 1, which needs an EditText in place of a TextView. A row being edited is not replaced, since its
// field holds text that is not stored yet.
void GuidedStepSupportFragment::Rebind(RowEntry& entry) {
    ListKind kind = ListKind::Actions;
    FindRow(entry.action.get(), &kind);
    auto& stylist = kind == ListKind::Actions ? m_actionsStylist : m_buttonsStylist;
    if (GuidedActionsStylist::GetItemViewType(*entry.action) != entry.holder->GetViewType() && !entry.holder->IsInEditing()) {
        // The row changed kind (an editable field came or went): a new row takes its place.
        auto* list = kind == ListKind::Actions ? m_actionsList.get() : m_buttonsList.get();
        const int index = RowIndexOf(kind, entry.action.get());
        // Asked before the old view is removed and the answer is lost.
        const bool hadFocus = entry.holder->GetItemView()->HasFocus();
        RowEntry fresh = MakeRow(kind, entry.action, entry.sub);
        if (list && index >= 0) {
            list->RemoveViewAt(index);
            list->AddView(fresh.holder->GetItemView(), index);
        }
        // The entry is overwritten where it stands, so the vector keeps its size and loops over
        // the rows can call Rebind on their own entries.
        entry = fresh;
        // Requested after the entry has its new holder, so that lookups made by focus callbacks
        // find the new row.
        if (hadFocus) entry.holder->GetItemView()->RequestFocus();
        return;
    }
    stylist->OnBindViewHolder(*entry.holder, entry.action);
}

// Searches both columns by address and writes kind only on a hit. The returned pointer goes into a
// row vector, so it must not be kept across anything that adds or removes rows.
GuidedStepSupportFragment::RowEntry* GuidedStepSupportFragment::FindRow(const GuidedAction* action, ListKind* kind) {
    for (auto& entry : m_actionRows) {
        if (entry.action.get() == action) {
            if (kind) *kind = ListKind::Actions;
            return &entry;
        }
    }
    for (auto& entry : m_buttonRows) {
        if (entry.action.get() == action) {
            if (kind) *kind = ListKind::Buttons;
            return &entry;
        }
    }
    return nullptr;
}

int GuidedStepSupportFragment::RowIndexOf(ListKind kind, const GuidedAction* action) const {
    const auto& rows = kind == ListKind::Actions ? m_actionRows : m_buttonRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].action.get() == action) return static_cast<int>(i);
    }
    return -1;
}

void GuidedStepSupportFragment::RebindAction(const GuidedAction* action) {
    // Actions without a row, such as sub-actions of a closed parent, are skipped; they get their
    // current state when a row is made for them.
    if (RowEntry* entry = FindRow(action)) Rebind(*entry);
}

// ---- list operations ----

void GuidedStepSupportFragment::SetActions(std::vector<std::shared_ptr<GuidedAction>> actions) {
    std::erase(actions, nullptr);
    // Collapsing comes before the replacement because the open parent belongs to the old list.
    // Otherwise m_expanded would go on naming an action that may have no row.
    if (m_expanded) CollapseSubActions();
    m_actions = std::move(actions);
    BuildRows(ListKind::Actions);
}

void GuidedStepSupportFragment::SetButtonActions(std::vector<std::shared_ptr<GuidedAction>> actions) {
    std::erase(actions, nullptr);
    m_buttonActions = std::move(actions);
    BuildRows(ListKind::Buttons);
}

// Looks through the top-level actions but not their sub-actions; with duplicate ids the first one
// wins.
std::shared_ptr<GuidedAction> GuidedStepSupportFragment::FindActionById(std::int64_t id) const {
    for (const auto& action : m_actions) {
        if (action->GetId() == id) return action;
    }
    return nullptr;
}

int GuidedStepSupportFragment::FindActionPositionById(std::int64_t id) const {
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i]->GetId() == id) return static_cast<int>(i);
    }
    return -1;
}

void GuidedStepSupportFragment::NotifyActionChanged(int position) {
    if (position < 0 || position >= static_cast<int>(m_actions.size())) return;
    // The position counts top-level actions, which differs from the row index while sub-actions
    // are open, so the row is found through the action itself.
    RebindAction(m_actions[static_cast<std::size_t>(position)].get());
}

std::shared_ptr<GuidedAction> GuidedStepSupportFragment::FindButtonActionById(std::int64_t id) const {
    for (const auto& action : m_buttonActions) {
        if (action->GetId() == id) return action;
    }
    return nullptr;
}

int GuidedStepSupportFragment::FindButtonActionPositionById(std::int64_t id) const {
    for (std::size_t i = 0; i < m_buttonActions.size(); ++i) {
        if (m_buttonActions[i]->GetId() == id) return static_cast<int>(i);
    }
    return -1;
}

void GuidedStepSupportFragment::NotifyButtonActionChanged(int position) {
    if (position < 0 || position >= static_cast<int>(m_buttonActions.size())) return;
    RebindAction(m_buttonActions[static_cast<std::size_t>(position)].get());
}

int GuidedStepSupportFragment::GetSelectedActionPosition() const {
    if (!m_actionsList) return m_pendingSelection;
    const int row = m_actionsList->GetSelectedPosition();
    if (row < 0 || row >= static_cast<int>(m_actionRows.size())) return -1;
    const GuidedAction* action = m_actionRows[static_cast<std::size_t>(row)].action.get();
    // A selected sub-action counts as its parent. With actions A, B, C and B open with two
    // sub-actions, the rows are A, B, b1, b2, C: row 3 gives position 1, and row 4 gives position
    // 2.
    if (m_actionRows[static_cast<std::size_t>(row)].sub && m_expanded) action = m_expanded.get();
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].get() == action) return static_cast<int>(i);
    }
    return -1;
}

void GuidedStepSupportFragment::SetSelectedActionPosition(int position) {
    if (!m_actionsList) {
        // Kept unchecked until the view exists; OnCreateView passes it back through this method,
        // where the range test applies.
        m_pendingSelection = position;
        return;
    }
    if (position < 0 || position >= static_cast<int>(m_actions.size())) return;
    // Goes from position to row, the reverse of GetSelectedActionPosition: in a list A, B, b1, b2,
    // C, position 2 selects row 4.
    const int row = RowIndexOf(ListKind::Actions, m_actions[static_cast<std::size_t>(position)].get());
    if (row >= 0) m_actionsList->SetSelectedPosition(row);
}

int GuidedStepSupportFragment::GetSelectedButtonActionPosition() const {
    if (!m_buttonsList) return m_pendingButtonSelection;
    return m_buttonsList->GetSelectedPosition();
}

void GuidedStepSupportFragment::SetSelectedButtonActionPosition(int position) {
    if (!m_buttonsList) {
        m_pendingButtonSelection = position;
        return;
    }
    // No translation is needed here, since sub-actions are inserted into the action list alone and
    // button positions equal row indexes.
    if (position >= 0 && position < static_cast<int>(m_buttonActions.size())) m_buttonsList->SetSelectedPosition(position);
}

GuidedActionsStylist::ViewHolder* GuidedStepSupportFragment::GetActionViewHolder(int position) const {
    if (position < 0 || position >= static_cast<int>(m_actions.size())) return nullptr;
    const GuidedAction* action = m_actions[static_cast<std::size_t>(position)].get();
    for (const auto& entry : m_actionRows) {
        if (entry.action.get() == action) return entry.holder.get();
    }
    return nullptr;
}

GuidedActionsStylist::ViewHolder* GuidedStepSupportFragment::GetButtonActionViewHolder(int position) const {
    if (position < 0 || position >= static_cast<int>(m_buttonRows.size())) return nullptr;
    return m_buttonRows[static_cast<std::size_t>(position)].holder.get();
}

// ---- clicks, checks, sub-actions ----

const std::vector<std::shared_ptr<GuidedAction>>* GuidedStepSupportFragment::CheckGroupOf(const GuidedAction& action) const {
    // The group is the list that directly holds the action. The same check set id used at the top
    // level and among sub-actions therefore makes two independent radio groups.
    if (Contains(m_actions, &action)) return &m_actions;
    if (Contains(m_buttonActions, &action)) return &m_buttonActions;
    for (const auto* list : {&m_actions, &m_buttonActions}) {
        for (const auto& parent : *list) {
            if (Contains(parent->GetSubActions(), &action)) return &parent->GetSubActions();
        }
    }
    return nullptr;
}

void GuidedStepSupportFragment::ApplyCheck(const std::shared_ptr<GuidedAction>& action) {
    const int set = action->GetCheckSetId();
    if (set == GuidedAction::NoCheckSet) return;
    if (set == GuidedAction::CheckboxCheckSetId) {
        // Check boxes toggle on their own, whatever the rest of the list shows.
        action->SetChecked(!action->IsChecked());
        RebindAction(action.get());
        return;
    }
    const auto* group = CheckGroupOf(*action);
    // An action in none of the lists has no known neighbours, so it is checked without clearing
    // others.
    if (!group) {
        action->SetChecked(true);
        return;
    }
    for (const auto& other : *group) {
        if (other->GetCheckSetId() != set) continue;
        const bool checked = other == action;
        // Rows that already have the right state are not bound again. With A checked in set 1, a
        // click on B unchecks A and checks B, while a click on A changes nothing: a radio action
        // cannot be cleared by clicking it.
        if (other->IsChecked() == checked) continue;
        other->SetChecked(checked);
        RebindAction(other.get());
    }
}

bool GuidedStepSupportFragment::PerformActionClick(const std::shared_ptr<GuidedAction>& clicked) {
    // A copy: the click may close this step or rebuild rows, and with them the row that holds the
    // caller's reference.
    const std::shared_ptr<GuidedAction> action = clicked;
    if (!action || !action->IsSelectable()) return false;
    // The callbacks below may remove this step from its manager, and its members are still read
    // afterwards.
    auto keepAlive = shared_from_this();
    // Settled before any callback runs, since a callback may close the sub-actions and the
    // question could no longer be answered.
    const bool isSub = m_expanded && Contains(m_expanded->GetSubActions(), action.get());
    // For an action with editable text a click opens the field and nothing else: no check is
    // applied and OnGuidedActionClicked is not called. The outcome is reported when the edit ends.
    if (action->HasTextEditable()) {
        RowEntry* entry = FindRow(action.get());
        if (!entry) return false;
        StartEditing(*entry);
        return true;
    }
    ApplyCheck(action);
    if (isSub) {
        // m_expanded is tested after the callback, which may have closed the list already.
        if (OnSubGuidedActionClicked(action) && m_expanded) CollapseSubActions();
        return true;
    }
    OnGuidedActionClicked(action);
    // The callback may have replaced the actions or destroyed the view, so the list and the
    // action's membership are looked up again before opening.
    if (action->HasSubActions() && m_actionsList && Contains(m_actions, action.get())) ExpandSubActions(action);
    return true;
}

// Sub-actions can be clicked by id while their parent is open, and an id shared with a top-level
// action or button goes to that one first.
bool GuidedStepSupportFragment::ClickActionById(std::int64_t id) {
    if (auto action = FindActionById(id)) return PerformActionClick(action);
    if (auto action = FindButtonActionById(id)) return PerformActionClick(action);
    if (m_expanded) {
        for (const auto& sub : m_expanded->GetSubActions()) {
            // Returns right after the click, which may change the very list this loop walks
            // through.
            if (sub->GetId() == id) return PerformActionClick(sub);
        }
    }
    return false;
}

void GuidedStepSupportFragment::ExpandSubActions(const std::shared_ptr<GuidedAction>& action) {
    if (!action || !action->HasSubActions() || !m_actionsList) return;
    // Clicking the open parent again leaves it open; closing goes through a sub-action, Back or a
    // new list.
    if (m_expanded == action) return;
    if (m_expanded) CollapseSubActions();
    // Looked up after the collapse, which shifts rows. With A open and three sub-actions below it,
    // B is at row 4 before and at row 1 after.
    const int parentRow = RowIndexOf(ListKind::Actions, action.get());
    if (parentRow < 0) return;
    m_expanded = action;
    int index = parentRow + 1;
    std::shared_ptr<View> focusTarget;
    for (const auto& sub : action->GetSubActions()) {
        RowEntry entry = MakeRow(ListKind::Actions, sub, true);
        // View, entry and notification use the same index in each pass, which keeps the entries
        // and the list's children in step.
        m_actionsList->AddView(entry.holder->GetItemView(), index);
        m_actionRows.insert(m_actionRows.begin() + index, entry);
        m_actionsList->OnItemsInserted(index, 1);
        // The first selectable sub-action is the focus target until a checked radio action takes
        // over. For x, y (checked), z the target is y. A checked check box does not displace an
        // earlier target, because its set id is not positive.
        if (sub->IsSelectable() && (!focusTarget || (sub->IsChecked() && sub->GetCheckSetId() > 0))) {
            if (!focusTarget || sub->IsChecked()) focusTarget = entry.holder->GetItemView();
        }
        ++index;
    }
    // The focus has to move before the loop below makes the parent row unfocusable, or the focused
    // row would lose it with no chosen successor.
    if (focusTarget) focusTarget->RequestFocus();
    // While open, only the sub-actions take the focus; the other rows are dimmed.
    for (auto& entry : m_actionRows) {
        if (entry.sub) continue;
        entry.holder->GetItemView()->SetFocusable(false);
        entry.holder->GetItemView()->SetAlpha(entry.action == action ? 1.0f : 0.4f);
    }
}

// Closes the open sub-actions in a fixed order: restore the other rows, give the focus to the
// parent, then remove the sub-rows.
void GuidedStepSupportFragment::CollapseSubActions() {
    if (!m_expanded) return;
    auto parent = m_expanded;
    // Cleared first, so a callback that ends up here again returns at once and a click during the
    // collapse no longer counts as one on a sub-action.
    m_expanded.reset();
    if (!m_actionsList) return;
    for (auto& entry : m_actionRows) {
        // Binding gives the rows back the focusability and alpha that opening took away; without
        // it the parent could not take the focus below.
        if (!entry.sub) Rebind(entry);
    }
    const int parentRow = RowIndexOf(ListKind::Actions, parent.get());
    if (parentRow >= 0) {
        // The focus leaves the sub-rows while they still exist, so no focused view is removed.
        if (auto& view = m_actionRows[static_cast<std::size_t>(parentRow)].holder->GetItemView(); view->IsFocusable()) view->RequestFocus();
    }
    // Runs from the end so that a removal does not shift the indexes still to come: for A, B, b1,
    // b2, C it removes row 3, then row 2.
    for (int i = static_cast<int>(m_actionRows.size()) - 1; i >= 0; --i) {
        if (!m_actionRows[static_cast<std::size_t>(i)].sub) continue;
        // An edit still open here ends without a commit, and the focus listener finds nothing to
        // finish when the view goes.
        m_actionRows[static_cast<std::size_t>(i)].holder->m_editing = nullptr;
        m_actionsList->RemoveViewAt(i);
        m_actionRows.erase(m_actionRows.begin() + i);
        m_actionsList->OnItemsRemoved(i, 1, false);
    }
}

bool GuidedStepSupportFragment::OnUnhandledKey(const KeyEvent& event) {
    if (event.GetKeyCode() != KeyEvent::KeycodeBack) return false;
    if (event.GetAction() == KeyEvent::ActionDown) {
        // The press records whether there is something to close and the release does the closing,
        // so one Back key is either handled here in full or passed on in full.
        m_backPressed = m_expanded != nullptr;
        return m_backPressed;
    }
    // A release whose press was not taken here belongs to someone else, even if sub-actions have
    // opened in between.
    if (!m_backPressed) return false;
    m_backPressed = false;
    CollapseSubActions();
    return true;
}

void GuidedStepSupportFragment::OnRowFocused(const std::shared_ptr<GuidedAction>& action) { OnGuidedActionFocused(action); }

// ---- editing ----

bool GuidedStepSupportFragment::IsEditing() const {
    for (const auto* rows : {&m_actionRows, &m_buttonRows}) {
        for (const auto& entry : *rows) {
            if (entry.holder->IsInEditing()) return true;
        }
    }
    return false;
}

void GuidedStepSupportFragment::OpenInEditMode(const std::shared_ptr<GuidedAction>& action) {
    if (!action || !action->HasTextEditable()) return;
    if (RowEntry* entry = FindRow(action.get())) StartEditing(*entry);
}

// Turns the row's text into an open field. The edit texts are taken from the action, the field is
// marked as editing and then gets the focus; FinishEditing is the way back.
void GuidedStepSupportFragment::StartEditing(RowEntry& entry) {
    const auto& action = entry.action;
    if (entry.holder->IsInEditing()) return;
    // When both texts are editable, the description is the one opened.
    const bool description = action->IsDescriptionEditable();
    auto* field = dynamic_cast<EditText*>(description ? entry.holder->GetDescriptionView() : entry.holder->GetTitleView());
    if (!field) return;
    // A separate edit text wins over the shown one. Without an edit title, an action titled "Name"
    // opens with "Name" in the field.
    std::string text = description ? action->GetEditDescription().value_or(action->GetDescription().value_or(std::string()))
                                   : action->GetEditTitle().value_or(action->GetTitle());
    field->SetInputType(description ? action->GetDescriptionEditInputType() : action->GetEditInputType());
    field->SetText(std::move(text));
    field->SetVisibility(View::Visible);
    // Set before the focus is requested, so that a binding triggered by the focus change sees the
    // edit and leaves the text alone.
    entry.holder->m_editing = field;
    entry.holder->GetItemView()->SetActivated(true);
    field->SetFocusable(true);
    field->SetFocusableInTouchMode(true);
    // If the focus is refused the edit is withdrawn, since the field could never lose a focus it
    // did not get and the row would stay in editing.
    if (!field->RequestFocus()) {
        entry.holder->m_editing = nullptr;
        entry.holder->GetItemView()->SetActivated(false);
    }
}

// Ends an edit: stores or drops the text, hands the focus back to the row, refreshes it and then
// reports to the subclass. moveFocus lets the callback's answer choose the next row.
void GuidedStepSupportFragment::FinishEditing(RowEntry& entry, bool commit, bool moveFocus) {
    EditText* field = entry.holder->m_editing;
    // Handing the focus back below fires the field's own focus listener, which calls this method
    // again; the flag and the cleared field stop that second pass.
    if (!field || m_finishingEdit) return;
    m_finishingEdit = true;
    // Copies, because the rebinding may swap the entry's holder and the callbacks may rebuild the
    // rows, which leaves the reference to the entry dangling.
    auto action = entry.action;
    auto holder = entry.holder;
    const bool description = field == holder->GetDescriptionView();
    // Read before the rebinding puts the stored value back into the field.
    const std::string text = field->GetText();
    // Has to be cleared before RebindAction, which otherwise would treat the row as still in
    // editing and keep the typed text. After a cancel, this is what brings the old value back.
    holder->m_editing = nullptr;
    holder->GetItemView()->SetActivated(false);
    if (commit) {
        if (description) {
            // If the action has a separate edit text, the result goes there and the shown text
            // stays as it was; otherwise the shown text itself changes.
            if (action->GetEditDescription()) action->SetEditDescription(text);
            else action->SetDescription(text);
        } else {
            if (action->GetEditTitle()) action->SetEditTitle(text);
            else action->SetTitle(text);
        }
    }
    // The row takes the focus while the field can still hold it, and only then is the field closed
    // to focus again.
    if (field->IsFocused()) holder->GetItemView()->RequestFocus();
    field->SetFocusable(false);
    field->SetFocusableInTouchMode(false);
    RebindAction(action.get());
    // Lowered before the callbacks, so that they can open and finish another edit.
    m_finishingEdit = false;
    auto keepAlive = shared_from_this();
    if (!commit) {
        OnGuidedActionEditCanceled(action);
        return;
    }
    const std::int64_t next = OnGuidedActionEditedAndProceed(action);
    // The list is tested again because the callback may have destroyed the view.
    if (moveFocus && m_actionsList) MoveFocusAfterEdit(*action, next);
}

void GuidedStepSupportFragment::MoveFocusAfterEdit(const GuidedAction& edited, std::int64_t nextId) {
    if (nextId == GuidedAction::ActionIdCurrent) return;
    ListKind kind = ListKind::Actions;
    // The callback may have replaced the actions, and then there is no row to move on from.
    if (!FindRow(&edited, &kind)) return;
    auto& rows = RowsOf(kind);
    if (nextId == GuidedAction::ActionIdNext) {
        const int from = RowIndexOf(kind, &edited);
        // Looks below the edited row without wrapping round. If row 1 was edited, row 2 cannot be
        // selected and row 3 is a text field, the focus goes to row 3 and its edit starts. After
        // the last usable row the focus stays put.
        for (int i = from + 1; i < static_cast<int>(rows.size()); ++i) {
            RowEntry& next = rows[static_cast<std::size_t>(i)];
            // Tests the view as well as the action, since rows outside open sub-actions are made
            // unfocusable for that time.
            if (!next.action->IsSelectable() || !next.holder->GetItemView()->IsFocusable()) continue;
            next.holder->GetItemView()->RequestFocus();
            // A form goes on into the next field.
            if (next.action->HasTextEditable()) StartEditing(next);
            return;
        }
        return;
    }
    // A named target may be in either column, with the action list searched first. A match that
    // cannot take the focus is passed over, and here the target is focused without opening its
    // field.
    for (auto* list : {&m_actionRows, &m_buttonRows}) {
        for (auto& entry : *list) {
            if (entry.action->GetId() == nextId && entry.holder->GetItemView()->IsFocusable()) {
                entry.holder->GetItemView()->RequestFocus();
                return;
            }
        }
    }
}

}  // namespace Tavro::Platform
