/*
 * Runs services on the main loop: a start is posted, creates the service if its class is not yet
 * running, and delivers the start command. Stopping is posted too and is decided by m_stopping,
 * which a start arriving in between clears again. ServiceHost's mutex guards the factories and the
 * running map; the service callbacks run outside it, so they may call the host. Exceptions from
 * those callbacks go to Platform::ReportFailure instead of unwinding the loop.
 */
#include "platform/app/Service.h"

#include <exception>
#include <vector>

#include "platform/Platform.h"
#include "platform/app/Intent.h"
#include "platform/app/NotificationManager.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

void Service::StartForeground(int id, const Notification& notification, int) {
    // The id is kept even when there is no notification manager, so ForegroundId still tells that
    // the service is in the foreground.
    m_foregroundId = id;
    if (auto manager = NotificationManager::From(this)) manager->Notify(id, notification);
}

void Service::StopForeground(bool removeNotification) {
    // Copied before the reset, as the cancel below still needs it. A second call finds no id and
    // cancels nothing.
    const auto id = m_foregroundId;
    m_foregroundId.reset();
    if (removeNotification && id) {
        if (auto manager = NotificationManager::From(this)) manager->Cancel(*id);
    }
}

void Service::StopSelf() {
    // Repeated calls before the stop runs post it only once.
    if (m_stopping) return;
    m_stopping = true;
    // The task carries the name rather than this, so it does not depend on the service still
    // existing when it runs.
    const std::string name = m_className;
    if (auto looper = Looper::Main()) {
        looper->Post([name] { ServiceHost::Instance().Stop(name); });
    } else {
        ServiceHost::Instance().Stop(name);
    }
}

// Protects work that came later: with starts 1 and 2 delivered, StopSelf(1) returns false and
// StopSelf(2) stops.
bool Service::StopSelf(int startId) {
    if (startId != m_lastStartId) return false;
    StopSelf();
    return true;
}

ServiceHost& ServiceHost::Instance() {
    static ServiceHost host;
    return host;
}

void ServiceHost::Register(const std::string& className, Factory factory) {
    std::lock_guard lock(m_mutex);
    m_factories[className] = std::move(factory);
}

bool ServiceHost::IsRegistered(const std::string& className) const {
    std::lock_guard lock(m_mutex);
    return m_factories.count(className) > 0;
}

void ServiceHost::Start(const Intent& intent) {
    const auto& component = intent.GetComponent();
    if (!component || !IsRegistered(*component)) return;
    auto looper = Looper::Main();
    if (!looper) return;
    // The intent is captured by value because the caller's may be gone by the time the loop runs
    // this.
    looper->Post([intent] { ServiceHost::Instance().RunStart(intent); });
}

// Needs an intent with a component, which Start has checked. Finding or making the service happens
// in one locked step, so a class has at most one running instance.
void ServiceHost::RunStart(const Intent& intent) {
    const std::string name = *intent.GetComponent();
    std::shared_ptr<Service> service;
    bool created = false;
    {
        std::lock_guard lock(m_mutex);
        auto running = m_running.find(name);
        if (running != m_running.end()) {
            service = running->second;
        } else {
            auto factory = m_factories.find(name);
            if (factory == m_factories.end()) return;
            // The factory runs with m_mutex held, so it must not call back into the host.
            service = factory->second();
            if (!service) return;
            service->m_className = name;
            m_running[name] = service;
            created = true;
        }
    }
    try {
        if (created) service->OnCreate();
        // A start request after StopSelf keeps the service (it is started again).
        service->m_stopping = false;
        // The id is raised before the call: the first start gets 1, the next 2.
        service->OnStartCommand(&intent, 0, ++service->m_lastStartId);
    } catch (...) {
        Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
    }
}

std::shared_ptr<Service> ServiceHost::Running(const std::string& className) const {
    std::lock_guard lock(m_mutex);
    auto it = m_running.find(className);
    return it == m_running.end() ? nullptr : it->second;
}

void ServiceHost::Stop(const std::string& className) {
    std::shared_ptr<Service> service;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_running.find(className);
        if (it == m_running.end()) return;
        // A start that came after StopSelf keeps it running.
        if (!it->second->m_stopping) return;
        // This reference keeps the service alive through OnDestroy after the map lets go of it.
        service = it->second;
        m_running.erase(it);
    }
    try {
        service->StopForeground(true);
        service->OnDestroy();
    } catch (...) {
        Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
    }
}

void ServiceHost::StopAll() {
    std::vector<std::shared_ptr<Service>> services;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [name, service] : m_running) services.push_back(service);
        // Emptied before the callbacks, so Running finds none of these services while they are
        // being destroyed.
        m_running.clear();
    }
    for (auto& service : services) {
        try {
            service->OnDestroy();
        } catch (...) {
            Platform::ReportFailure(std::current_exception(), FailureSource::Callback);
        }
    }
}

}  // namespace Tavro::Platform
