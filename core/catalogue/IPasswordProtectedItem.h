#pragma once

namespace Tavro::Core {

// Capability of a stream item whose link can only be resolved with a password
// (IStreamSource::ResolveProtectedLinkAsync). Items without it count as not protected.
class IPasswordProtectedItem {
public:
    virtual ~IPasswordProtectedItem() = default;
    virtual bool IsPasswordProtected() const = 0;
};

}  // namespace Tavro::Core
