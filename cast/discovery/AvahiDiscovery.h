#pragma once

// Finds Cast devices on the local network: avahi-client browses _googlecast._tcp on its own
// threaded poll and resolves each service to a numeric address, port and TXT "fn" and "id".
// Without the avahi daemon there are no devices and one information line.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cast/CastFramework.h"

namespace Tavro::Cast::Discovery {

class AvahiDiscovery {
public:
    using Changed = std::function<void(std::vector<CastDevice>)>;

    // changed is called on the avahi thread with the whole list each time it changes.
    AvahiDiscovery(Core::Logger log, Changed changed);
    ~AvahiDiscovery();
    AvahiDiscovery(const AvahiDiscovery&) = delete;
    AvahiDiscovery& operator=(const AvahiDiscovery&) = delete;

    void Start();
    // Stops browsing and joins the avahi thread; idempotent.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Tavro::Cast::Discovery
