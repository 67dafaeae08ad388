// dict: builds the main pinyin dictionary container from its text form and
// opens the result again with the engine's reader. With --model, it also
// marks which words that trigram model knows, for the model's file as the
// manifest will name it, so that the engine need not ask the model about
// the others.
// check-dict: counts and a spot list of common words with their readings.
#include "command.hpp"
#include "common.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-platform/data_manifest.hpp"

#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrana::tools::data {
namespace {

using dictionary::Dictionary;

// A container, or the text form (the committed sample dictionary).
base::Result<Dictionary, dictionary::DictionaryError> open_any(const std::filesystem::path& path) {
    // Both forms end up as the same Dictionary type, so check-dict runs one set of checks
    // whichever kind of file it is given.
    if (format::file::is_container_file(path)) return Dictionary::open_mapped(path);
    return Dictionary::load(path);
}

// The marks of the words `model` knows, by slot.
dictionary::ModelWordMarks model_word_marks(const Dictionary& dict, const lm::trigram::TrigramModel& model,
                                            dictionary::ModelFile file) {
    // One bit per slot in 64-bit words, rounded up so that a partly filled last word still has
    // room: 65 slots give (65 + 63) / 64 = 2 words. The words start at zero, so a slot the model
    // does not know needs no write.
    dictionary::ModelWordMarks marks{file, std::vector<std::uint64_t>((dict.slot_count() + 63) / 64)};
    for (std::size_t s = 0; s < dict.slot_count(); ++s) {
        // Slot 70 lands in word 70 / 64 = 1 at bit 70 % 64 = 6. The shifted one must be 64 bits
        // wide, since the shift goes up to 63.
        if (model.find_word(dict.word_text(dict.slot_at(s)))) marks.known[s / 64] |= std::uint64_t{1} << (s % 64);
    }
    return marks;
}

// Reads the inputs and computes the marks before anything is written, so an unreadable text or
// model leaves the output path untouched. The written file is then opened again, and the figures
// printed at the end come from that reopened copy, not from the dictionary in memory.
int run_dict(std::span<const std::string_view> args) {
    constexpr std::string_view usage = "dict IN.tsv OUT.vt NAME [LICENSE SOURCE] [--model MODEL.ngram]";
    std::optional<std::filesystem::path> model_path;
    // The option is recognised in the last two places alone. Cutting it off first lets the count
    // check below see just the positional arguments: five arguments ending in --model and a path
    // leave three, seven leave five.
    if (args.size() >= 2 && args[args.size() - 2] == "--model") {
        model_path = std::filesystem::path(std::string(args.back()));
        args = args.first(args.size() - 2);
    }
    // LICENSE and SOURCE come together or not at all, so four arguments are refused.
    if (args.size() != 3 && args.size() != 5) return usage_error(usage);
    auto text = read_whole_file(std::string(args[0]));
    if (!text) return fail("dict: cannot read %s", std::string(args[0]).c_str());
    auto dict = Dictionary::parse_text(*text);
    if (!dict.ok()) return fail("dict: %s: %s", std::string(args[0]).c_str(), dict.error().fmt().c_str());
    std::optional<lm::trigram::TrigramModel> model;
    std::optional<dictionary::ModelWordMarks> marks;
    if (model_path) {
        auto mapped = lm::trigram::TrigramModel::map(*model_path);
        if (!mapped) return fail("dict: %s: %s", model_path->c_str(), mapped.error().to_string().c_str());
        // The checksum as the manifest computes it, which the engine compares.
        const std::filesystem::path files[] = {*model_path};
        // The list holds one file, so the result is read at index 0 below. Its size and digest go
        // into the marks and tie them to this very model file.
        auto entries = platform::data_manifest::compute(model_path->parent_path(), files);
        if (!entries) return fail("dict: %s", entries.error().c_str());
        // The model moves to the outer optional because it is needed again after the write, when
        // the marks are compared with it.
        model = std::move(*mapped);
        marks = model_word_marks(*dict, *model, {(*entries)[0].size, (*entries)[0].digest});
    }
    format::file::Metadata meta;
    meta.name = std::string(args[2]);
    // Without LICENSE and SOURCE the metadata describes the main dictionary. A dictionary built
    // from other data has to pass both, or it would carry these values.
    meta.license = args.size() == 5 ? std::string(args[3]) : "LGPL-2.1-or-later";
    meta.source = args.size() == 5 ? std::string(args[4]) : "libime-data, rime-data-luna-pinyin, Unihan (see data/SOURCES.md)";
    meta.generator = "veltrana-data dict";
    const std::filesystem::path out{std::string(args[1])};
    // A null pointer stands for a build without --model, and the container is then written without
    // marks.
    if (auto w = dict->write_container(out, meta, Dictionary::Form::Shaped, marks ? &*marks : nullptr); !w.ok())
        return fail("dict: write %s: %s", out.c_str(), w.error().fmt().c_str());
    auto back = Dictionary::open_mapped(out);
    if (!back.ok()) return fail("dict: reopen %s: %s", out.c_str(), back.error().fmt().c_str());
    std::size_t slots = 0;
    std::size_t known = 0;
    for (const auto& entry : back->entries()) {
        ++slots;
        // Without a model the loop still runs through the entries, because the slot count is
        // printed at the end.
        if (!model) continue;
        // The marks as read back, slot by slot, against the model itself.
        const bool knows = model->find_word(back->word_text(entry.slot)).has_value();
        // The marks were set by position in slot_at() order and are looked up here by the entry's
        // slot_index. The comparison therefore also catches a disagreement between the two
        // numberings, in either direction: a known word left unmarked or an unknown one marked.
        if (back->marks_know(entry.slot_index) != knows) {
            return fail("dict: %s: slot %u is marked wrongly for the model", out.c_str(), entry.slot_index);
        }
        known += knows ? 1 : 0;
    }
    if (model) std::printf("dict: %s: %zu of %zu entries are words of the model\n", out.c_str(), known, slots);
    std::printf("dict: %s: %zu entries, total frequency %llu\n", out.c_str(), slots,
                static_cast<unsigned long long>(back->total_frequency()));
    return 0;
}

// The spot list: word TAB expected pinyin (tone digits) lines; the word must
// be found under that reading, and with the tones given.
int run_check_dict(std::span<const std::string_view> args) {
    if (args.size() != 3) return usage_error("check-dict DICT.vt SPOT.tsv MIN_WORDS");
    const std::filesystem::path path{std::string(args[0])};
    auto dict = open_any(path);
    if (!dict.ok()) return fail("check-dict: %s: %s", path.c_str(), dict.error().fmt().c_str());
    // The set holds views rather than copies, so the dictionary has to stay open while it is used.
    // Entries that share a word text count once here but separately in slots, which is why the
    // summary prints both numbers.
    std::set<std::string_view> words;
    std::size_t slots = 0;
    for (const auto& entry : dict->entries()) {
        words.insert(dict->word_text(entry.slot));
        ++slots;
    }
    auto min_words = parse_count(args[2]);
    if (!min_words) return usage_error("check-dict DICT.vt SPOT.tsv MIN_WORDS");
    // Problems with the data are counted and the run goes on, so one run reports them together.
    // Unusable arguments or files end the command at once instead.
    int bad = 0;
    if (words.size() < *min_words) {
        std::fprintf(stderr, "check-dict: only %zu words, expected at least %zu\n", words.size(), *min_words);
        ++bad;
    }
    auto spot = read_whole_file(std::string(args[1]));
    if (!spot) return fail("check-dict: cannot read %s", std::string(args[1]).c_str());
    std::size_t checked = 0;
    for_each_tsv_row(*spot, [&](std::size_t line, const std::vector<std::string_view>& cols) {
        // A row without a second column is a problem of the spot list itself. It adds to bad but
        // not to checked.
        if (cols.size() < 2) {
            std::fprintf(stderr, "check-dict: spot list line %zu: expected word<TAB>pinyin\n", line);
            ++bad;
            return;
        }
        ++checked;
        std::vector<std::string> plain;
        std::vector<int> tones;
        split_toned(cols[1], plain, tones);
        // The lookup takes views, which point into plain, so plain must not change while they are
        // in use.
        std::vector<std::string_view> views(plain.begin(), plain.end());
        bool found = false;
        std::string got_tones;
        for (const auto& e : dict->lookup_syllables(views, false)) {
            // Comparing key lengths leaves out results that cover a different stretch than the
            // syllables asked for: "zhong1 guo2" needs a key of 5 + 1 + 3 = 9 bytes. The first
            // entry that passes decides the row, because the loop breaks after it.
            if (e.word != cols[0] || e.key.size() != join_size(plain)) continue;
            found = true;
            bool tones_ok = true;
            // Tone 0 in the spot list means no tone was given, so that syllable matches whatever
            // the dictionary holds. With "zhong1 guo" just the first syllable is compared.
            for (std::size_t i = 0; i < tones.size(); ++i)
                if (tones[i] != 0 && e.tones.digit(i) != tones[i]) tones_ok = false;
            if (!tones_ok) {
                got_tones.clear();
                // The message shows the dictionary's tones as one digit per syllable, in order, to
                // be read against the expected pinyin printed before them.
                for (std::size_t i = 0; i < tones.size(); ++i) got_tones += char('0' + e.tones.digit(i));
                std::fprintf(stderr, "check-dict: %.*s %.*s has tones %s\n", int(cols[0].size()), cols[0].data(),
                             int(cols[1].size()), cols[1].data(), got_tones.c_str());
                ++bad;
            }
            break;
        }
        // A word found with the wrong tones has been counted above, so one row adds at most one
        // problem.
        if (!found) {
            std::fprintf(stderr, "check-dict: %.*s not found under %.*s\n", int(cols[0].size()), cols[0].data(),
                         int(cols[1].size()), cols[1].data());
            ++bad;
        }
    });
    std::printf("check-dict: %zu entries, %zu words, %zu spot words checked, %d problems\n", slots, words.size(),
                checked, bad);
    // Any problem, the word minimum included, turns into exit code 1, so a build step can depend
    // on this command.
    return bad == 0 ? 0 : 1;
}

const CommandRegistration reg_dict{{"dict", "IN.tsv OUT.vt NAME [LICENSE SOURCE]", &run_dict}};
const CommandRegistration reg_check{{"check-dict", "DICT.vt SPOT.tsv MIN_WORDS", &run_check_dict}};

}  // namespace
}  // namespace veltrana::tools::data
