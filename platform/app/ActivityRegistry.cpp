/*
 * Keeps name-keyed tables of factories for activities, fragments and receivers, plus tables of
 * component kinds and of type names, in one shared object behind one mutex. Registering fills the
 * tables; the create methods look a name up under the lock and run the factory after releasing it.
 * Lookups of an unknown name answer null or nullopt instead of throwing, so the caller decides
 * what a miss means.
 */
#include "platform/app/ActivityRegistry.h"

#include "core/Errors.h"

namespace Tavro::Platform {

// The static is built on the first call, so code that registers during static initialization
// already finds a constructed registry.
ActivityRegistry& ActivityRegistry::Instance() {
    static ActivityRegistry registry;
    return registry;
}

void ActivityRegistry::RegisterActivity(const std::string& className, ActivityFactory factory,
                                        std::optional<std::type_index> type) {
    if (className.empty()) throw Core::ArgumentNullException("className");
    if (!factory) throw Core::ArgumentNullException("factory");
    std::lock_guard lock(m_mutex);
    // A repeated name replaces the earlier factory. The kind table is shared with receivers and
    // plain components, so for one name used twice ComponentKind reports the kind registered last.
    m_activities[className] = std::move(factory);
    m_components[className] = "activity";
    // A type registered under two names answers NameOf with the later one, while both names still
    // create it.
    if (type) m_names.insert_or_assign(*type, className);
}

void ActivityRegistry::RegisterFragment(const std::string& className, FragmentFactory factory,
                                        std::optional<std::type_index> type) {
    if (className.empty()) throw Core::ArgumentNullException("className");
    if (!factory) throw Core::ArgumentNullException("factory");
    std::lock_guard lock(m_mutex);
    // No kind is stored for a fragment, so registering one leaves what ComponentKind says of that
    // name unchanged.
    m_fragments[className] = std::move(factory);
    if (type) m_names.insert_or_assign(*type, className);
}

void ActivityRegistry::RegisterReceiver(const std::string& className, ReceiverFactory factory,
                                        std::optional<std::type_index> type) {
    if (className.empty()) throw Core::ArgumentNullException("className");
    if (!factory) throw Core::ArgumentNullException("factory");
    std::lock_guard lock(m_mutex);
    m_receivers[className] = std::move(factory);
    m_components[className] = "receiver";
    if (type) m_names.insert_or_assign(*type, className);
}

void ActivityRegistry::RegisterComponent(const std::string& className, const std::string& kind) {
    if (className.empty()) throw Core::ArgumentNullException("className");
    std::lock_guard lock(m_mutex);
    // The kind is stored as given and no factory is added: a name registered here as "receiver"
    // has a kind, but CreateReceiver still returns null for it.
    m_components[className] = kind;
}

bool ActivityRegistry::HasActivity(const std::string& className) const {
    std::lock_guard lock(m_mutex);
    return m_activities.count(className) != 0;
}

std::shared_ptr<Activity> ActivityRegistry::CreateActivity(const std::string& className) const {
    ActivityFactory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_activities.find(className);
        if (it == m_activities.end()) return nullptr;
        // The factory is copied out so that it runs unlocked. The mutex is not recursive, and a
        // constructor that used the registry would otherwise lock it a second time on the same
        // thread.
        factory = it->second;
    }
    return factory();
}

std::shared_ptr<Fragment> ActivityRegistry::CreateFragment(const std::string& className) const {
    FragmentFactory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_fragments.find(className);
        if (it == m_fragments.end()) return nullptr;
        factory = it->second;
    }
    return factory();
}

std::shared_ptr<BroadcastReceiver> ActivityRegistry::CreateReceiver(const std::string& className) const {
    ReceiverFactory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_receivers.find(className);
        if (it == m_receivers.end()) return nullptr;
        factory = it->second;
    }
    return factory();
}

std::optional<std::string> ActivityRegistry::ComponentKind(const std::string& className) const {
    std::lock_guard lock(m_mutex);
    auto it = m_components.find(className);
    if (it == m_components.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ActivityRegistry::NameOf(std::type_index type) const {
    std::lock_guard lock(m_mutex);
    auto it = m_names.find(type);
    if (it == m_names.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> ActivityRegistry::ActivityNames() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    // The map is ordered by key, so the names come out sorted, not in registration order.
    for (const auto& [name, factory] : m_activities) names.push_back(name);
    return names;
}

}  // namespace Tavro::Platform
