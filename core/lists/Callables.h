#pragma once

#include <functional>
#include <type_traits>

namespace Tavro::Core::Callables {

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// True when a selector argument is absent: an empty std::function or a null function or member
// pointer. Other callables (lambdas) are always present.
template <class F>
bool IsMissing(const F& callable) {
    using C = std::remove_cvref_t<F>;
    if constexpr (std::is_pointer_v<C> || std::is_member_pointer_v<C> || IsStdFunction<C>::value) {
        return callable == nullptr;
    } else {
        return false;
    }
}

}  // namespace Tavro::Core::Callables
