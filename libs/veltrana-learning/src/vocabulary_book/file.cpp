/*
 * Turns the vocabulary book into tab-separated text and back, and supplies the hashes and lock
 * path that go with it. format_book() and parse_entry() share one column order, which the header
 * names and which must stay the same in all three. Loading is lenient by line: a bad row is logged
 * and dropped while the rest of the book still loads.
 */
#include "veltrana-learning/vocabulary_book/file.hpp"

#include "posix_file.hpp"
#include "veltrana-learning/tsv_text.hpp"
#include "veltrana-learning/vocabulary_book/siphash.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/lines.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace veltrana::learning::vocabulary_book::file {

namespace fs = std::filesystem;
using base::err;
using platform::IoError;

namespace {

// The leading "#" makes parse_book() skip this line as a comment.
constexpr std::string_view book_header =
    "# 语言\t译词\t看到轮次\t上屏次数\t用过次数\t首见\t末见\t认识\t中文\t例句\n";

std::optional<std::uint32_t> count_field(std::string_view field) {
    return tsv_text::untrimmed_number<std::uint32_t>(field);
}

std::optional<VocabEntry> parse_entry(const std::vector<std::string_view>& f) {
    // The first seven columns are required; the known mark, Chinese text and example may be
    // missing, so shorter rows still load with defaults.
    if (f.size() < 7 || f[0].empty()) return std::nullopt;
    VocabEntry e;
    const auto seen = count_field(f[2]);
    const auto commits = count_field(f[3]);
    const auto uses = count_field(f[4]);
    const auto first = usage_stats::parse_date(f[5]);
    const auto last = usage_stats::parse_date(f[6]);
    // One unreadable number or date rejects the whole row instead of leaving a half-filled entry.
    if (!seen || !commits || !uses || !first || !last) return std::nullopt;
    e.seen_rounds = *seen;
    e.commits = *commits;
    e.uses = *uses;
    e.first_seen = *first;
    e.last_seen = *last;
    e.known = f.size() > 7 && f[7] == "1" ? 1 : 0;
    if (f.size() > 8) e.chinese = f[8];
    if (f.size() > 9) e.example = f[9];
    return e;
}

}  // namespace

std::string_view header_line() { return book_header; }

// Nothing is escaped here, so words and texts must already be free of TAB and LF: a TAB inside a
// word would shift all later columns.
std::string format_book(const Entries& entries) {
    std::string out(book_header);
    for (const auto& [key, e] : entries) {
        out += key.language;
        out += '\t';
        out += key.word;
        out += '\t';
        out += std::to_string(e.seen_rounds);
        out += '\t';
        out += std::to_string(e.commits);
        out += '\t';
        out += std::to_string(e.uses);
        out += '\t';
        out += usage_stats::format_date(e.first_seen);
        out += '\t';
        out += usage_stats::format_date(e.last_seen);
        out += '\t';
        out += e.known == 1 ? '1' : '0';
        out += '\t';
        out += e.chinese;
        out += '\t';
        out += e.example;
        out += '\n';
    }
    return out;
}

Entries parse_book(std::string_view text) {
    Entries out;
    base::text::for_each_line(text, [&](std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == '#') return;
        const auto fields = tsv_text::split_fields(line);
        auto entry = parse_entry(fields);
        if (!entry) {
            VLOG_WARN("veltrana_learning::vocabulary_book::file", "词汇记录有坏行，跳过",
                      base::log::field("line", number));
            return;
        }
        // If a language and word occur twice, the later row replaces the earlier one.
        out.insert_or_assign(VocabKey{std::string(fields[0]), std::string(fields[1])}, std::move(*entry));
    });
    return out;
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    return detail::siphash<1, 3>(k0, k1, bytes);
}

std::uint64_t key_hash(const VocabKey& key) {
    std::string bytes;
    bytes.reserve(key.language.size() + key.word.size() + 2);
    bytes += key.language;
    // The byte 0xFF does not occur in valid UTF-8, so it marks where each part ends. Without it
    // "ab" with "c" and "a" with "bc" would feed the same bytes to the hash.
    bytes += '\xFF';
    bytes += key.word;
    bytes += '\xFF';
    return siphash13(0, 0, bytes);
}

std::set<std::uint64_t> key_hashes(const Entries& entries) {
    std::set<std::uint64_t> out;
    for (const auto& [key, entry] : entries) out.insert(key_hash(key));
    return out;
}

// The name depends on the folder alone, so books in the same folder share one lock.
fs::path lock_path(const fs::path& book_path) {
    fs::path out = book_path;
    out.replace_filename("user-vocab.lock");
    return out;
}

}  // namespace veltrana::learning::vocabulary_book::file
