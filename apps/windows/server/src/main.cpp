#include "startup/server_main.hpp"

#include <malloc.h>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // Keys are served on the main thread and on the connections' threads
    // in turn, never at once: with an arena for each thread glibc would keep
    // the engine's freed heap once per thread that served a key.
    mallopt(M_ARENA_MAX, 1);
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return veltrana::server::startup::server_main(args);
}
