// veltrana-server with faults planted where it handles requests, for the
// tests that show what such a fault costs. A Surrounding message with the
// text "fault: throw" makes the client thread that read it throw, "fault:
// segv" makes it read memory it may not, "fault: overflow" makes it run out
// of stack, and "fault: worker throw" makes the worker loop throw while it
// handles the message. Built with the tests only and never installed: the
// engine itself sets no probe, so no client can reach this.

#include "ipc/pipe_server.hpp"
#include "startup/server_main.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include <sys/mman.h>

namespace {

namespace protocol = veltrana::platform::pipe::protocol;
using veltrana::server::ipc::pipe::ProbeSite;

// Deep enough for any thread's stack; each frame keeps its own bytes.
[[gnu::noinline]] std::size_t descend(std::size_t depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) return 0;
    // Not a tail call: the frame is read after the call returns.
    return descend(depth - 1) + static_cast<std::size_t>(frame[depth % sizeof frame]);
}

void plant_fault(ProbeSite site, const protocol::ClientMessage& message) {
    const auto* surrounding = std::get_if<protocol::Surrounding>(&message.value);
    if (surrounding == nullptr) return;
    const std::string_view text = surrounding->text;
    if (site == ProbeSite::WorkerLoop) {
        if (text == "fault: worker throw") throw std::runtime_error("planted fault");
        return;
    }
    if (text == "fault: throw") throw std::runtime_error("planted fault");
    if (text == "fault: segv") {
        // A page that may not be read: a fault of the machine, not of C++.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) (void)*static_cast<volatile const char*>(page);
    }
    if (text == "fault: overflow") (void)descend(std::size_t{1} << 40);
}

}  // namespace

int main(int argc, char** argv) {
    veltrana::server::ipc::pipe::set_request_probe(plant_fault);
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return veltrana::server::startup::server_main(args);
}
