#pragma once

#include <memory>
#include <optional>

#include "core/async/Task.h"
#include "core/catalogue/IStreamItem.h"
#include "core/player/ThumbnailSheet.h"

namespace Tavro::Core {

// Capability of a stream source (tested with a dynamic_cast on the source): the preview sheet of
// one of its items, identified by the item's Key. None when the source has no pictures for it.
// The player decodes the image off the main thread and shows it behind its controls.
class IStreamThumbnailProvider {
public:
    virtual ~IStreamThumbnailProvider() = default;
    virtual Task<std::optional<ThumbnailSheet>> GetThumbnailAsync(std::shared_ptr<const IStreamItem> item,
                                                                  CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
