#pragma once
// One engine as the evaluation types into it: a line begins from nothing,
// each letter is one key followed by the candidate query a front end makes
// after it, and the candidates are read once the last key is in. Every
// engine works in a folder of its own that starts empty, so nothing it could
// learn carries from one run to the next.

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::tools::eval {

class Typist {
public:
    virtual ~Typist() = default;
    // Nothing of the previous line stays composed.
    virtual void begin_line() = 0;
    // One key and the query after it: the step that is timed.
    virtual void type(char letter) = 0;
    // Up to `n` candidate texts after the last key, first candidate first.
    virtual std::vector<std::string> candidates(std::size_t n) = 0;
    // The process that holds the engine, when that is not the process
    // typing into it.
    virtual std::optional<int> engine_pid() { return std::nullopt; }
};

struct TypistSetup {
    // Empty and private to this engine; removed after the run.
    std::filesystem::path user_folder;
    // The folder holding data/generated and assets (our engine).
    std::filesystem::path resources;
    // The engine process's socket (--pipe).
    std::optional<std::filesystem::path> socket;
    // The engine program to start for --pipe; none to use a running one.
    std::optional<std::filesystem::path> server_program;
    // Keep what the engines write to standard error.
    bool verbose = false;
    // Our engine in this process only: every candidate of every key is
    // written here, so that two builds' whole lists can be compared.
    std::optional<std::filesystem::path> lists;
};

using TypistResult = base::Result<std::unique_ptr<Typist>, std::string>;
using MakeTypist = TypistResult (*)(const TypistSetup&);

TypistResult make_veltrana_typist(const TypistSetup& setup);
TypistResult make_pipe_typist(const TypistSetup& setup);

// The peers live in modules of their own ("libveltrana-eval-NAME.so" beside
// the program), each offering one function of this name that gives its
// maker; only the child typing into a peer loads its module, so no other
// engine's process maps that peer's libraries.
inline constexpr const char* peer_module_entry = "veltrana_eval_peer_typist";
using PeerModuleEntry = MakeTypist (*)();

TypistResult make_libime_typist(const TypistSetup& setup);
TypistResult make_rime_typist(const TypistSetup& setup);
TypistResult make_libpinyin_typist(const TypistSetup& setup);
TypistResult make_sunpinyin_typist(const TypistSetup& setup);

}  // namespace veltrana::tools::eval
