#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Bundle.h"

namespace Tavro::Platform {

class Activity;
class Context;
class FragmentManager;
class View;
class ViewGroup;

// A part of a screen with its own views and life cycle, hosted in an activity's container view.
// Fragments are made without arguments to their constructor (arguments go in a bundle) so the
// platform can make them again by class name. A fragment taken out by a back-stack transaction
// keeps its instance and stays created and attached (not added, no view) until a pop shows it
// again or the host goes.
class Fragment : public std::enable_shared_from_this<Fragment> {
public:
    Fragment() = default;
    virtual ~Fragment() = default;

    virtual void OnAttach(Context&) {}
    virtual void OnCreate(const Bundle* savedInstanceState) { (void)savedInstanceState; }
    // The fragment's views (none: a fragment without views).
    virtual std::shared_ptr<View> OnCreateView(Context& context, ViewGroup* container, const Bundle* savedInstanceState);
    virtual void OnViewCreated(View& view, const Bundle* savedInstanceState) { (void)view; (void)savedInstanceState; }
    virtual void OnStart() {}
    virtual void OnResume() {}
    virtual void OnPause() {}
    virtual void OnStop() {}
    virtual void OnDestroyView() {}
    virtual void OnDestroy() {}
    virtual void OnDetach() {}
    virtual void OnSaveInstanceState(Bundle& outState) { (void)outState; }
    virtual void OnRequestPermissionsResult(int requestCode, const std::vector<std::string>& permissions,
                                            const std::vector<int>& grantResults) {
        (void)requestCode; (void)permissions; (void)grantResults;
    }

    void SetArguments(Bundle arguments);
    // None when no arguments were set.
    const Bundle* GetArguments() const { return m_arguments ? &*m_arguments : nullptr; }

    // The host from OnAttach until OnDetach (also while waiting on the back stack), else none.
    // IsAdded (readable from any thread) is true only while the fragment is in its container.
    std::shared_ptr<Activity> GetActivity() const;
    Context* GetContext() const;
    std::shared_ptr<View> GetView() const { return m_view; }
    bool IsAdded() const { return m_added.load(); }
    bool IsDetached() const { return !m_attached.load(); }
    bool IsRemoving() const { return m_removing; }
    bool IsResumed() const { return m_resumed; }
    bool IsVisible() const;
    int GetId() const { return m_containerId; }
    const std::string& GetTag() const { return m_tag; }
    const std::string& GetClassName() const { return m_className; }
    FragmentManager* GetParentFragmentManager() const { return m_manager; }

    // Asks for permissions; the answer arrives through OnRequestPermissionsResult on a later turn.
    void RequestPermissions(std::vector<std::string> permissions, int requestCode);

private:
    friend class FragmentManager;
    std::optional<Bundle> m_arguments;
    std::weak_ptr<Activity> m_activity;
    FragmentManager* m_manager = nullptr;
    std::shared_ptr<View> m_view;
    std::atomic<bool> m_added{false};
    std::atomic<bool> m_attached{false};
    bool m_removing = false;
    bool m_resumed = false;
    bool m_started = false;
    int m_containerId = 0;
    std::string m_tag;
    std::string m_className;
};

// Adds, replaces and removes an activity's fragments; changes are committed as transactions that
// run on the next loop turn (or at once with CommitNow), and a transaction can go on the back stack.
class FragmentManager {
public:
    class Transaction {
    public:
        Transaction& Add(int containerViewId, std::shared_ptr<Fragment> fragment, std::string tag = {});
        Transaction& Replace(int containerViewId, std::shared_ptr<Fragment> fragment, std::string tag = {});
        Transaction& Remove(std::shared_ptr<Fragment> fragment);
        Transaction& AddToBackStack(std::optional<std::string> name = std::nullopt);
        void Commit();
        void CommitNow();
        void CommitAllowingStateLoss() { Commit(); }

    private:
        friend class FragmentManager;
        struct Op {
            enum class Kind { Add, Replace, Remove } kind;
            int container;
            std::shared_ptr<Fragment> fragment;
            std::string tag;
        };
        explicit Transaction(FragmentManager& manager) : m_manager(&manager) {}
        FragmentManager* m_manager;
        std::vector<Op> m_ops;
        bool m_backStack = false;
        std::optional<std::string> m_name;
    };

    explicit FragmentManager(Activity& host);
    ~FragmentManager();

    Transaction BeginTransaction() { return Transaction(*this); }
    void ExecutePendingTransactions();
    std::shared_ptr<Fragment> FindFragmentById(int containerViewId) const;
    std::shared_ptr<Fragment> FindFragmentByTag(const std::string& tag) const;
    std::vector<std::shared_ptr<Fragment>> GetFragments() const;
    int GetBackStackEntryCount() const { return static_cast<int>(m_backStack.size()); }
    // Undoes the last back-stack transaction; false when the stack is empty.
    bool PopBackStack();
    bool PopBackStackImmediate() { return PopBackStack(); }

    // Called by the host activity.
    void DispatchState(int state);
    void SaveState(Bundle& out) const;
    void RestoreState(const Bundle& saved);
    void DestroyAll();

private:
    struct Entry {
        std::vector<std::shared_ptr<Fragment>> added;
        std::vector<std::pair<int, std::shared_ptr<Fragment>>> removed;
    };
    void Execute(Transaction transaction);
    void AddFragment(int container, const std::shared_ptr<Fragment>& fragment, const std::string& tag, const Bundle* saved);
    // Takes the fragment out of its container. Kept: only its view goes (a back-stack entry can
    // bring it back); else it is destroyed and detached.
    void RemoveFragment(const std::shared_ptr<Fragment>& fragment, bool keep);
    void DestroyAndDetach(Fragment& fragment);
    // True when a back-stack entry would show the fragment again on a pop.
    bool IsOnBackStack(const Fragment& fragment) const;
    void MoveTo(Fragment& fragment, int state);

    Activity& m_host;
    std::vector<std::shared_ptr<Fragment>> m_fragments;
    std::vector<Transaction> m_pending;
    std::vector<Entry> m_backStack;
    int m_state = 0;
    bool m_postScheduled = false;
    std::shared_ptr<bool> m_alive;
};

}  // namespace Tavro::Platform
