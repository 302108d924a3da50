/*
 * Browses the local network for Cast services through avahi and hands the whole current device
 * list to a callback after changes. Start builds a poll, a client and a browser, then starts the
 * poll's thread; from there the browse callback opens a resolver for a found service, the resolve
 * callback stores the answer, and Publish reduces the stored entries to one device per instance.
 * Stop ends that thread before it frees anything. When a step of the setup fails, discovery is
 * simply off, with a log line and no exception.
 */
#include "cast/discovery/AvahiDiscovery.h"

#include <net/if.h>

#include <atomic>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace Tavro::Cast::Discovery {

namespace {

constexpr const char* ServiceType = "_googlecast._tcp";

// Gives an empty string for a missing key, an entry that cannot be split or a key without a value.
// The value is copied by its size, because TXT data is raw bytes that may contain a zero, and
// avahi's two buffers are freed after the copy.
std::string TxtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* entry = avahi_string_list_find(txt, key);
    if (!entry) return {};
    char* name = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (avahi_string_list_get_pair(entry, &name, &value, &size) != 0) return {};
    std::string text = value ? std::string(value, size) : std::string();
    avahi_free(name);
    avahi_free(value);
    return text;
}

}  // namespace

struct AvahiDiscovery::Impl {
    Core::Logger Log;
    Changed OnChanged;
    AvahiThreadedPoll* Poll = nullptr;
    AvahiClient* Client = nullptr;
    AvahiServiceBrowser* Browser = nullptr;
    // True only between a successful thread start and Stop, which uses it to decide whether there
    // is a thread to stop.
    bool Running = false;
    // Set once browsing runs: a client failure before that is reported by Start itself.
    std::atomic<bool> Announce{false};

    // Resolved services by instance name, then by (interface, protocol). Touched on the avahi
    // thread only (its callbacks run with the poll's lock held).
    std::map<std::string, std::map<std::pair<int, int>, CastDevice>> Services;

    // Sends a full snapshot, not a difference, ordered by instance name; an empty list means no
    // devices are left. The callback runs on the avahi thread and must not call Stop, which would
    // wait for that same thread.
    void Publish() {
        std::vector<CastDevice> devices;
        for (const auto& [name, entries] : Services) {
            if (entries.empty()) continue;
            // One device per instance: an IPv4 address where there is one.
            const CastDevice* chosen = &entries.begin()->second;
            // Keys sort by interface first, so the first entry may be an IPv6 one. With the keys
            // (2, IPv6) and (3, IPv4), begin() gives the first and this loop picks the second;
            // without an IPv4 key the first entry stays chosen.
            for (const auto& [key, device] : entries)
                if (key.second == AVAHI_PROTO_INET) {
                    chosen = &device;
                    break;
                }
            devices.push_back(*chosen);
        }
        if (OnChanged) OnChanged(std::move(devices));
    }

    // avahi can call this from inside avahi_client_new, before Client is assigned, so the error is
    // read from the parameter. A failure while browsing empties the list, since a failed client
    // reports no further removals.
    static void ClientCallback(AvahiClient* client, AvahiClientState state, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (state == AVAHI_CLIENT_FAILURE && self->Announce.load()) {
            self->Log.Information("Cast device discovery stopped: {Reason}", avahi_strerror(avahi_client_errno(client)));
            self->Services.clear();
            self->Publish();
        }
    }

    static void ResolveCallback(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                                AvahiResolverEvent event, const char* name, const char*, const char*,
                                const char*, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                                AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (event == AVAHI_RESOLVER_FOUND && name && address) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            std::string numeric = text;
            // A link-local IPv6 address is usable only with its interface.
            if (address->proto == AVAHI_PROTO_INET6 && numeric.rfind("fe80:", 0) == 0) {
                char ifname[IF_NAMESIZE] = {};
                // For example, fe80::1 found on eth0 becomes fe80::1%eth0. If the index has no
                // name any more, the address stays without its interface.
                if (if_indextoname(static_cast<unsigned>(interface), ifname)) numeric += std::string("%") + ifname;
            }
            CastDevice device;
            device.DeviceId = name;
            device.FriendlyName = TxtValue(txt, "fn");
            device.ReceiverId = TxtValue(txt, "id");
            device.Address = numeric;
            device.Port = port;
            auto& entry = self->Services[name][{interface, protocol}];
            // A new key starts as a default CastDevice, which differs from the resolved one, so a
            // first find is published. A repeated, identical answer is not.
            if (!(entry == device)) {
                entry = device;
                self->Publish();
            }
        }
        // Freed after every event, failures included, so each resolver delivers one answer and
        // does not follow later changes.
        avahi_service_resolver_free(resolver);
    }

    static void BrowseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                               AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                               AvahiLookupResultFlags, void* data) {
        auto* self = static_cast<Impl*>(data);
        switch (event) {
            case AVAHI_BROWSER_NEW:
                // The resolver's pointer is not kept: ResolveCallback frees it after its answer,
                // and freeing the client takes care of those still waiting.
                if (!avahi_service_resolver_new(self->Client, interface, protocol, name, type, domain,
                                                AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                                ResolveCallback, self))
                    self->Log.Debug("A Cast service could not be resolved: {Reason}",
                                    avahi_strerror(avahi_client_errno(self->Client)));
                break;
            case AVAHI_BROWSER_REMOVE: {
                auto found = self->Services.find(name ? name : "");
                if (found == self->Services.end()) break;
                // Only this interface and protocol is gone. A device seen on interfaces 2 and 3
                // stays listed through 3 when 2 reports the removal.
                found->second.erase({interface, protocol});
                if (found->second.empty()) self->Services.erase(found);
                self->Publish();
                break;
            }
            case AVAHI_BROWSER_FAILURE:
                self->Log.Warning("Cast device discovery failed: {Reason}",
                                  avahi_strerror(avahi_client_errno(self->Client)));
                break;
            default:
                break;
        }
    }
};

AvahiDiscovery::AvahiDiscovery(Core::Logger log, Changed changed) : m_impl(std::make_unique<Impl>()) {
    m_impl->Log = std::move(log);
    m_impl->OnChanged = std::move(changed);
}

AvahiDiscovery::~AvahiDiscovery() {
    Stop();
}

void AvahiDiscovery::Start() {
    // Poll doubles as the started flag. The failure paths below set it back to null, so Start can
    // be tried again after one.
    if (m_impl->Poll) return;
    m_impl->Poll = avahi_threaded_poll_new();
    if (!m_impl->Poll) {
        m_impl->Log.Information("Cast device discovery is off: no avahi poll");
        return;
    }
    int error = 0;
    // Without the no-fail flag, creation fails at once when no daemon is running, instead of
    // waiting for one to appear.
    m_impl->Client = avahi_client_new(avahi_threaded_poll_get(m_impl->Poll), static_cast<AvahiClientFlags>(0),
                                      &Impl::ClientCallback, m_impl.get(), &error);
    if (!m_impl->Client) {
        // The normal case without the avahi daemon: no devices, no error.
        m_impl->Log.Information("Cast device discovery is off: {Reason}", avahi_strerror(error));
        avahi_threaded_poll_free(m_impl->Poll);
        m_impl->Poll = nullptr;
        return;
    }
    m_impl->Browser = avahi_service_browser_new(m_impl->Client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, ServiceType,
                                                nullptr, static_cast<AvahiLookupFlags>(0), &Impl::BrowseCallback,
                                                m_impl.get());
    if (!m_impl->Browser) {
        m_impl->Log.Information("Cast device discovery is off: {Reason}",
                                avahi_strerror(avahi_client_errno(m_impl->Client)));
        avahi_client_free(m_impl->Client);
        m_impl->Client = nullptr;
        avahi_threaded_poll_free(m_impl->Poll);
        m_impl->Poll = nullptr;
        return;
    }
    // Set before the thread starts, so that a failure in its first callbacks is already announced.
    m_impl->Announce.store(true);
    if (avahi_threaded_poll_start(m_impl->Poll) < 0) {
        m_impl->Announce.store(false);
        m_impl->Log.Information("Cast device discovery is off: its thread did not start");
        // The client goes before the poll, because its watches and timers are registered there;
        // the browser is freed along with the client.
        avahi_client_free(m_impl->Client);
        m_impl->Client = nullptr;
        m_impl->Browser = nullptr;
        avahi_threaded_poll_free(m_impl->Poll);
        m_impl->Poll = nullptr;
        return;
    }
    m_impl->Running = true;
    m_impl->Log.Debug("Browsing for Cast devices");
}

void AvahiDiscovery::Stop() {
    if (!m_impl || !m_impl->Poll) return;
    // Stopping waits for the avahi thread to end, so no callback can be using the client or
    // Services during the frees below. It must be called from another thread. A second call
    // returns early on the null Poll.
    if (m_impl->Running) avahi_threaded_poll_stop(m_impl->Poll);
    m_impl->Running = false;
    // Freeing the client frees its browser and resolvers.
    if (m_impl->Client) avahi_client_free(m_impl->Client);
    m_impl->Client = nullptr;
    m_impl->Browser = nullptr;
    avahi_threaded_poll_free(m_impl->Poll);
    m_impl->Poll = nullptr;
}

}  // namespace Tavro::Cast::Discovery
