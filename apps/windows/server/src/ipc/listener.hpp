#pragma once
// The seam between the pipe service and the system's pipe: a listener hands
// out connected clients one at a time, and a connection is a byte stream plus
// what the system knows about its peer. The Unix-domain socket implementation
// lives in unix_listener.hpp; nothing here names a system API.

#include <cstdint>
#include <memory>
#include <string>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"

namespace veltrana::server::ipc::pipe {

// One connected client; closing happens when the object goes.
class Connection {
public:
    virtual ~Connection() = default;
    virtual platform::pipe::ByteStream& stream() = 0;
    // What the user check asks the system about.
    virtual platform::pipe::identity::PipeHandle handle() const = 0;
    // The client's process id, 0 when the system does not say.
    virtual std::uint32_t peer_pid() const = 0;
    // Ends the connection from another thread: a read blocked on it returns
    // the end of the stream, and so does every later one.
    virtual void cut() = 0;
};

struct AcceptFailure {
    enum class Kind {
        Transient,  // this client's attempt failed; the listener stays usable
        Lasting,    // the listener cannot accept again
        Closed,     // close() was called
    };
    Kind kind = Kind::Transient;
    platform::IoError error;
};

class Listener {
public:
    virtual ~Listener() = default;
    // Blocks until a client connects.
    virtual base::Result<std::unique_ptr<Connection>, AcceptFailure> accept() = 0;
    // Wakes a blocked accept(), which then reports Closed, as does every
    // later one. Safe to call from another thread.
    virtual void close() = 0;
    // For the log: the pipe's name or path.
    virtual const std::string& name() const = 0;
};

}  // namespace veltrana::server::ipc::pipe
