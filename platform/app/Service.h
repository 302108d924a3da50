#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/app/Context.h"

namespace Tavro::Platform {

class Intent;
struct Notification;

// A component without a screen that the program runs in its own process: made on the first start
// request for its class, told of every start (OnStartCommand with a growing start id) and destroyed
// when it stops itself. All calls come on the main thread.
class Service : public Context {
public:
    static constexpr int StartSticky = 1;
    static constexpr int ForegroundServiceTypeDataSync = 1;

    ~Service() override = default;

    virtual void OnCreate() {}
    // The intent is none for a sticky restart.
    virtual int OnStartCommand(const Intent* intent, int flags, int startId) {
        (void)intent;
        (void)flags;
        (void)startId;
        return StartSticky;
    }
    // No binder: binding is not supported by the program's services.
    virtual bool OnBind(const Intent& intent) {
        (void)intent;
        return false;
    }
    virtual void OnDestroy() {}

    // Shows the notification under the id while the service runs in the foreground.
    void StartForeground(int id, const Notification& notification, int serviceType = 0);
    // Leaves the foreground; the notification is removed when asked.
    void StopForeground(bool removeNotification);
    // Stops the service (on the next loop turn).
    void StopSelf();
    // Stops only when startId is the latest start request's; true when it stops.
    bool StopSelf(int startId);

    const std::string& ClassName() const { return m_className; }
    std::optional<int> ForegroundId() const { return m_foregroundId; }
    int LastStartId() const { return m_lastStartId; }

private:
    friend class ServiceHost;
    std::string m_className;
    std::optional<int> m_foregroundId;
    int m_lastStartId = 0;
    bool m_stopping = false;
};

// Runs the program's services: factories by class name, and the services now running.
// Context::StartService and StartForegroundService come here after the start is recorded; the
// service is made and started on the next turn of the main loop.
class ServiceHost {
public:
    using Factory = std::function<std::shared_ptr<Service>()>;

    static ServiceHost& Instance();

    void Register(const std::string& className, Factory factory);
    template <class T>
    void Register(const std::string& className) {
        Register(className, [] { return std::static_pointer_cast<Service>(std::make_shared<T>()); });
    }
    bool IsRegistered(const std::string& className) const;

    // Posts the start to the main loop; a class without a factory is only recorded.
    void Start(const Intent& intent);
    // The running service of the class, or none.
    std::shared_ptr<Service> Running(const std::string& className) const;
    // Destroys the running service of the class now (main thread).
    void Stop(const std::string& className);
    // Destroys every running service (the platform's end, tests).
    void StopAll();

private:
    void RunStart(const Intent& intent);

    mutable std::mutex m_mutex;
    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::shared_ptr<Service>> m_running;
};

}  // namespace Tavro::Platform
