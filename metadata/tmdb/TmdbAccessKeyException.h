#pragma once

#include <optional>
#include <string>

#include "core/Errors.h"

namespace Tavro::Metadata::Tmdb {

// The TMDb access key is missing (no status) or the service refused it (status 401). An HTTP
// request error, so callers that handle those handle this too; the set-up screens can tell it
// apart by type and ask the viewer to check the key. The message never contains the key.
class TmdbAccessKeyException : public Core::HttpRequestException {
public:
    explicit TmdbAccessKeyException(const std::string& message, std::optional<int> statusCode = 401)
        : Core::HttpRequestException(message, statusCode) {}
};

}  // namespace Tavro::Metadata::Tmdb
