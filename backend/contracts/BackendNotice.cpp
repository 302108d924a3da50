/*
 * Reads the notice list strictly: items are converted in order, duplicates included, and the first
 * bad one throws, so the caller gets the whole list or nothing.
 */
#include "backend/contracts/BackendNotice.h"

#include <limits>

#include "backend/contracts/detail/Json.h"

namespace Tavro::BackendServices::Contracts {

std::vector<BackendNotice> BackendNotice::ParseList(std::string_view json) {
    static constexpr std::string_view Record = "BackendNotice";
    const nlohmann::json body = detail::ParseBody(json, Record);
    std::vector<BackendNotice> notices;
    // Null is tested before the array check, which would otherwise refuse it.
    if (body.is_null()) return notices;
    if (!body.is_array()) throw JsonFormatException("The notice list is not a JSON array.");
    for (const auto& item : body) {
        detail::RequireObject(item, Record);
        BackendNotice notice;
        // The id is read in a wider integer type and checked before the cast, so a value such as
        // 2147483648 is refused instead of wrapping to a negative id.
        const auto id = detail::OptionalInteger(item, "id", Record).value_or(0);
        if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
            throw JsonFormatException("BackendNotice.id is outside 32 bits.");
        }
        notice.Id = static_cast<std::int32_t>(id);
        notice.Revision = detail::OptionalText(item, "revision", Record).value_or("");
        notice.Title = detail::OptionalText(item, "title", Record).value_or("");
        notice.Message = detail::OptionalText(item, "message", Record).value_or("");
        notices.push_back(std::move(notice));
    }
    return notices;
}

}  // namespace Tavro::BackendServices::Contracts
