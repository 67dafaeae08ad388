// veltrana-data: builds and checks the installation data files.
#include "command.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace veltrana::tools::data {

namespace {
// The vector is a local static, built on first call: registrations in other files run during
// static initialisation, in no fixed order between files, and each must find it ready.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}
}  // namespace

CommandRegistration::CommandRegistration(Command command) { registry().push_back(command); }

std::span<const Command> commands() { return registry(); }

}  // namespace veltrana::tools::data

int main(int argc, char** argv) {
    using namespace veltrana::tools::data;
    // Sorted by name in a copy, since the registry's own order depends on that initialisation
    // order.
    std::vector<Command> all(commands().begin(), commands().end());
    std::sort(all.begin(), all.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    auto usage = [&](std::FILE* to) {
        std::fprintf(to, "usage: veltrana-data COMMAND ARGS...\n");
        for (const auto& c : all)
            std::fprintf(to, "  %.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.usage.size()), c.usage.data());
    };
    if (argc < 2 || std::string_view(argv[1]) == "--help") {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string_view name = argv[1];
    auto it = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == name; });
    if (it == all.end()) {
        std::fprintf(stderr, "veltrana-data: unknown command %s\n", argv[1]);
        usage(stderr);
        return 2;
    }
    // Drops the program and command names: "veltrana-data lm A B C D" has argc 6 and passes four
    // arguments, the count run_lm requires. With argc 2 the list is empty.
    std::vector<std::string_view> args(argv + 2, argv + argc);
    return it->run(args);
}
