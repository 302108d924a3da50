/*
 * Copies the registrations into a provider and looks services up there by type. Registered
 * instances and transients are answered without the lock. A singleton goes through one recursive
 * lock, is cached once its factory succeeds and stays until the provider is destroyed.
 */
#include "core/di/ServiceCollection.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>

namespace Tavro::Core {

std::string DemangledTypeName(const char* mangledName) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : mangledName;
    std::free(name);
    return result;
}

std::shared_ptr<ServiceProvider> ServiceCollection::BuildServiceProvider() const {
    return std::make_shared<ServiceProvider>(m_descriptors);
}

ServiceProvider::ServiceProvider(std::map<std::type_index, detail::ServiceDescriptor> descriptors)
    : m_descriptors(std::move(descriptors)) {}

ServiceProvider::~ServiceProvider() {
    std::lock_guard lock(m_mutex);
    m_disposing = true;
    // Emptying the map first leaves m_creationOrder with the provider's last references, so
    // popping from its back releases a service before the dependencies that were finished ahead of
    // it.
    m_singletons.clear();
    while (!m_creationOrder.empty()) m_creationOrder.pop_back();
}

std::shared_ptr<void> ServiceProvider::Resolve(std::type_index type, bool required) {
    auto found = m_descriptors.find(type);
    if (found == m_descriptors.end()) {
        if (!required) return nullptr;
        throw InvalidOperationException("No service is registered for type " + DemangledTypeName(type.name()) + ".");
    }
    auto& descriptor = found->second;
    if (descriptor.Instance) return descriptor.Instance;
    if (descriptor.Lifetime == ServiceLifetime::Transient) return descriptor.Factory(*this);

    std::lock_guard lock(m_mutex);
    if (m_disposing) throw InvalidOperationException("The service provider is being disposed.");
    if (auto existing = m_singletons.find(type); existing != m_singletons.end()) return existing->second;
    // A factory re-enters this method on the same thread for its dependencies. If Player needs
    // Library and Library needs Player, the second request for Player finds it still in
    // m_resolving and throws instead of recursing without end.
    if (std::find(m_resolving.begin(), m_resolving.end(), type) != m_resolving.end()) {
        throw InvalidOperationException("A circular dependency was found while creating " + descriptor.TypeName + ".");
    }
    m_resolving.push_back(type);
    std::shared_ptr<void> service;
    try {
        service = descriptor.Factory(*this);
    } catch (...) {
        // A type left in the list would make a later retry look like a circular dependency.
        m_resolving.pop_back();
        throw;
    }
    m_resolving.pop_back();
    if (!service) throw InvalidOperationException("The factory of " + descriptor.TypeName + " returned no service.");
    m_singletons.emplace(type, service);
    m_creationOrder.push_back(service);
    return service;
}

}  // namespace Tavro::Core
