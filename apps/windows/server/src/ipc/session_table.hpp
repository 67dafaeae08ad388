#pragma once
// The sessions one connection has opened: the client's own numbers mapped to
// the process-wide ids the engine knows them by.

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <variant>
#include <vector>

#include "veltrana-platform/pipe/client_message.hpp"

namespace veltrana::server::ipc {

// Ids 1, 2, 3 ... in order of admission across all connections; never reused.
class SessionIds {
public:
    std::uint64_t next() { return next_.fetch_add(1); }

private:
    std::atomic<std::uint64_t> next_{1};
};
// The process's one counter.
SessionIds& process_session_ids();

class SessionTable {
public:
    struct Forward {
        platform::pipe::protocol::ClientMessage message;  // session: the engine's id
        std::uint64_t client_session;                     // the client's own number
    };
    struct Skip {};
    struct Refuse {};
    using Admission = std::variant<Forward, Skip, Refuse>;

    explicit SessionTable(SessionIds& ids) : ids_(ids) {}

    Admission admit(platform::pipe::protocol::ClientMessage message);
    // The engine's ids still open, for closing at the worker; empties the table.
    std::vector<std::uint64_t> drain();
    bool empty() const { return sessions_.empty(); }

private:
    SessionIds& ids_;
    std::unordered_map<std::uint64_t, std::uint64_t> sessions_;
};

}  // namespace veltrana::server::ipc
