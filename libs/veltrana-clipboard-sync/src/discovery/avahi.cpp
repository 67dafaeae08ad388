/*
 * Publishes our service through the Avahi daemon and turns what it finds into the same
 * announcements the mDNS parser yields. Avahi's poll thread runs the callbacks: a new service
 * starts a resolver, whose result is pushed to a bounded queue, and a removed service is pushed
 * with a TTL of 0. The caller's thread takes them out through next(), with the queue guarded by
 * the mutex in State. Callbacks hold a raw pointer to State, so the poll thread must stop before
 * State goes away.
 */
#include "avahi.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace veltrana::clipboard_sync::discovery {

namespace {

constexpr std::string_view avahi_type = "_vtclip._tcp";
// Results the browser keeps while the browse thread is busy.
constexpr std::size_t max_queued = 256;

Error avahi_error(int code) { return Error::storage(std::string("mdns: ") + avahi_strerror(code)); }

}  // namespace

struct AvahiBrowser::State {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<mdns::Announcement> queue;

    void push(mdns::Announcement a) {
        std::lock_guard lock(mutex);
        // When the reader falls behind, the oldest entry is dropped, so the queue stays at 256 or
        // fewer and the poll thread never waits for space.
        if (queue.size() >= max_queued) queue.pop_front();
        queue.push_back(std::move(a));
        ready.notify_one();
    }
};

namespace {

// Avahi hands out the bare instance name, so "abc" becomes "abc._vtclip._tcp.local". Found and
// removed services both go through here, which lets a removal be matched to its earlier result.
std::string full_name(const char* name) { return std::string(name) + "." + std::string(avahi_type) + ".local"; }

void on_resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
                 const char*, const char*, const char* host, const AvahiAddress* address, uint16_t port,
                 AvahiStringList* txt, AvahiLookupResultFlags, void* user) {
    auto* state = static_cast<AvahiBrowser::State*>(user);
    if (event == AVAHI_RESOLVER_FOUND && name && address) {
        mdns::Announcement a;
        a.instance = full_name(name);
        a.host = host ? host : "";
        a.port = port;
        SocketAddress s;
        // An IPv4 address fills only the first 4 bytes of `ip`, and `v6` tells readers how many
        // count.
        if (address->proto == AVAHI_PROTO_INET) {
            std::memcpy(s.ip.data(), &address->data.ipv4.address, 4);
        } else {
            s.v6 = true;
            std::memcpy(s.ip.data(), address->data.ipv6.address, 16);
        }
        a.addresses.push_back(s);
        for (AvahiStringList* i = txt; i; i = avahi_string_list_get_next(i)) {
            char* key = nullptr;
            char* value = nullptr;
            if (avahi_string_list_get_pair(i, &key, &value, nullptr) == 0) {
                // An entry without "=" has no value and is kept with an empty one.
                a.txt.emplace_back(key ? key : "", value ? value : "");
                avahi_free(key);
                avahi_free(value);
            }
        }
        state->push(std::move(a));
    }
    // Each resolver serves one result, found or failed, and is released here; otherwise it would
    // live on until the client is freed.
    avahi_service_resolver_free(r);
}

void on_browse(AvahiServiceBrowser*, AvahiIfIndex iface, AvahiProtocol protocol, AvahiBrowserEvent event,
               const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* user) {
    auto* state = static_cast<AvahiBrowser::State*>(user);
    // Events that concern the browse as a whole, such as the end of the first batch, carry no
    // service name.
    if (!name) return;
    if (event == AVAHI_BROWSER_NEW) {
        avahi_service_resolver_new(state->client, iface, protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                   static_cast<AvahiLookupFlags>(0), on_resolved, state);
    } else if (event == AVAHI_BROWSER_REMOVE) {
        mdns::Announcement gone;
        gone.instance = full_name(name);
        // Removal needs no resolver: the name and a TTL of 0 are all it carries.
        gone.ttl = 0;
        state->push(std::move(gone));
    }
}

void on_client(AvahiClient*, AvahiClientState, void*) {}
void on_group(AvahiEntryGroup*, AvahiEntryGroupState, void*) {}

}  // namespace

AvahiBrowser::AvahiBrowser(std::unique_ptr<State> state) : state_(std::move(state)) {}

AvahiBrowser::~AvahiBrowser() {
    if (!state_) return;
    // Stopping first ensures that no callback runs while the client and State are torn down. The
    // poll goes last because the client's watches are registered with it.
    if (state_->poll) avahi_threaded_poll_stop(state_->poll);
    // Freeing the client frees its groups, browsers and resolvers.
    if (state_->client) avahi_client_free(state_->client);
    if (state_->poll) avahi_threaded_poll_free(state_->poll);
}

Result<std::unique_ptr<AvahiBrowser>> AvahiBrowser::open(const mdns::Announcement& ours) {
    auto state = std::make_unique<State>();
    state->poll = avahi_threaded_poll_new();
    if (!state->poll) return base::err(avahi_error(AVAHI_ERR_NO_MEMORY));
    // From here on each early return destroys `browser`, whose destructor releases whatever has
    // been set up so far. State stays at the same heap address when its pointer moves, so the
    // callbacks may keep it.
    std::unique_ptr<AvahiBrowser> browser(new AvahiBrowser(std::move(state)));
    State& s = *browser->state_;
    int error = 0;
    s.client = avahi_client_new(avahi_threaded_poll_get(s.poll), static_cast<AvahiClientFlags>(0), on_client, nullptr,
                                &error);
    if (!s.client) {
        // No usable daemon is a success with an empty pointer, which callers must check before
        // use.
        if (error == AVAHI_ERR_NO_DAEMON || error == AVAHI_ERR_BAD_STATE) return std::unique_ptr<AvahiBrowser>();
        return base::err(avahi_error(error));
    }
    s.group = avahi_entry_group_new(s.client, on_group, nullptr);
    if (!s.group) return base::err(avahi_error(avahi_client_errno(s.client)));
    AvahiStringList* txt = nullptr;
    // Avahi's list grows at the front, so walking backwards leaves the entries in their original
    // order.
    for (auto it = ours.txt.rbegin(); it != ours.txt.rend(); ++it) {
        txt = avahi_string_list_add_pair(txt, it->first.c_str(), it->second.c_str());
    }
    // Avahi adds the type and domain itself, so only the part before the first dot is passed:
    // "abc" from "abc._vtclip._tcp.local".
    const std::string instance = ours.instance.substr(0, ours.instance.find('.'));
    // The null domain and host select the daemon's defaults, so the host and addresses in `ours`
    // are not used here.
    const int added = avahi_entry_group_add_service_strlst(s.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                           static_cast<AvahiPublishFlags>(0), instance.c_str(),
                                                           std::string(avahi_type).c_str(), nullptr, nullptr,
                                                           ours.port, txt);
    // Freed before the result is checked, so that both outcomes release it.
    avahi_string_list_free(txt);
    if (added < 0) return base::err(avahi_error(added));
    // The group's service is published only once it is committed.
    if (const int committed = avahi_entry_group_commit(s.group); committed < 0) return base::err(avahi_error(committed));
    s.browser = avahi_service_browser_new(s.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, std::string(avahi_type).c_str(),
                                          nullptr, static_cast<AvahiLookupFlags>(0), on_browse, &s);
    if (!s.browser) return base::err(avahi_error(avahi_client_errno(s.client)));
    // Started last, so the setup above runs without the poll thread beside it and needs no Avahi
    // lock.
    if (const int started = avahi_threaded_poll_start(s.poll); started < 0) return base::err(avahi_error(started));
    return browser;
}

std::optional<mdns::Announcement> AvahiBrowser::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(state_->mutex);
    // The predicate covers spurious wakeups and results queued before the call. The lock is
    // released while waiting, so callbacks can push.
    if (!state_->ready.wait_for(lock, wait, [&] { return !state_->queue.empty(); })) return std::nullopt;
    mdns::Announcement a = std::move(state_->queue.front());
    state_->queue.pop_front();
    return a;
}

}  // namespace veltrana::clipboard_sync::discovery
