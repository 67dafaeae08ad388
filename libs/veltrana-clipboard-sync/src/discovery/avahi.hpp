#pragma once
// Registration and browsing through the desktop's Avahi daemon, where one
// runs: the daemon then owns port 5353 and the interfaces, and we only hand
// it our record set and read its results.

#include <chrono>
#include <memory>
#include <optional>

#include "mdns.hpp"

namespace veltrana::clipboard_sync::discovery {

class AvahiBrowser {
public:
    // Registers `ours` and browses our type; none when no daemon answers
    // (the built-in responder serves then). Other failures are errors.
    static Result<std::unique_ptr<AvahiBrowser>> open(const mdns::Announcement& ours);
    ~AvahiBrowser();
    AvahiBrowser(const AvahiBrowser&) = delete;
    AvahiBrowser& operator=(const AvahiBrowser&) = delete;

    // The next resolved or removed service, waiting at most `wait`.
    std::optional<mdns::Announcement> next(std::chrono::milliseconds wait);

    struct State;

private:
    explicit AvahiBrowser(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace veltrana::clipboard_sync::discovery
