/*
 * Reads the arguments from left to right into one value and stops at the first error; no file is
 * opened and nothing is started. An option that takes a value uses up the next argument whatever
 * it looks like, and a repeated option overwrites the earlier value. Rules that span several
 * options are checked after the loop, so their order on the command line does not matter.
 */
#include "options.hpp"

#include <charconv>

namespace veltrana::tools::eval {

namespace {

// Accepts 1 to 100 and requires the whole text to be digits: "3x" fails because the parse stops
// before its end, and an empty text, "0" and "101" fail too.
std::optional<std::size_t> parse_count(std::string_view text) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 100) return std::nullopt;
    return value;
}

}  // namespace

base::Result<Options, std::string> parse_options(std::span<const std::string_view> args,
                                                 std::filesystem::path resources) {
    Options o;
    o.setup.resources = std::move(resources);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Returns at once, so help needs no evaluation set; a wrong option standing before it is
        // still reported instead.
        if (a == "--help" || a == "-h") {
            o.help = true;
            return o;
        } else if (a == "--peers") {
            o.peers = true;
        } else if (a == "--pipe") {
            o.pipe = true;
        } else if (a == "--verbose") {
            o.setup.verbose = true;
        } else if (a == "--server" || a == "--socket" || a == "--only" || a == "--resources" || a == "--errors" ||
                   a == "--runs" || a == "--jobs" || a == "--starts" || a == "--json" || a == "--child" ||
                   a == "--home" || a == "--keys" || a == "--lists") {
            if (i + 1 >= args.size()) return base::err(std::string(a) + " needs a value");
            // The increment steps past the value, so the loop does not read it again as an option
            // or as the set's path.
            const std::string v(args[++i]);
            if (a == "--child") o.child = v;
            if (a == "--server") o.setup.server_program = v;
            if (a == "--socket") o.setup.socket = v;
            if (a == "--only") o.only = v;
            if (a == "--resources") o.setup.resources = v;
            if (a == "--errors") o.errors_path = v;
            if (a == "--json") o.json_path = v;
            if (a == "--keys") o.keys_path = v;
            if (a == "--home") o.setup.user_folder = v;
            if (a == "--lists") o.setup.lists = v;
            if (a == "--starts") {
                const auto n = parse_count(v);
                // parse_count has already refused 0, so only the upper bound is left to check.
                if (!n || *n > 2) return base::err(std::string("--starts takes 1 or 2"));
                o.starts = *n;
            }
            if (a == "--runs" || a == "--jobs") {
                const auto n = parse_count(v);
                if (!n) return base::err(std::string(a) + " takes a count from 1 to 100");
                (a == "--runs" ? o.runs : o.jobs) = *n;
            }
        } else if (a.starts_with("-")) {
            // A lone "-" lands here too, so it cannot stand for standard input.
            return base::err("unknown option " + std::string(a));
        } else if (o.set_path) {
            return base::err(std::string("one evaluation set only"));
        } else {
            o.set_path = std::string(a);
        }
    }
    if (!o.set_path) return base::err(std::string("no evaluation set given"));
    if ((o.setup.server_program || o.setup.socket) && !o.pipe) {
        return base::err(std::string("--server and --socket go with --pipe"));
    }
    // Every child of a run would write the one file.
    if (o.setup.lists && o.child != "veltrana") return base::err(std::string("--lists goes with --child veltrana"));
    return o;
}

}  // namespace veltrana::tools::eval
