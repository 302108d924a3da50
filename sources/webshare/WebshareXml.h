#pragma once

#include <string_view>

#include "sources/webshare/WebshareResponses.h"

namespace Tavro::Sources::Webshare {

// Reads a whole answer document into the response type T (one of WebshareResponses.h).
// Reader settings, the same for every answer: UTF-8, the predefined XML escapes decoded, no
// document type declaration allowed (so no entity is ever defined or expanded), the root element
// must be <response>. Any other document raises HttpRequestException naming T; the status is not
// checked here.
template <class T>
T ParseWebshareAnswer(std::string_view xml);

}  // namespace Tavro::Sources::Webshare
