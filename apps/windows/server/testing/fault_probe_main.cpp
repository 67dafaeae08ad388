// veltrana-server with a fault planted in its client threads, for the tests
// that show what such a fault costs. A Surrounding message with the text
// "fault: throw" makes the thread that read it throw, "fault: segv" makes it
// read memory it may not. Built with the tests only and never installed: the
// engine itself sets no probe, so no client can reach this.

#include "ipc/pipe_server.hpp"
#include "startup/server_main.hpp"

#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include <sys/mman.h>

namespace {

namespace protocol = veltrana::platform::pipe::protocol;

void plant_fault(const protocol::ClientMessage& message) {
    const auto* surrounding = std::get_if<protocol::Surrounding>(&message.value);
    if (surrounding == nullptr) return;
    if (surrounding->text == "fault: throw") throw std::runtime_error("planted fault");
    if (surrounding->text == "fault: segv") {
        // A page that may not be read: a fault of the machine, not of C++.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) (void)*static_cast<volatile const char*>(page);
    }
}

}  // namespace

int main(int argc, char** argv) {
    veltrana::server::ipc::pipe::set_request_probe(plant_fault);
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return veltrana::server::startup::server_main(args);
}
