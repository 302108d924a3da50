#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/catalogue/CatalogTitleVariant.h"

namespace Tavro::Core {

struct PlaybackEntry;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// True when the selector is an absent callable (empty std::function, null function or member pointer).
template <class Selector>
bool IsAbsentSelector(const Selector& selector) {
    using S = std::remove_cvref_t<Selector>;
    if constexpr (std::is_pointer_v<S> || std::is_member_pointer_v<S> || IsStdFunction<S>::value) {
        return selector == nullptr;
    } else {
        return false;
    }
}

}  // namespace detail

// One film or series as the catalogue shows it: the candidate records (variants) that different
// sources or languages supplied, most preferred first. Every value of the title is a projection
// over its variants: the first variant that has the value supplies it. Text members count as
// absent when empty, list members when empty.
class CatalogTitle {
public:
    CatalogTitle() = default;
    explicit CatalogTitle(std::vector<CatalogTitleVariant> variants) : m_variants(std::move(variants)) {}

    const std::vector<CatalogTitleVariant>& Variants() const { return m_variants; }

    // Projection of one value: applies `selector` to the variants in order and yields the first
    // result that is present (an engaged std::optional or a non-null pointer), or none when the
    // variants are exhausted. The selector is not called for variants after the hit. `selector`
    // may be any callable or a member pointer (e.g. &CatalogTitleVariant::Year).
    template <std::ranges::input_range Variants, class Selector>
    static auto FirstValue(Variants&& variants, Selector selector) {
        using Result = std::invoke_result_t<Selector&, std::ranges::range_reference_t<Variants>>;
        using R = std::remove_cvref_t<Result>;
        if (detail::IsAbsentSelector(selector)) throw ArgumentNullException("selector");
        if constexpr (detail::IsOptional<R>::value) {
            using Value = typename R::value_type;
            for (auto&& variant : variants) {
                Result selected = std::invoke(selector, variant);
                if (selected.has_value()) return std::optional<Value>(*std::forward<Result>(selected));
            }
            return std::optional<Value>();
        } else if constexpr (std::is_pointer_v<R>) {
            using Value = std::remove_cv_t<std::remove_pointer_t<R>>;
            for (auto&& variant : variants) {
                R selected = std::invoke(selector, variant);
                if (selected != nullptr) return std::optional<Value>(*selected);
            }
            return std::optional<Value>();
        } else {
            static_assert(detail::IsOptional<R>::value,
                          "FirstValue's selector must yield a std::optional or a pointer");
        }
    }

    // Projection of a list: the same walk, but a selected list is a hit only when it is present and
    // holds at least one element; empty lists are skipped. Yields the first such list, or none. The
    // selector may yield the list itself, a std::optional of it or a pointer to it.
    template <std::ranges::input_range Variants, class Selector>
    static auto FirstNonEmpty(Variants&& variants, Selector selector) {
        using Result = std::invoke_result_t<Selector&, std::ranges::range_reference_t<Variants>>;
        using R = std::remove_cvref_t<Result>;
        if (detail::IsAbsentSelector(selector)) throw ArgumentNullException("selector");
        if constexpr (detail::IsOptional<R>::value) {
            using List = typename R::value_type;
            for (auto&& variant : variants) {
                Result selected = std::invoke(selector, variant);
                if (selected.has_value() && !std::empty(*selected)) return std::optional<List>(*selected);
            }
            return std::optional<List>();
        } else if constexpr (std::is_pointer_v<R>) {
            using List = std::remove_cv_t<std::remove_pointer_t<R>>;
            for (auto&& variant : variants) {
                R selected = std::invoke(selector, variant);
                if (selected != nullptr && !std::empty(*selected)) return std::optional<List>(*selected);
            }
            return std::optional<List>();
        } else {
            for (auto&& variant : variants) {
                Result selected = std::invoke(selector, variant);
                if (!std::empty(selected)) return std::optional<R>(std::forward<Result>(selected));
            }
            return std::optional<R>();
        }
    }

    // Projections of the variant members (text: first non-empty, else "").
    std::string Id() const;
    std::string Name() const;
    std::optional<std::string> AlternativeName() const;
    std::string Description() const;
    std::optional<std::string> PosterUri() const;
    std::optional<std::string> BackdropUri() const;
    std::optional<std::int32_t> SeasonCount() const;
    std::optional<std::int32_t> Year() const;
    std::optional<std::int32_t> RuntimeMinutes() const;
    std::optional<TitleEpisode> Episode() const;
    std::optional<TitleGroup> Group() const;
    std::vector<TitleCredit> Credits() const;
    std::vector<std::string> Genres() const;
    std::vector<std::string> ListA() const;
    std::vector<std::string> ListB() const;
    std::optional<TitleRatings> Ratings() const;
    // The title's rating figures: the Ratings projection, else every figure none.
    static TitleRatings GetRatings(const CatalogTitle& title);
    // What playing the title starts with (search text, title id, name, episode); none without a
    // search text. Declared here, built in core/search/TitleQueries.h.
    static std::optional<PlaybackEntry> GetPlaybackEntry(const CatalogTitle& title);

    bool operator==(const CatalogTitle&) const = default;

private:
    std::vector<CatalogTitleVariant> m_variants;
};

}  // namespace Tavro::Core
