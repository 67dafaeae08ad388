// lm: builds the bigram language model container from its two text files
// and checks that the written file answers as the text did.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-lm/bigram_model.hpp"

#include <cmath>
#include <cstdio>

namespace veltrana::tools::data {
namespace {

using lm::BigramModel;

// Exits early at the first failure, and returns 0 only once the written file has been mapped again
// and its counts match the model built in memory.
int run_lm(std::span<const std::string_view> args) {
    if (args.size() != 4) return usage_error("lm UNIGRAM.tsv BIGRAM.tsv OUT.vt NAME");
    auto built = BigramModel::load(std::string(args[0]), std::string(args[1]));
    if (!built.ok()) return fail("lm: %s", built.error().to_string().c_str());
    // Only the name comes from the command line. License and source are fixed, so a model built
    // from other texts needs these lines changed with it.
    format::file::Metadata meta;
    meta.name = std::string(args[3]);
    meta.license = "LGPL-2.1-or-later";
    meta.source = "libime-data-language-model (see data/SOURCES.md)";
    meta.generator = "veltrana-data lm";
    const std::filesystem::path out{std::string(args[2])};
    if (auto w = built->write_container(out, meta); !w.ok())
        return fail("lm: write %s: %s", out.c_str(), w.error().to_string().c_str());
    // OUT is already written here, so a failure from this point on leaves the file in place.
    auto mapped = BigramModel::map(out);
    if (!mapped.ok()) return fail("lm: reopen %s: %s", out.c_str(), mapped.error().to_string().c_str());
    if (mapped->word_table() != built->word_table() || mapped->successor_table() != built->successor_table())
        return fail("lm: %s does not hold what was built", out.c_str());
    std::printf("lm: %s: %zu words, %zu pairs\n", out.c_str(), mapped->word_table(), mapped->successor_table());
    return 0;
}

// Constructing this object adds the command before main runs; its argument text repeats the one in
// run_lm, so change both together.
const CommandRegistration reg{{"lm", "UNIGRAM.tsv BIGRAM.tsv OUT.vt NAME", &run_lm}};

}  // namespace
}  // namespace veltrana::tools::data
