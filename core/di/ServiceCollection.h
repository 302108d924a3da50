#pragma once

// Dependency injection: services are registered by type in a ServiceCollection, then built into a
// ServiceProvider that creates them on first resolution. A concrete type registered without a
// factory gets its constructor arguments (each a std::shared_ptr<Service>) resolved by the provider.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Errors.h"

namespace Tavro::Core {

enum class ServiceLifetime { Singleton, Transient };

class ServiceProvider;

std::string DemangledTypeName(const char* mangledName);
inline std::string DemangledTypeName(const std::type_info& type) { return DemangledTypeName(type.name()); }

namespace detail {

struct ServiceDescriptor {
    ServiceLifetime Lifetime = ServiceLifetime::Singleton;
    std::function<std::shared_ptr<void>(ServiceProvider&)> Factory;
    std::shared_ptr<void> Instance;  // a registered instance: handed out, not owned
    std::string TypeName;
};

// Converts to any std::shared_ptr<T> by resolving T; used to call constructors argument by argument.
struct AutoResolve {
    ServiceProvider* provider;
    template <class T>
    operator std::shared_ptr<T>() const;
};

template <class T, std::size_t... I>
constexpr bool ConstructibleWith(std::index_sequence<I...>) {
    return std::is_constructible_v<T, decltype((void)I, AutoResolve{})...>;
}

template <class T, std::size_t N = 0>
constexpr std::size_t ConstructorArity() {
    if constexpr (ConstructibleWith<T>(std::make_index_sequence<N>{})) {
        return N;
    } else {
        static_assert(N < 16, "no constructor whose arguments are all std::shared_ptr<Service>");
        return ConstructorArity<T, N + 1>();
    }
}

template <class T, std::size_t... I>
std::shared_ptr<T> ConstructAuto(ServiceProvider& provider, std::index_sequence<I...>) {
    return std::make_shared<T>(((void)I, AutoResolve{&provider})...);
}

}  // namespace detail

class ServiceCollection {
public:
    // Registers a factory; a later registration of the same service replaces the earlier one.
    template <class TService, class F>
        requires std::is_invocable_v<F&, ServiceProvider&>
    ServiceCollection& Add(ServiceLifetime lifetime, F factory) {
        detail::ServiceDescriptor descriptor;
        descriptor.Lifetime = lifetime;
        descriptor.TypeName = DemangledTypeName(typeid(TService));
        descriptor.Factory = [factory = std::move(factory)](ServiceProvider& provider) mutable -> std::shared_ptr<void> {
            std::shared_ptr<TService> service = factory(provider);
            return service;
        };
        m_descriptors[std::type_index(typeid(TService))] = std::move(descriptor);
        return *this;
    }

    // Registers an implementation type whose constructor dependencies the provider resolves.
    template <class TService, class TImplementation = TService>
    ServiceCollection& Add(ServiceLifetime lifetime) {
        static_assert(std::is_base_of_v<TService, TImplementation>);
        return Add<TService>(lifetime, [](ServiceProvider& provider) -> std::shared_ptr<TService> {
            constexpr auto arity = detail::ConstructorArity<TImplementation>();
            return detail::ConstructAuto<TImplementation>(provider, std::make_index_sequence<arity>{});
        });
    }

    template <class TService, class F>
        requires std::is_invocable_v<F&, ServiceProvider&>
    ServiceCollection& AddSingleton(F factory) {
        return Add<TService>(ServiceLifetime::Singleton, std::move(factory));
    }
    template <class TService, class TImplementation = TService>
    ServiceCollection& AddSingleton() {
        return Add<TService, TImplementation>(ServiceLifetime::Singleton);
    }
    // Registers an existing instance; the provider hands it out but does not own its disposal order.
    template <class TService>
    ServiceCollection& AddSingleton(std::shared_ptr<TService> instance) {
        if (!instance) throw ArgumentNullException("instance");
        detail::ServiceDescriptor descriptor;
        descriptor.Lifetime = ServiceLifetime::Singleton;
        descriptor.TypeName = DemangledTypeName(typeid(TService));
        descriptor.Instance = std::move(instance);
        m_descriptors[std::type_index(typeid(TService))] = std::move(descriptor);
        return *this;
    }
    template <class TService, class F>
        requires std::is_invocable_v<F&, ServiceProvider&>
    ServiceCollection& AddTransient(F factory) {
        return Add<TService>(ServiceLifetime::Transient, std::move(factory));
    }
    template <class TService, class TImplementation = TService>
    ServiceCollection& AddTransient() {
        return Add<TService, TImplementation>(ServiceLifetime::Transient);
    }

    template <class TService>
    bool Contains() const {
        return m_descriptors.count(std::type_index(typeid(TService))) != 0;
    }

    std::shared_ptr<ServiceProvider> BuildServiceProvider() const;

private:
    std::map<std::type_index, detail::ServiceDescriptor> m_descriptors;
};

class ServiceProvider {
public:
    explicit ServiceProvider(std::map<std::type_index, detail::ServiceDescriptor> descriptors);
    // Releases the singletons it created, the last created first.
    ~ServiceProvider();
    ServiceProvider(const ServiceProvider&) = delete;
    ServiceProvider& operator=(const ServiceProvider&) = delete;

    // None when the service is not registered.
    template <class TService>
    std::shared_ptr<TService> GetService() {
        return std::static_pointer_cast<TService>(Resolve(std::type_index(typeid(TService)), false));
    }

    // Throws InvalidOperationException naming the type when the service is not registered.
    template <class TService>
    std::shared_ptr<TService> GetRequiredService() {
        auto service = Resolve(std::type_index(typeid(TService)), true);
        return std::static_pointer_cast<TService>(service);
    }

private:
    std::shared_ptr<void> Resolve(std::type_index type, bool required);

    std::map<std::type_index, detail::ServiceDescriptor> m_descriptors;
    std::recursive_mutex m_mutex;  // serialises singleton creation, which may resolve further services
    std::map<std::type_index, std::shared_ptr<void>> m_singletons;
    std::vector<std::shared_ptr<void>> m_creationOrder;
    std::vector<std::type_index> m_resolving;
    bool m_disposing = false;
};

template <class T>
detail::AutoResolve::operator std::shared_ptr<T>() const {
    return provider->GetRequiredService<T>();
}

}  // namespace Tavro::Core
