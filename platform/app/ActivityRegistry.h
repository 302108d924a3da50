#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Tavro::Platform {

class Activity;
class BroadcastReceiver;
class Fragment;

// Components by class name: every start goes through here. Activities and fragments have
// factories (fragments are re-created by name after a re-creation); other component kinds
// (services, receivers, providers) are registered by name so starts of them can be recorded.
class ActivityRegistry {
public:
    using ActivityFactory = std::function<std::shared_ptr<Activity>()>;
    using FragmentFactory = std::function<std::shared_ptr<Fragment>()>;
    using ReceiverFactory = std::function<std::shared_ptr<BroadcastReceiver>()>;

    static ActivityRegistry& Instance();

    void RegisterActivity(const std::string& className, ActivityFactory factory, std::optional<std::type_index> type = std::nullopt);
    template <class T>
    void RegisterActivity(const std::string& className) {
        RegisterActivity(className, [] { return std::static_pointer_cast<Activity>(std::make_shared<T>()); }, typeid(T));
    }
    void RegisterFragment(const std::string& className, FragmentFactory factory, std::optional<std::type_index> type = std::nullopt);
    template <class T>
    void RegisterFragment(const std::string& className) {
        RegisterFragment(className, [] { return std::static_pointer_cast<Fragment>(std::make_shared<T>()); }, typeid(T));
    }
    // A receiver declared by name: the platform makes one for each explicit broadcast to it.
    void RegisterReceiver(const std::string& className, ReceiverFactory factory, std::optional<std::type_index> type = std::nullopt);
    template <class T>
    void RegisterReceiver(const std::string& className) {
        RegisterReceiver(className, [] { return std::static_pointer_cast<BroadcastReceiver>(std::make_shared<T>()); }, typeid(T));
    }
    // Services, receivers and providers: kind is "service", "receiver" or "provider".
    void RegisterComponent(const std::string& className, const std::string& kind);

    bool HasActivity(const std::string& className) const;
    std::shared_ptr<Activity> CreateActivity(const std::string& className) const;
    std::shared_ptr<Fragment> CreateFragment(const std::string& className) const;
    // None when no receiver factory has that name.
    std::shared_ptr<BroadcastReceiver> CreateReceiver(const std::string& className) const;
    std::optional<std::string> ComponentKind(const std::string& className) const;
    std::optional<std::string> NameOf(std::type_index type) const;
    std::vector<std::string> ActivityNames() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, ActivityFactory> m_activities;
    std::map<std::string, FragmentFactory> m_fragments;
    std::map<std::string, ReceiverFactory> m_receivers;
    std::map<std::string, std::string> m_components;
    std::map<std::type_index, std::string> m_names;
};

}  // namespace Tavro::Platform
