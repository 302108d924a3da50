#pragma once

// The namespaces of the Cast channel that this sender speaks.

namespace Tavro::Cast::Wire {

inline constexpr const char* NamespaceConnection = "urn:x-cast:com.google.cast.tp.connection";
inline constexpr const char* NamespaceHeartbeat = "urn:x-cast:com.google.cast.tp.heartbeat";
inline constexpr const char* NamespaceReceiver = "urn:x-cast:com.google.cast.receiver";
inline constexpr const char* NamespaceMedia = "urn:x-cast:com.google.cast.media";

}  // namespace Tavro::Cast::Wire
