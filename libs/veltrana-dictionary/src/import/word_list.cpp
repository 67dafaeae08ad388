/*
 * Turns a plain word list into a dictionary container, taking readings the list leaves out from
 * reference dictionaries. import_dictionary_file picks the route: text with at least one row
 * lacking pinyin goes to word_list::import, anything else to scel::import. On the word list route,
 * parse makes rows from the text, build turns them into tab-separated lines of word, reading and
 * frequency, and Dictionary::parse_text reads those lines before write_dictionary stores the
 * result. Words without a derivable reading are left out of the dictionary and handed back in the
 * import result.
 */
#include "veltrana-dictionary/import/word_list.hpp"

#include "veltrana-dictionary/import/scel.hpp"
#include "veltrana-dictionary/import/source.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-format/file/whole_file.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace veltrana::dictionary::import {

namespace {

using base::numbers::PlusSign;
using base::text::trim;

// Doubles as the test that tells a frequency column from a reading column in parse, so a failed
// parse is an ordinary answer here. "+12" gives 12.
std::optional<std::uint32_t> frequency_of(std::string_view field) {
    auto n = base::numbers::parse_int<std::uint32_t>(field, PlusSign::Allowed);
    if (!n) return std::nullopt;
    return *n;
}

// Syllables separated by single spaces, each of a–z and 0–9 with at least
// one letter.
bool is_reading(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        // Without a further space, find returns npos; the minimum turns that into the text's end,
        // which is also the signal to stop below.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        bool letter = false;
        for (char c : piece) {
            if (c >= 'a' && c <= 'z') {
                letter = true;
            } else if (c < '0' || c > '9') {
                return false;
            }
        }
        // An empty piece has no letter either, so leading, trailing and doubled spaces fail here,
        // as do an empty text and a digits-only piece such as "12".
        if (!letter) return false;
        if (end == text.size()) return true;
        start = end + 1;
    }
}

std::string_view strip_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// The best reading of each word over all reference dictionaries: higher
// frequency first, then the bytewise smaller reading. The views point into
// the dictionaries, which outlive the table.
struct Best {
    std::string_view reading;
    std::uint32_t frequency = 0;
};

struct WordTable {
    std::unordered_map<std::string_view, Best> best;
    // The longest word in bytes: no run longer than this needs a lookup.
    std::size_t longest = 0;
};

WordTable word_table(std::span<const Dictionary> references) {
    WordTable table;
    for (const Dictionary& dict : references) {
        for (DictionaryEntry e : dict.entries()) {
            const std::string_view word = dict.word_text(e.slot);
            if (word.empty()) continue;
            // try_emplace leaves an existing entry alone, so a later one replaces it only by
            // winning the comparison. With "zhong" at 50 stored, "chong" at 50 takes over and
            // "chong" at 49 does not; the order of the references therefore has no influence.
            auto [it, fresh] = table.best.try_emplace(word, Best{e.key, e.slot.frequency});
            if (!fresh) {
                Best& b = it->second;
                if (e.slot.frequency > b.frequency || (e.slot.frequency == b.frequency && e.key < b.reading)) {
                    b = Best{e.key, e.slot.frequency};
                }
            }
            table.longest = std::max(table.longest, word.size());
        }
    }
    return table;
}

// The reading from the longest known runs, left to right; none when a
// character is not known at all.
std::optional<std::string> derive(std::string_view word, const WordTable& table) {
    // The choice is greedy and a run once taken is not reconsidered. If the table knows AB, ABC
    // and CD, the word ABCD takes ABC first and then fails on D. An empty word yields an empty
    // reading, not none.
    std::string reading;
    std::size_t pos = 0;
    while (pos < word.size()) {
        // Run ends on scalar boundaries, longest first.
        std::vector<std::size_t> ends;
        for (std::size_t at = pos; at < word.size();) {
            at += base::text::decode_utf8(word, at).length;
            // Ends only grow, so the first one past the longest known word rules out the rest.
            // With an empty table the limit is 0, no end is collected and the word fails.
            if (at - pos > table.longest) break;
            ends.push_back(at);
        }
        bool found = false;
        // The ends were collected shortest first; walking them backwards makes the first hit the
        // longest run.
        for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
            auto hit = table.best.find(word.substr(pos, *it - pos));
            if (hit == table.best.end()) continue;
            if (!reading.empty()) reading += ' ';
            reading += hit->second.reading;
            pos = *it;
            found = true;
            break;
        }
        if (!found) return std::nullopt;
    }
    return reading;
}

}  // namespace

base::Result<DictionaryImport, DictionaryError> write_dictionary(const Dictionary& dictionary,
                                                                 const format::file::Metadata& metadata,
                                                                 const std::filesystem::path& target) {
    // Checked before the write, so a dictionary without slots leaves the target path untouched.
    if (dictionary.slot_count() == 0) {
        return base::err(DictionaryError::corrupt("no usable entries; expected word and explicit pinyin columns"));
    }
    if (auto written = dictionary.write_container(target, metadata); !written) return base::err(written.error());
    return DictionaryImport{target, metadata.name, dictionary.slot_count()};
}

base::Result<WordListImport, DictionaryError> import_dictionary_file(const std::filesystem::path& path,
                                                                     const std::filesystem::path& output_dir,
                                                                     std::span<const Dictionary> references,
                                                                     const Unpacker& unpack) {
    // The general route sets no skipped list, while word_list::import sets one even when it is
    // empty, so the two routes can be told apart in the result.
    auto general = [&]() -> base::Result<WordListImport, DictionaryError> {
        auto done = scel::import(path, output_dir, unpack);
        if (!done) return base::err(std::move(done).error());
        return WordListImport{std::move(*done), std::nullopt};
    };
    // Containers and compressed files are recognised first, so their bytes are not read as a text
    // list.
    if (format::file::is_container_file(path) || format::file::is_compressed_file(path)) return general();
    auto text = read_source_text(path);
    // A source that cannot be read as text is no error yet: the general importer gets its turn and
    // its error is the one reported.
    if (!text) return general();
    const std::vector<word_list::WordListRow> rows = word_list::parse(*text);
    // A single row without pinyin decides for the whole file. A list whose rows all have pinyin,
    // or one with no rows, takes the general route.
    const bool bare = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return !r.pinyin; });
    if (bare) return word_list::import(path, output_dir, references);
    return general();
}

namespace word_list {

// Accepts a word alone or followed by a frequency, a reading, or a reading and then a frequency.
// Rows own their strings, while the set of seen words holds views into the text and lives only for
// this call.
std::vector<WordListRow> parse(std::string_view text) {
    std::vector<WordListRow> rows;
    std::unordered_set<std::string_view> seen;
    bool data = false;
    bool in_block = false;
    base::text::for_each_line(strip_bom(text), [&](std::size_t, std::string_view raw) {
        const std::string_view line = trim(raw);
        if (line.empty() || line.starts_with('#')) return;
        // Header handling ends for good at the first data line; a later "---" is then read as a
        // word. Before that, everything between "---" and "..." is skipped, and a block that is
        // not closed takes in the rest of the text.
        if (!data) {
            if (in_block) {
                if (line == "...") in_block = false;
                return;
            }
            if (line == "---") {
                in_block = true;
                return;
            }
            // The tab test keeps rows whose word contains a colon: "name: x" is skipped as a
            // header line, but "a:b", a tab and "5" is data.
            if (line.find(':') != std::string_view::npos && line.find('\t') == std::string_view::npos) return;
            data = true;
        }
        std::string_view cols[3];
        std::size_t count = 0;
        // Stops after three columns; whatever follows a third tab is ignored.
        for (std::size_t start = 0; count < 3;) {
            const std::size_t tab = line.find('\t', start);
            cols[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        const std::string_view word = cols[0];
        if (word.empty()) return;
        WordListRow row;
        const std::string_view second = count > 1 ? trim(cols[1]) : std::string_view{};
        if (!second.empty()) {
            // The number test comes first, and the two kinds cannot overlap because a reading
            // needs a letter. After a frequency in column two the third column is not looked at; a
            // second column that is neither kind drops the row.
            if (auto f = frequency_of(second)) {
                row.frequency = *f;
            } else {
                if (!is_reading(second)) return;
                row.pinyin = std::string(second);
                const std::string_view third = count > 2 ? trim(cols[2]) : std::string_view{};
                if (!third.empty()) {
                    auto f3 = frequency_of(third);
                    if (!f3) return;
                    row.frequency = *f3;
                }
            }
        }
        // Duplicates are tested last, so a row dropped for a bad column does not block a later
        // valid row with the same word. Among valid rows the first wins.
        if (!seen.insert(word).second) return;
        row.word = std::string(word);
        rows.push_back(std::move(row));
    });
    return rows;
}

// A reading given in the row is used as it stands; only missing ones are derived. Skipped words do
// not count in lines, so a count of zero tells import that nothing was usable.
BuiltText build(std::span<const WordListRow> rows, std::span<const Dictionary> references) {
    const WordTable table = word_table(references);
    BuiltText out;
    for (const WordListRow& row : rows) {
        std::optional<std::string> reading = row.pinyin;
        if (!reading) reading = derive(row.word, table);
        if (!reading) {
            out.skipped.push_back(row.word);
            continue;
        }
        out.text += row.word;
        out.text += '\t';
        out.text += *reading;
        out.text += '\t';
        out.text += std::to_string(row.frequency);
        out.text += '\n';
        ++out.lines;
    }
    return out;
}

base::Result<WordListImport, DictionaryError> import(const std::filesystem::path& path,
                                                     const std::filesystem::path& output_dir,
                                                     std::span<const Dictionary> references) {
    auto name = source_name(path);
    if (!name) return base::err(std::move(name).error());
    // The directory is created before the source is read, so it can exist even when the import
    // fails later.
    if (auto made = create_output_dir(output_dir); !made) return base::err(made.error());
    const std::filesystem::path target = output_dir / (*name + ".vt");
    auto text = read_source_text(path);
    if (!text) return base::err(std::move(text).error());
    const std::vector<WordListRow> rows = parse(*text);
    BuiltText built = build(rows, references);
    // Stops here so that a list of unknown words gets its own error instead of the general one for
    // a dictionary without entries.
    if (built.lines == 0) return base::err(DictionaryError::no_derivable_words());
    auto dict = Dictionary::parse_text(built.text);
    if (!dict) return base::err(std::move(dict).error());
    format::file::Metadata meta;
    meta.name = *name;
    meta.source = path.string();
    auto written = write_dictionary(*dict, meta, target);
    if (!written) return base::err(std::move(written).error());
    return WordListImport{std::move(*written), std::move(built.skipped)};
}

}  // namespace word_list

}  // namespace veltrana::dictionary::import
