// ngram: builds a ".ngram" trigram model file from n-gram lines
// "w1[<TAB>w2[<TAB>w3]]<TAB>log10 score<TAB>log10 back-off" and opens the
// result with the engine's reader. The file is in the dense form when the
// scores fit it (8-bit quantised models do), in the plain form otherwise.
// ngram-compact: writes a model file of any form again in the compact form,
// with the same scores.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace veltrana::tools::data {
namespace {

int run_ngram(std::span<const std::string_view> args) {
    if (args.size() != 2) return usage_error("ngram NGRAMS.tsv OUT.ngram");
    auto text = read_whole_file(std::string(args[0]));
    if (!text) return fail("ngram: cannot read %s", std::string(args[0]).c_str());
    lm::trigram::NgramBuilder builder;
    std::size_t bad_line = 0;
    for_each_tsv_row(*text, [&](std::size_t line, const std::vector<std::string_view>& cols) {
        if (bad_line) return;
        if (cols.size() < 3 || cols.size() > 5) {
            bad_line = line;
            return;
        }
        auto score = base::numbers::parse_f64(cols[cols.size() - 2]);
        auto backoff = base::numbers::parse_f64(cols[cols.size() - 1]);
        if (!score.ok() || !backoff.ok()) {
            bad_line = line;
            return;
        }
        builder.add(std::span<const std::string_view>(cols.data(), cols.size() - 2), *score, *backoff);
    });
    if (bad_line) return fail("ngram: %s line %zu: expected words, score and back-off", std::string(args[0]).c_str(), bad_line);
    auto tables = builder.build();
    const auto& report = builder.report();
    const std::filesystem::path out{std::string(args[1])};
    const auto form = lm::trigram::fits_compact(tables) ? lm::trigram::NgramForm::Narrow : lm::trigram::NgramForm::Plain;
    if (auto w = lm::trigram::write_ngram(out, tables, form); !w.ok())
        return fail("ngram: write %s: %s", out.c_str(), w.error().to_string().c_str());
    auto model = lm::trigram::TrigramModel::map(out);
    if (!model.ok()) return fail("ngram: reopen %s: %s", out.c_str(), model.error().to_string().c_str());
    std::printf("ngram: %s: %zu words, %zu bigrams, %zu trigrams; left out %zu (unknown word %zu, no prefix %zu, "
                "repeated %zu)\n",
                out.c_str(), tables.words.size(), tables.bigram_targets.size(), tables.trigram_targets.size(),
                report.dropped(), report.unknown_word, report.missing_prefix, report.duplicate);
    return 0;
}

int run_ngram_compact(std::span<const std::string_view> args) {
    if (args.size() != 2) return usage_error("ngram-compact IN.ngram OUT.ngram");
    const std::filesystem::path in{std::string(args[0])};
    const std::filesystem::path out{std::string(args[1])};
    // No model of ours comes near this; the plain form of today's is 30 MB.
    constexpr std::uint64_t max_model_bytes = std::uint64_t{1} << 31;
    auto tables = lm::trigram::read_tables(in, max_model_bytes);
    if (!tables.ok()) return fail("ngram-compact: %s: %s", in.c_str(), tables.error().to_string().c_str());
    if (auto w = lm::trigram::write_ngram(out, *tables, lm::trigram::NgramForm::Compact); !w.ok())
        return fail("ngram-compact: write %s: %s", out.c_str(), w.error().to_string().c_str());
    auto model = lm::trigram::TrigramModel::map(out);
    if (!model.ok()) return fail("ngram-compact: reopen %s: %s", out.c_str(), model.error().to_string().c_str());
    std::printf("ngram-compact: %s: %llu bytes, %u contexts\n", out.c_str(),
                static_cast<unsigned long long>(std::filesystem::file_size(out)), model->context_count());
    return 0;
}

const CommandRegistration reg{{"ngram", "NGRAMS.tsv OUT.ngram", &run_ngram}};
const CommandRegistration reg_compact{{"ngram-compact", "IN.ngram OUT.ngram", &run_ngram_compact}};

}  // namespace
}  // namespace veltrana::tools::data
