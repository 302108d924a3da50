#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/lists/Callables.h"

namespace Tavro::Core {

// One group of near-duplicates: its first element in input order and the later elements that
// joined it, in input order (empty when the element had no near-duplicates).
template <class T>
struct NearDuplicateGroup {
    T Representative;
    std::vector<T> Duplicates;

    bool operator==(const NearDuplicateGroup&) const = default;
};

// Finds near-duplicates in a list: two elements are near-duplicates when their normalised key
// texts are equal (ordinal) and their non-negative measures (sizes in bytes) are near under a
// tolerance (IsNear). The first element of every set of near-duplicates leads it. Nothing but
// the list handed to RemoveNearDuplicates changes.
class NearDuplicateGrouping {
public:
    // The comparison form of a key (a file name): a known file extension is dropped, letter case
    // and diacritics are folded and every run of punctuation and spaces becomes one space. Digits
    // stay, so resolution tags and part numbers ("CD1", "CD2") keep names apart.
    static std::string NormalizeKey(std::string_view text);

    // Whether a measure is near an earlier one: negative measures count as 0, and the difference
    // may be at most `tolerance` times the larger measure (0 means equal measures only).
    static bool IsNear(std::int64_t measure, std::int64_t earlierMeasure, double tolerance);

    // Removes the later near-duplicates from the list, keeping the order of the survivors; yields
    // how many were removed. A list of fewer than two elements is left alone. Argument errors, in
    // this order: a missing list, key selector or measure selector; a negative tolerance.
    template <class T, class Allocator, class KeySelector, class MeasureSelector>
    static std::int32_t RemoveNearDuplicates(std::vector<T, Allocator>& list, KeySelector keySelector,
                                             MeasureSelector measureSelector, double tolerance);
    template <class T, class Allocator, class KeySelector, class MeasureSelector>
    static std::int32_t RemoveNearDuplicates(std::vector<T, Allocator>* list, KeySelector keySelector,
                                             MeasureSelector measureSelector, double tolerance) {
        if (list == nullptr) throw ArgumentNullException("list");
        return RemoveNearDuplicates(*list, std::move(keySelector), std::move(measureSelector), tolerance);
    }

    // Groups the list into near-duplicate groups, in the order of each group's first element. An
    // element is compared only with the first element of each group under its key, and joins the
    // first group that is near. Argument errors as for RemoveNearDuplicates.
    template <std::ranges::random_access_range List, class KeySelector, class MeasureSelector>
    static std::vector<NearDuplicateGroup<std::ranges::range_value_t<List>>> GroupNearDuplicates(
        const List& list, KeySelector keySelector, MeasureSelector measureSelector, double tolerance);
    template <class T, class Allocator, class KeySelector, class MeasureSelector>
    static std::vector<NearDuplicateGroup<T>> GroupNearDuplicates(const std::vector<T, Allocator>* list,
                                                                  KeySelector keySelector,
                                                                  MeasureSelector measureSelector, double tolerance) {
        if (list == nullptr) throw ArgumentNullException("list");
        return GroupNearDuplicates(*list, std::move(keySelector), std::move(measureSelector), tolerance);
    }

private:
    struct Entry {
        std::string Key;
        std::int64_t Measure;
    };

    template <class KeySelector, class MeasureSelector>
    static void CheckArguments(const KeySelector& keySelector, const MeasureSelector& measureSelector,
                               double tolerance) {
        if (Callables::IsMissing(keySelector)) throw ArgumentNullException("keySelector");
        if (Callables::IsMissing(measureSelector)) throw ArgumentNullException("measureSelector");
        if (!(tolerance >= 0)) throw ArgumentOutOfRangeException("tolerance", "The tolerance must not be negative.");
    }

    template <class List, class KeySelector, class MeasureSelector>
    static std::vector<Entry> Prepare(const List& list, KeySelector& keySelector, MeasureSelector& measureSelector) {
        std::vector<Entry> entries;
        const auto count = static_cast<std::size_t>(std::ranges::size(list));
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& element = list[i];
            const std::int64_t measure = static_cast<std::int64_t>(std::invoke(measureSelector, element));
            entries.push_back(Entry{NormalizeKey(std::invoke(keySelector, element)), measure < 0 ? 0 : measure});
        }
        return entries;
    }
};

template <class T, class Allocator, class KeySelector, class MeasureSelector>
std::int32_t NearDuplicateGrouping::RemoveNearDuplicates(std::vector<T, Allocator>& list, KeySelector keySelector,
                                                         MeasureSelector measureSelector, double tolerance) {
    CheckArguments(keySelector, measureSelector, tolerance);
    if (list.size() < 2) return 0;

    const std::vector<Entry> entries = Prepare(list, keySelector, measureSelector);
    std::unordered_map<std::string_view, std::vector<std::int64_t>> kept;
    kept.reserve(entries.size());
    std::vector<bool> remove(entries.size(), false);
    std::size_t removed = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& measures = kept[entries[i].Key];
        bool near = false;
        for (const std::int64_t earlier : measures) {
            if (IsNear(entries[i].Measure, earlier, tolerance)) {
                near = true;
                break;
            }
        }
        if (near) {
            remove[i] = true;
            ++removed;
        } else {
            measures.push_back(entries[i].Measure);
        }
    }
    if (removed == 0) return 0;

    // One stable compaction: the same survivors, in the same order, as removing the marked
    // positions from the highest down.
    std::size_t write = 0;
    for (std::size_t read = 0; read < list.size(); ++read) {
        if (remove[read]) continue;
        if (write != read) list[write] = std::move(list[read]);
        ++write;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(write), list.end());
    return static_cast<std::int32_t>(removed);
}

template <std::ranges::random_access_range List, class KeySelector, class MeasureSelector>
std::vector<NearDuplicateGroup<std::ranges::range_value_t<List>>> NearDuplicateGrouping::GroupNearDuplicates(
    const List& list, KeySelector keySelector, MeasureSelector measureSelector, double tolerance) {
    using T = std::ranges::range_value_t<List>;
    CheckArguments(keySelector, measureSelector, tolerance);
    std::vector<NearDuplicateGroup<T>> groups;
    const auto count = static_cast<std::size_t>(std::ranges::size(list));
    if (count == 0) return groups;

    struct Candidate {
        std::int64_t Measure;
        std::size_t Group;
    };

    const std::vector<Entry> entries = Prepare(list, keySelector, measureSelector);
    std::unordered_map<std::string_view, std::vector<Candidate>> candidates;
    candidates.reserve(count);
    std::vector<std::size_t> leaders;
    std::vector<std::vector<std::size_t>> duplicates;
    for (std::size_t i = 0; i < count; ++i) {
        auto& underKey = candidates[entries[i].Key];
        const Candidate* match = nullptr;
        for (const auto& candidate : underKey) {
            if (IsNear(entries[i].Measure, candidate.Measure, tolerance)) {
                match = &candidate;
                break;
            }
        }
        if (match != nullptr) {
            duplicates[match->Group].push_back(i);
        } else {
            underKey.push_back(Candidate{entries[i].Measure, leaders.size()});
            leaders.push_back(i);
            duplicates.emplace_back();
        }
    }

    groups.reserve(leaders.size());
    for (std::size_t g = 0; g < leaders.size(); ++g) {
        NearDuplicateGroup<T> group{list[leaders[g]], {}};
        group.Duplicates.reserve(duplicates[g].size());
        for (const std::size_t i : duplicates[g]) group.Duplicates.push_back(list[i]);
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace Tavro::Core
