/*
 * Swaps the client's session number in each message for the engine's id, adding the mapping on
 * open and dropping it on close or drain.
 */
#include "ipc/session_table.hpp"

namespace veltrana::server::ipc {

using platform::pipe::protocol::ClientMessage;
using Kind = platform::pipe::ClientMessageKind;

SessionIds& process_session_ids() {
    static SessionIds ids;
    return ids;
}

SessionTable::Admission SessionTable::admit(ClientMessage message) {
    const std::uint64_t number = message.session();
    switch (message.kind()) {
        case Kind::OpenSession: {
            // Refused before an id is drawn, so the open session keeps its mapping. Once closed,
            // number 7 can be opened again and gets a fresh id.
            if (sessions_.contains(number)) return Refuse{};
            const std::uint64_t id = ids_.next();
            sessions_.emplace(number, id);
            message.set_session(id);
            return Forward{std::move(message), number};
        }
        case Kind::CloseSession: {
            auto it = sessions_.find(number);
            // A repeated close gives Skip, where other kinds with an unknown number give Refuse.
            if (it == sessions_.end()) return Skip{};
            message.set_session(it->second);
            // Erase only after the id is copied out, since it invalidates the iterator.
            sessions_.erase(it);
            return Forward{std::move(message), number};
        }
        case Kind::ImeSwitched: {
            auto it = sessions_.find(number);
            // Ids start at 1, so 0 cannot be mistaken for an open session.
            message.set_session(it == sessions_.end() ? 0 : it->second);
            return Forward{std::move(message), number};
        }
        default: {
            auto it = sessions_.find(number);
            if (it == sessions_.end()) return Refuse{};
            message.set_session(it->second);
            return Forward{std::move(message), number};
        }
    }
}

std::vector<std::uint64_t> SessionTable::drain() {
    std::vector<std::uint64_t> ids;
    ids.reserve(sessions_.size());
    for (const auto& [number, id] : sessions_) ids.push_back(id);
    sessions_.clear();
    return ids;
}

}  // namespace veltrana::server::ipc
