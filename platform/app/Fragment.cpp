/*
 * Runs an activity's fragments: transactions collect operations, Execute applies them, and MoveTo
 * brings each fragment to the host's state by calling its lifecycle methods in order.
 * DispatchState feeds in the host's state changes and is also a point where queued commits run. A
 * fragment taken out while a back stack entry needs it stays attached and created but loses its
 * view; PopBackStack gives it a new one. SaveState and RestoreState carry the added fragments
 * through a bundle. Nothing here locks the lists, so this belongs on the main thread.
 */
#include "platform/app/Fragment.h"

#include <algorithm>
#include <typeinfo>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Looper.h"
#include "platform/view/View.h"
#include "platform/view/ViewGroup.h"

namespace Tavro::Platform {

namespace {
// The numbers are ordered and compared with < and >=, so a new state must fit into the sequence.
constexpr int StateNone = 0;
constexpr int StateCreated = 1;
constexpr int StateStarted = 2;
constexpr int StateResumed = 3;
const char* CountKey = "tavro:fragments";
}  // namespace

std::shared_ptr<View> Fragment::OnCreateView(Context&, ViewGroup*, const Bundle*) { return nullptr; }

void Fragment::SetArguments(Bundle arguments) { m_arguments = std::move(arguments); }

// Also answers for a fragment kept on the back stack, which is still attached though not added.
// The reference is weak, so the result is null once the activity is gone.
std::shared_ptr<Activity> Fragment::GetActivity() const {
    if (!m_attached.load()) return nullptr;
    return m_activity.lock();
}

// The raw pointer does not keep the activity alive; don't store it past the current call.
Context* Fragment::GetContext() const {
    auto activity = GetActivity();
    return activity.get();
}

bool Fragment::IsVisible() const { return IsAdded() && m_view && m_view->IsShown(); }

// Asks nobody: it checks each permission as it stands and reports the results in the order of the
// request. Posting makes the answer arrive after this call has returned, and it is dropped when
// the fragment is gone or no longer added by then.
void Fragment::RequestPermissions(std::vector<std::string> permissions, int requestCode) {
    std::weak_ptr<Fragment> weak = weak_from_this();
    Looper::Main()->Post([weak, permissions = std::move(permissions), requestCode] {
        auto self = weak.lock();
        if (!self || !self->IsAdded()) return;
        std::vector<int> results;
        for (const auto& permission : permissions) results.push_back(PackageManager::Instance().CheckPermission(permission));
        self->OnRequestPermissionsResult(requestCode, permissions, results);
    });
}

// Only records the operation; nothing happens to the fragment until the transaction is committed.
FragmentManager::Transaction& FragmentManager::Transaction::Add(int containerViewId, std::shared_ptr<Fragment> fragment,
                                                                std::string tag) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    m_ops.push_back({Op::Kind::Add, containerViewId, std::move(fragment), std::move(tag)});
    return *this;
}

FragmentManager::Transaction& FragmentManager::Transaction::Replace(int containerViewId, std::shared_ptr<Fragment> fragment,
                                                                    std::string tag) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    m_ops.push_back({Op::Kind::Replace, containerViewId, std::move(fragment), std::move(tag)});
    return *this;
}

FragmentManager::Transaction& FragmentManager::Transaction::Remove(std::shared_ptr<Fragment> fragment) {
    if (!fragment) throw Core::ArgumentNullException("fragment");
    // The container is 0 because Execute takes it from the fragment itself.
    m_ops.push_back({Op::Kind::Remove, 0, std::move(fragment), {}});
    return *this;
}

FragmentManager::Transaction& FragmentManager::Transaction::AddToBackStack(std::optional<std::string> name) {
    m_backStack = true;
    m_name = std::move(name);
    return *this;
}

void FragmentManager::Transaction::Commit() {
    // Copied out first because the next statement moves this transaction into the queue.
    FragmentManager* manager = m_manager;
    manager->m_pending.push_back(std::move(*this));
    // Several commits before the main loop runs share one posted task, which drains the whole
    // queue in order.
    if (manager->m_postScheduled) return;
    manager->m_postScheduled = true;
    // The task holds a raw manager pointer, so it checks this flag before touching it; the
    // destructor clears the flag.
    std::weak_ptr<bool> alive = manager->m_alive;
    Looper::Main()->Post([manager, alive] {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        // Cleared before the queue runs, so a commit made from a fragment's callback can post
        // again.
        manager->m_postScheduled = false;
        manager->ExecutePendingTransactions();
    });
}

// Runs at once, ahead of commits that are still queued.
void FragmentManager::Transaction::CommitNow() { m_manager->Execute(std::move(*this)); }

FragmentManager::FragmentManager(Activity& host) : m_host(host), m_alive(std::make_shared<bool>(true)) {}

FragmentManager::~FragmentManager() {
    *m_alive = false;
    // Runs after the flag is cleared, while the members that the fragments' callbacks may reach
    // still exist.
    DestroyAll();
}

void FragmentManager::ExecutePendingTransactions() {
    while (!m_pending.empty()) {
        Transaction next = std::move(m_pending.front());
        // Taken off the queue before it runs, so a nested call from a callback doesn't execute it
        // twice.
        m_pending.erase(m_pending.begin());
        Execute(std::move(next));
    }
}

void FragmentManager::Execute(Transaction transaction) {
    // After the host's destruction a late transaction is dropped. StateNone alone isn't enough,
    // since a new host starts there too.
    if (m_state == StateNone && m_host.IsDestroyed()) return;
    Entry entry;
    for (auto& op : transaction.m_ops) {
        switch (op.kind) {
            case Transaction::Op::Kind::Add:
                AddFragment(op.container, op.fragment, op.tag, nullptr);
                entry.added.push_back(op.fragment);
                break;
            case Transaction::Op::Kind::Replace: {
                // Collected first because RemoveFragment erases from m_fragments, which would
                // break a loop over it.
                std::vector<std::shared_ptr<Fragment>> existing;
                for (auto& f : m_fragments) {
                    if (f->m_containerId == op.container) existing.push_back(f);
                }
                for (auto& f : existing) {
                    // Kept when this transaction can be undone or an older entry will bring the
                    // fragment back. Replacing A with B on the back stack records A as removed and
                    // B as added; A loses its view but stays created, and popping removes B and
                    // gives A a new view without another OnCreate.
                    RemoveFragment(f, transaction.m_backStack || IsOnBackStack(*f));
                    entry.removed.emplace_back(op.container, f);
                }
                AddFragment(op.container, op.fragment, op.tag, nullptr);
                entry.added.push_back(op.fragment);
                break;
            }
            case Transaction::Op::Kind::Remove:
                entry.removed.emplace_back(op.fragment->m_containerId, op.fragment);
                RemoveFragment(op.fragment, transaction.m_backStack || IsOnBackStack(*op.fragment));
                break;
        }
    }
    // Without AddToBackStack the record is discarded and the change can't be popped.
    if (transaction.m_backStack) m_backStack.push_back(std::move(entry));
}

void FragmentManager::AddFragment(int container, const std::shared_ptr<Fragment>& fragment, const std::string& tag,
                                  const Bundle* saved) {
    if (fragment->IsAdded()) throw Core::InvalidOperationException("The fragment is already added");
    // A fragment kept on the back stack is still attached and created: it only gets its view again.
    const bool kept = fragment->m_attached.load();
    if (kept && fragment->m_manager != this) {
        throw Core::InvalidOperationException("The fragment belongs to another activity");
    }
    if (fragment->m_className.empty()) {
        // typeid needs a dereferenced object to give the derived class. A class without a
        // registered name leaves this empty, and SaveState then skips the fragment.
        const auto& f = *fragment;
        fragment->m_className = ActivityRegistry::Instance().NameOf(typeid(f)).value_or(std::string());
    }
    // The fields are set before the callbacks, so GetActivity already works inside OnAttach and
    // OnCreate.
    fragment->m_activity = std::static_pointer_cast<Activity>(m_host.shared_from_this());
    fragment->m_manager = this;
    fragment->m_containerId = container;
    fragment->m_tag = tag;
    fragment->m_removing = false;
    fragment->m_added = true;
    fragment->m_attached = true;
    m_fragments.push_back(fragment);
    if (!kept) {
        fragment->OnAttach(m_host);
        fragment->OnCreate(saved);
    }
    // Catches the fragment up with the host: added to a resumed activity, it gets its view,
    // OnStart and OnResume right here. Before the host has started this does nothing, and
    // DispatchState does it later.
    MoveTo(*fragment, m_state);
}

// Moves in either direction, and the flags make a repeated call with the same state skip the
// start, resume, pause and stop callbacks already made. From created to resumed the order is view,
// OnStart, OnResume; back again it is OnPause, then OnStop.
void FragmentManager::MoveTo(Fragment& fragment, int state) {
    // A callback may drop the last other reference to the fragment.
    auto keepAlive = fragment.shared_from_this();
    if (state >= StateStarted && !fragment.m_view && fragment.IsAdded()) {
        std::shared_ptr<ViewGroup> container;
        // Container 0 means the fragment's view is created but not placed anywhere by the manager.
        if (fragment.m_containerId != 0) {
            container = std::dynamic_pointer_cast<ViewGroup>(m_host.FindViewById(fragment.m_containerId));
            if (!container) {
                throw Core::ArgumentException("No container view with id " + std::to_string(fragment.m_containerId) +
                                                  " for the fragment",
                                              "containerViewId");
            }
        }
        auto view = fragment.OnCreateView(m_host, container.get(), nullptr);
        if (view) {
            fragment.m_view = view;
            if (container) {
                // A fragment may hand back a view that still sits in an earlier parent, so it is
                // taken out before it is added here.
                if (view->GetParent()) view->GetParent()->RemoveView(view.get());
                container->AddView(view, std::make_shared<LayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
            }
            fragment.OnViewCreated(*view, nullptr);
        }
    }
    if (state >= StateStarted && !fragment.m_started) {
        // Set before the callback, so a nested MoveTo doesn't call OnStart a second time; the
        // other flags follow the same pattern.
        fragment.m_started = true;
        fragment.OnStart();
    }
    if (state >= StateResumed && !fragment.m_resumed) {
        fragment.m_resumed = true;
        fragment.OnResume();
    }
    if (state < StateResumed && fragment.m_resumed) {
        fragment.m_resumed = false;
        fragment.OnPause();
    }
    if (state < StateStarted && fragment.m_started) {
        fragment.m_started = false;
        fragment.OnStop();
    }
}

void FragmentManager::RemoveFragment(const std::shared_ptr<Fragment>& fragment, bool keep) {
    auto it = std::find(m_fragments.begin(), m_fragments.end(), fragment);
    // Not in the list means already removed, so a second removal has no effect.
    if (it == m_fragments.end()) return;
    fragment->m_removing = true;
    // Pauses and stops the fragment while its view still exists; the view is torn down only
    // afterwards.
    MoveTo(*fragment, StateCreated);
    if (fragment->m_view) {
        fragment->OnDestroyView();
        if (auto* parent = fragment->m_view->GetParent()) parent->RemoveView(fragment->m_view.get());
        fragment->m_view.reset();
    }
    if (keep) {
        // m_attached stays set, and that is what tells AddFragment to skip OnAttach and OnCreate
        // when the fragment returns.
        fragment->m_added = false;
    } else {
        DestroyAndDetach(*fragment);
    }
    // Searched again because the callbacks above may have changed the list and made the first
    // iterator invalid.
    it = std::find(m_fragments.begin(), m_fragments.end(), fragment);
    if (it != m_fragments.end()) m_fragments.erase(it);
}

void FragmentManager::DestroyAndDetach(Fragment& fragment) {
    auto keepAlive = fragment.shared_from_this();
    fragment.OnDestroy();
    fragment.m_added = false;
    // Cleared between the two callbacks: OnDestroy can still reach the activity, while in OnDetach
    // GetActivity returns null.
    fragment.m_attached = false;
    fragment.OnDetach();
    fragment.m_activity.reset();
    fragment.m_manager = nullptr;
}

// Looks at removed fragments alone, since those are the ones a pop brings back.
bool FragmentManager::IsOnBackStack(const Fragment& fragment) const {
    for (const auto& entry : m_backStack) {
        for (const auto& [container, f] : entry.removed) {
            if (f.get() == &fragment) return true;
        }
    }
    return false;
}

std::shared_ptr<Fragment> FragmentManager::FindFragmentById(int containerViewId) const {
    // Searched from the end, so the fragment added last wins when several share a container. Those
    // kept on the back stack aren't in this list and aren't found.
    for (auto it = m_fragments.rbegin(); it != m_fragments.rend(); ++it) {
        if ((*it)->m_containerId == containerViewId) return *it;
    }
    return nullptr;
}

std::shared_ptr<Fragment> FragmentManager::FindFragmentByTag(const std::string& tag) const {
    for (auto it = m_fragments.rbegin(); it != m_fragments.rend(); ++it) {
        if ((*it)->m_tag == tag) return *it;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Fragment>> FragmentManager::GetFragments() const { return m_fragments; }

bool FragmentManager::PopBackStack() {
    // A commit still in the queue may add an entry, and that entry is then the one to pop.
    ExecutePendingTransactions();
    if (m_backStack.empty()) return false;
    Entry entry = std::move(m_backStack.back());
    // Taken off before the removals, so IsOnBackStack sees just the older entries and a fragment
    // that none of them needs is destroyed.
    m_backStack.pop_back();
    for (auto& f : entry.added) RemoveFragment(f, IsOnBackStack(*f));
    for (auto& [container, f] : entry.removed) {
        // A fragment that has been added again in the meantime is left alone, because AddFragment
        // would throw for it.
        if (!f->IsAdded()) AddFragment(container, f, f->m_tag, nullptr);
    }
    return true;
}

void FragmentManager::DispatchState(int state) {
    // Set before the queue runs, so fragments added by it go straight to the new state.
    m_state = state;
    if (state >= StateStarted) ExecutePendingTransactions();
    // Walks a copy because callbacks may add or remove fragments; the IsAdded check skips those
    // removed on the way.
    auto fragments = m_fragments;
    for (auto& f : fragments) {
        if (f->IsAdded()) MoveTo(*f, state);
    }
}

void FragmentManager::SaveState(Bundle& out) const {
    Bundle all;
    int index = 0;
    for (const auto& f : m_fragments) {
        // Skipped fragments use up no index, so the keys stay without gaps: of three fragments
        // with the second unnamed, keys 0 and 1 are written and count is 2.
        if (f->m_className.empty()) continue;
        Bundle one;
        one.PutString("class", f->m_className);
        one.PutInt("container", f->m_containerId);
        one.PutString("tag", f->m_tag);
        if (f->m_arguments) one.PutBundle("arguments", *f->m_arguments);
        Bundle state;
        f->OnSaveInstanceState(state);
        one.PutBundle("state", std::move(state));
        all.PutBundle(std::to_string(index++), std::move(one));
    }
    all.PutInt("count", index);
    out.PutBundle(CountKey, std::move(all));
}

void FragmentManager::RestoreState(const Bundle& saved) {
    auto all = saved.GetBundle(CountKey);
    if (!all) return;
    const int count = all->GetInt("count", 0);
    for (int i = 0; i < count; ++i) {
        auto one = all->GetBundle(std::to_string(i));
        if (!one) continue;
        const std::string className = one->GetString("class", "");
        auto fragment = ActivityRegistry::Instance().CreateFragment(className);
        // A class the registry can't make is logged and passed over, so the other fragments still
        // come back.
        if (!fragment) {
            Core::LoggerFactory::Default()->CreateLogger("FragmentManager").Warning("Fragment {ClassName} cannot be made again", className);
            continue;
        }
        fragment->m_className = className;
        // Arguments go in before AddFragment, so OnAttach and OnCreate can read them.
        if (auto args = one->GetBundle("arguments")) fragment->SetArguments(*args);
        auto state = one->GetBundle("state");
        // The saved state reaches the fragment through OnCreate; the local shared pointer keeps it
        // alive during the call.
        AddFragment(one->GetInt("container", 0), fragment, one->GetString("tag", ""), state.get());
    }
}

void FragmentManager::DestroyAll() {
    m_pending.clear();
    // Moved out first, so a callback that calls PopBackStack during the teardown finds nothing to
    // bring back.
    auto backStack = std::move(m_backStack);
    m_backStack.clear();
    auto fragments = m_fragments;
    // Goes from the newest to the oldest, over a copy because RemoveFragment shrinks the list.
    for (auto it = fragments.rbegin(); it != fragments.rend(); ++it) RemoveFragment(*it, false);
    // The fragments kept for the back stack go with their host.
    for (auto entry = backStack.rbegin(); entry != backStack.rend(); ++entry) {
        for (auto& [container, f] : entry->removed) {
            // A fragment can appear in several entries. The first DestroyAndDetach clears
            // m_attached, so the later ones pass it by and OnDestroy runs once.
            if (f->m_attached.load() && !f->IsAdded() && f->m_manager == this) DestroyAndDetach(*f);
        }
    }
    // Together with a destroyed host this makes Execute drop transactions that come later.
    m_state = StateNone;
}

}  // namespace Tavro::Platform
