#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// One playable file found by a stream source. Every source supplies its own item class and later
// receives those same objects back (for link resolution); items travel as
// std::shared_ptr<const IStreamItem>. Optional capabilities are separate interfaces that callers
// find with a dynamic_cast (IPasswordProtectedItem).
class IStreamItem {
public:
    virtual ~IStreamItem() = default;

    // Identity of the file within its source, compared ordinally; the library keys its history by it.
    virtual std::string Key() const = 0;
    // Display name (cards, notifications, log lines).
    virtual std::string Name() const = 0;
    // Size of the file in bytes (0 when unknown).
    virtual std::int64_t SizeBytes() const = 0;
    // Address the player is started with; may need resolving through the source first.
    virtual std::optional<std::string> Link() const = 0;
};

}  // namespace Tavro::Core
