#include "veltrana-core/parser/parser.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/spelling.hpp"

namespace veltrana::core::parser {

namespace {

bool is_rare(std::string_view text) { return text == "biang" || text == "fiao"; }

// The path order of prune_paths without building the keys.
bool rank_less(const SyllablePath& a, const SyllablePath& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    auto incomplete = [](const SyllablePath& p) {
        return std::count_if(p.begin(), p.end(), [](const Syllable& s) { return !s.complete; });
    };
    auto ia = incomplete(a), ib = incomplete(b);
    if (ia != ib) return ia < ib;
    auto rare = [](const SyllablePath& p) {
        return std::count_if(p.begin(), p.end(), [](const Syllable& s) { return is_rare(s.text); });
    };
    auto ra = rare(a), rb = rare(b);
    if (ra != rb) return ra < rb;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].text.size() != b[i].text.size()) return a[i].text.size() < b[i].text.size();
    }
    return false;
}

// The initials that begin with each letter, in their order in `initials`
// (zh before z): a parse asks at every position which of them the rest
// begins with, and most letters begin one or none.
struct InitialsByLetter {
    std::array<std::vector<std::string_view>, 26> lists;

    static const InitialsByLetter& shared() {
        static const InitialsByLetter table = [] {
            InitialsByLetter t;
            for (std::string_view initial : initials) {
                if (!initial.empty() && initial[0] >= 'a' && initial[0] <= 'z') {
                    t.lists[static_cast<std::size_t>(initial[0] - 'a')].push_back(initial);
                }
            }
            return t;
        }();
        return table;
    }

    // The initials `rest` (not empty) may begin with.
    std::span<const std::string_view> starting(std::string_view rest) const {
        if (rest[0] < 'a' || rest[0] > 'z') return {};
        return lists[static_cast<std::size_t>(rest[0] - 'a')];
    }
};

struct End {
    std::size_t length;
    bool complete;
};

// The steps that leave one position, kept in place: the trie's syllables,
// the initials the rest begins with and the unfinished tail, so a parse
// asks the heap for none of them.
class Ends {
public:
    void clear() { count_ = 0; }
    void push_back(End end) { items_[count_++] = end; }
    const End* begin() const { return items_.data(); }
    const End* end() const { return items_.data() + count_; }

private:
    std::array<End, std::tuple_size_v<decltype(trie::PrefixEnds::ends)> + initials.size() + 1> items_{};
    std::size_t count_ = 0;
};

// A path inside one piece, before its texts are cut out: one byte per
// syllable, its length (at most 6) with the top bit set when complete.
// A parse copies paths between the positions' lists and the kept states
// many times a keystroke; the codes of a path of up to inline_codes
// syllables live in the path itself, so that such a copy is a few fixed
// stores rather than a string's copy through the library.
class CompactPath {
public:
    static constexpr std::size_t inline_codes = 20;

    CompactPath() = default;
    CompactPath(const CompactPath& other) { copy_from(other); }
    CompactPath(CompactPath&& other) noexcept
        : heap_(std::move(other.heap_)), size_(other.size_), incomplete(other.incomplete), rare(other.rare) {
        std::memcpy(inline_, other.inline_, inline_codes);
        other.size_ = 0;
    }
    CompactPath& operator=(const CompactPath& other) {
        if (this != &other) copy_from(other);
        return *this;
    }
    CompactPath& operator=(CompactPath&& other) noexcept {
        if (this != &other) {
            heap_ = std::move(other.heap_);
            size_ = other.size_;
            incomplete = other.incomplete;
            rare = other.rare;
            std::memcpy(inline_, other.inline_, inline_codes);
            other.size_ = 0;
        }
        return *this;
    }
    ~CompactPath() = default;

    std::size_t size() const { return size_; }
    const unsigned char* data() const { return size_ > inline_codes ? heap_.get() : inline_; }
    unsigned char back() const { return data()[size_ - 1]; }

    // This path becomes `path` and then one more syllable of code `code`.
    void assign_extended(const CompactPath& path, unsigned char code) {
        const std::size_t size = path.size_ + 1;
        if (size <= inline_codes) {
            heap_.reset();
            std::memcpy(inline_, path.inline_, inline_codes);
            inline_[size - 1] = code;
        } else {
            auto codes = std::make_unique_for_overwrite<unsigned char[]>(size);
            std::memcpy(codes.get(), path.data(), path.size_);
            codes[size - 1] = code;
            heap_ = std::move(codes);
        }
        size_ = size;
    }

private:
    void copy_from(const CompactPath& other) {
        if (other.size_ > inline_codes) {
            auto codes = std::make_unique_for_overwrite<unsigned char[]>(other.size_);
            std::memcpy(codes.get(), other.heap_.get(), other.size_);
            heap_ = std::move(codes);
        } else {
            heap_.reset();
        }
        std::memcpy(inline_, other.inline_, inline_codes);
        size_ = other.size_;
        incomplete = other.incomplete;
        rare = other.rare;
    }

    // The codes of a path longer than inline_codes; empty otherwise.
    std::unique_ptr<unsigned char[]> heap_;
    std::size_t size_ = 0;

public:
    std::uint16_t incomplete = 0;
    std::uint16_t rare = 0;

private:
    // Zeroed, so that copying all of it never reads bytes not yet written.
    unsigned char inline_[inline_codes] = {};
};

constexpr unsigned char complete_bit = 0x80;

// Whether `path` with one more syllable of code `code`, and the counts it
// then has, ranks before `other`, in the order of rank_less over the texts,
// without building the path.
bool extended_less(const CompactPath& path, unsigned char code, std::uint16_t incomplete, std::uint16_t rare,
                   const CompactPath& other) {
    const std::size_t size = path.size() + 1;
    if (size != other.size()) return size < other.size();
    if (incomplete != other.incomplete) return incomplete < other.incomplete;
    if (rare != other.rare) return rare < other.rare;
    const unsigned char* a = path.data();
    const unsigned char* b = other.data();
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned la = a[i] & ~complete_bit;
        unsigned lb = b[i] & ~complete_bit;
        if (la != lb) return la < lb;
    }
    return (code & ~complete_bit) < (other.back() & ~complete_bit);
}

// A position keeps its best max_paths paths in rank order as they arrive:
// each goes after those it does not rank before, as a stable sort puts it,
// and one ranked past the last kept is never built. (No path arrives twice:
// a path reaches a position by one route, so there are no equals to drop.)
// False when the path is not kept.
bool add_extended(std::vector<CompactPath>& target, const CompactPath& path, unsigned char code,
                  std::uint16_t incomplete, std::uint16_t rare) {
    std::size_t at = target.size();
    while (at > 0 && extended_less(path, code, incomplete, rare, target[at - 1])) --at;
    if (at == max_paths) return false;
    if (target.size() == max_paths) target.pop_back();
    if (target.capacity() < max_paths) target.reserve(max_paths);
    CompactPath& extended = *target.emplace(target.begin() + static_cast<std::ptrdiff_t>(at));
    extended.assign_extended(path, code);
    extended.incomplete = incomplete;
    extended.rare = rare;
    return true;
}

SyllablePath expand_compact(const CompactPath& compact, std::string_view piece) {
    SyllablePath path;
    path.reserve(compact.size());
    std::size_t at = 0;
    const unsigned char* codes = compact.data();
    for (std::size_t k = 0; k < compact.size(); ++k) {
        const std::size_t length = codes[k] & ~complete_bit;
        path.push_back({std::string(piece.substr(at, length)), (codes[k] & complete_bit) != 0});
        at += length;
    }
    return path;
}

// The steps leaving a position with seven letters or more after it depend
// on the next six alone: a syllable has at most six, an initial two, and an
// unfinished tail is taken only over a rest of six letters or fewer. So the
// steps out of every position before `at` are the same for every piece
// beginning with the first `at` + resume_margin letters, and the paths they
// bring land before `at` + resume_margin: typing one more letter redoes only
// the last few positions.
constexpr std::size_t resume_margin = 6;

// Pieces shorter than this reuse the lists of the last parse.
constexpr std::size_t reused_positions = 32;

struct PieceState {
    // The piece the state was taken from, `at` + resume_margin letters.
    std::string prefix;
    bool last_piece = false;
    std::size_t at = 0;
    // The paths kept so far at positions `at` to `at` + resume_margin - 1.
    std::vector<std::vector<CompactPath>> buckets;
};

// Steps 5 to 8 of the parse: the paths of one apostrophe-free piece.
std::vector<SyllablePath> parse_piece(std::string_view piece, bool last_piece) {
    const auto& trie = trie::SyllableTrie::shared();
    const InitialsByLetter& by_letter = InitialsByLetter::shared();
    const std::size_t n = piece.size();
    // The positions' lists of a short piece are kept per thread with their
    // room, emptied, for the next keystroke's parse: every parse fills a
    // list at each position it redoes. A long piece's are its own and freed
    // as it goes, so that what stays is a few kilobytes at most.
    thread_local std::vector<std::vector<CompactPath>> kept_buckets;
    std::vector<std::vector<CompactPath>> own_buckets;
    const bool reuse = n < reused_positions;
    std::vector<std::vector<CompactPath>>& buckets = reuse ? kept_buckets : own_buckets;
    if (buckets.size() < n + 1) buckets.resize(n + 1);
    for (std::size_t i = 0; i <= n; ++i) buckets[i].clear();
    // A few states per thread: one keystroke parses the typed text, the head
    // before an English tail and corrected variants. The head is the typed
    // text of a few keystrokes before, whose state is still kept with eight.
    thread_local std::array<PieceState, 8> states;
    thread_local std::size_t oldest = 0;
    std::size_t start = 0;
    const PieceState* resumed = nullptr;
    for (const PieceState& state : states) {
        if (state.at > start && state.last_piece == last_piece && piece.starts_with(state.prefix)) {
            resumed = &state;
            start = state.at;
        }
    }
    if (resumed != nullptr) {
        std::copy(resumed->buckets.begin(), resumed->buckets.end(), buckets.begin() + static_cast<std::ptrdiff_t>(start));
    } else {
        buckets[0].emplace_back();
    }
    const std::size_t keep_at = n > resume_margin ? n - resume_margin : 0;
    Ends ends;
    for (std::size_t i = start; i < n; ++i) {
        if (i == keep_at && i > start) {
            PieceState& state = states[oldest];
            oldest = (oldest + 1) % states.size();
            state.prefix.assign(piece);
            state.last_piece = last_piece;
            state.at = i;
            state.buckets.assign(buckets.begin() + static_cast<std::ptrdiff_t>(i),
                                 buckets.begin() + static_cast<std::ptrdiff_t>(i + resume_margin));
        }
        auto& bucket = buckets[i];
        if (bucket.empty()) continue;
        std::string_view rest = piece.substr(i);
        ends.clear();
        trie::PrefixEnds walk = trie.prefix_ends(rest);
        for (std::uint8_t e : walk.view()) ends.push_back({e, true});
        auto collected = [&](std::size_t length, bool complete) {
            return std::any_of(ends.begin(), ends.end(),
                [&](const End& e) { return e.length == length && e.complete == complete; });
        };
        for (std::string_view initial : by_letter.starting(rest)) {
            if (rest.starts_with(initial) && !collected(initial.size(), true)) ends.push_back({initial.size(), false});
        }
        // The walk continues only over a rest of at most 6 letters, so an
        // unfinished tail fits the compact form too.
        if (last_piece && walk.continues && !walk.has_end(rest.size()) && !collected(rest.size(), false)) {
            ends.push_back({rest.size(), false});
        }
        for (const End& e : ends) {
            auto& target = buckets[i + e.length];
            const bool rare = is_rare(rest.substr(0, e.length));
            const auto code = static_cast<unsigned char>(e.length | (e.complete ? complete_bit : 0));
            // The same syllable after each path keeps their order: once one
            // is not kept, none after it is.
            for (const CompactPath& path : bucket) {
                const auto incomplete = static_cast<std::uint16_t>(path.incomplete + (e.complete ? 0 : 1));
                const auto rare_count = static_cast<std::uint16_t>(path.rare + (rare ? 1 : 0));
                if (!add_extended(target, path, code, incomplete, rare_count)) break;
            }
        }
        // Nothing reads this position again; long inputs would otherwise
        // keep every bucket alive.
        if (reuse) {
            bucket.clear();
        } else {
            std::vector<CompactPath>().swap(bucket);
        }
    }
    std::vector<SyllablePath> out;
    out.reserve(buckets[n].size());
    for (const CompactPath& compact : buckets[n]) out.push_back(expand_compact(compact, piece));
    buckets[n].clear();
    return out;
}

std::vector<SyllablePath> combine(const std::vector<SyllablePath>& accumulated,
                                  const std::vector<SyllablePath>& piece) {
    std::vector<SyllablePath> out;
    out.reserve(accumulated.size() * piece.size());
    for (const SyllablePath& head : accumulated) {
        for (const SyllablePath& tail : piece) {
            SyllablePath joined;
            joined.reserve(head.size() + tail.size());
            joined.insert(joined.end(), head.begin(), head.end());
            joined.insert(joined.end(), tail.begin(), tail.end());
            out.push_back(std::move(joined));
        }
    }
    return out;
}

}  // namespace

PathRankKey path_rank_key(const SyllablePath& path) {
    PathRankKey key;
    key.syllables = path.size();
    key.lengths.reserve(path.size());
    for (const Syllable& s : path) {
        if (!s.complete) ++key.incomplete;
        if (is_rare(s.text)) ++key.rare;
        key.lengths.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(s.text.size(), 255)));
    }
    return key;
}

void prune_paths(std::vector<SyllablePath>& paths) {
    std::stable_sort(paths.begin(), paths.end(), rank_less);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (paths.size() > max_paths) paths.resize(max_paths);
}

namespace {

PinyinParse parse_uncached(std::string_view text) {
    std::string_view trimmed = base::text::trim(text);
    if (trimmed.empty()) return base::err(PinyinParseError::empty());
    // Nearly every text is one piece of letters: parsed as it is, without
    // decoding its characters or listing its pieces.
    if (std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        std::vector<SyllablePath> paths = parse_piece(trimmed, true);
        if (paths.empty()) return base::err(PinyinParseError::not_syllabic());
        return paths;
    }
    std::size_t position = 0;
    for (char32_t c : base::text::scalars(trimmed)) {
        ++position;
        if (!(c >= U'a' && c <= U'z') && c != U'\'') return base::err(PinyinParseError::invalid_char(c, position));
    }
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start <= trimmed.size();) {
        std::size_t stop = trimmed.find('\'', start);
        if (stop == std::string_view::npos) stop = trimmed.size();
        if (stop > start) pieces.push_back(trimmed.substr(start, stop - start));
        start = stop + 1;
    }
    if (pieces.empty()) return base::err(PinyinParseError::not_syllabic());
    // A piece's paths come ranked, distinct and at most 8 already.
    if (pieces.size() == 1) {
        std::vector<SyllablePath> paths = parse_piece(pieces.front(), true);
        if (paths.empty()) return base::err(PinyinParseError::not_syllabic());
        return paths;
    }
    std::vector<SyllablePath> result(1);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::vector<SyllablePath> paths = parse_piece(pieces[k], k + 1 == pieces.size());
        if (paths.empty()) return base::err(PinyinParseError::not_syllabic());
        result = combine(result, paths);
        // Pruning after each piece keeps the same best 8 (a path's order is
        // decided by its pieces' orders) and stops many pieces from
        // multiplying into 8^k paths.
        prune_paths(result);
    }
    return result;
}

}  // namespace

std::shared_ptr<const PinyinParse> parse_pinyin_shared(std::string_view text) {
    // One keystroke's query parses the same typed text several times (the
    // English tail check, the query itself, the sentence placement), with
    // the head before an English tail and corrected variants in between;
    // the parse depends on the text alone, so the last few are kept per
    // thread, the oldest replaced first: eight, which still hold a head
    // typed as the whole text a few keystrokes before. A slot replaced while
    // a caller still reads its parse leaves that parse to the caller.
    struct Kept {
        std::string text;
        std::shared_ptr<const PinyinParse> parsed;
    };
    constexpr std::size_t kept_count = 8;
    thread_local std::array<Kept, kept_count> kept;
    thread_local std::size_t oldest = 0;
    for (const Kept& k : kept) {
        if (k.parsed && k.text == text) return k.parsed;
    }
    auto parsed = std::make_shared<const PinyinParse>(parse_uncached(text));
    Kept& slot = kept[oldest];
    oldest = (oldest + 1) % kept_count;
    slot.text.assign(text);
    slot.parsed = parsed;
    return parsed;
}

PinyinParse parse_pinyin(std::string_view text) { return *parse_pinyin_shared(text); }

namespace {

// Walks the positions that complete syllables reach from the start of the
// text, handing each with its rest and the trie walk over it to `stop`;
// true when `stop` does, else whether the end is reached.
// `reachable` ends with the positions reached; those past a stop are not
// walked.
template <class Stop>
bool whole_syllables_reach(std::string_view text, Stop stop, std::vector<bool>& reachable) {
    const auto& trie = trie::SyllableTrie::shared();
    reachable.assign(text.size() + 1, false);
    reachable[0] = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!reachable[i]) continue;
        const std::string_view rest = text.substr(i);
        const trie::PrefixEnds walk = trie.prefix_ends(rest);
        if (stop(i, rest, walk)) return true;
        for (std::uint8_t e : walk.view()) reachable[i + e] = true;
    }
    return reachable[text.size()];
}

template <class Stop>
bool whole_syllables_reach(std::string_view text, Stop stop) {
    // Asked several times a keystroke, of the typed text and its variants:
    // the thread keeps the bits of a text typed by hand.
    constexpr std::size_t kept_bits = 4096;
    thread_local std::vector<bool> reachable;
    const bool reached = whole_syllables_reach(text, stop, reachable);
    if (reachable.capacity() > kept_bits) std::vector<bool>().swap(reachable);
    return reached;
}

constexpr auto never_stop = [](std::size_t, std::string_view, const trie::PrefixEnds&) { return false; };

}  // namespace

bool is_fully_syllabic(std::string_view text) {
    if (text.empty()) return false;
    return whole_syllables_reach(text, never_stop);
}

std::vector<bool> fully_syllabic_prefixes(std::string_view text) {
    std::vector<bool> reachable;
    whole_syllables_reach(text, never_stop, reachable);
    reachable[0] = false;
    return reachable;
}

bool may_split_into_syllables(std::string_view text) {
    if (text.empty()) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return true;
    // The rest as the one unfinished syllable at the end, as parse_piece
    // makes it.
    return whole_syllables_reach(text, [](std::size_t i, std::string_view rest, const trie::PrefixEnds& walk) {
        if (i == 0) return false;
        if (std::find(initials.begin(), initials.end(), rest) != initials.end()) return true;
        return walk.continues && !walk.has_end(rest.size());
    });
}

std::string display_syllable(std::string_view syllable) {
    if (syllable.size() < 2) return std::string(syllable);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    char first = lower(syllable[0]);
    char second = lower(syllable[1]);
    std::string_view replacement;
    if (second == 'v') {
        if (first == 'j' || first == 'q' || first == 'x' || first == 'y') {
            replacement = upper(syllable[1]) ? "U" : "u";
        } else if (first == 'l' || first == 'n') {
            replacement = upper(syllable[1]) ? "Ü" : "ü";
        }
    } else if (syllable.size() >= 3 && second == 'u' && lower(syllable[2]) == 'e' && (first == 'l' || first == 'n')) {
        replacement = upper(syllable[1]) ? "Ü" : "ü";
    }
    if (replacement.empty()) return std::string(syllable);
    std::string out;
    out.reserve(syllable.size() + 1);
    out += syllable[0];
    out += replacement;
    out += syllable.substr(2);
    return out;
}

std::vector<std::string> display_syllables_plain(const std::vector<std::string>& syllables) {
    std::vector<std::string> out;
    out.reserve(syllables.size());
    for (const std::string& s : syllables) {
        std::string shown;
        for (char c : s) {
            if (c == 'v') {
                shown += "ü";
            } else {
                shown += c;
            }
        }
        out.push_back(std::move(shown));
    }
    return out;
}

std::vector<std::pair<std::string, bool>> syllable_spellings(const SyllablePath& path) {
    std::vector<std::pair<std::string, bool>> out;
    syllable_spellings_into(path, out);
    return out;
}

void syllable_spellings_into(const SyllablePath& path, std::vector<std::pair<std::string, bool>>& out) {
    out.resize(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out[i].first.assign(dictionary::pinyin::normalize_syllable(path[i].text));
        out[i].second = path[i].complete;
    }
}

namespace {

// Which prefixes text[0, L) could parse, for every L at once. A piece's
// parse keeps at least one path at every position it reaches, so it fails
// exactly when no chain of steps (a syllable, an initial, and in the last
// piece an unfinished syllable at its end) crosses it; a step reads only
// the letters it spans, so the positions a prefix reaches are those the
// whole text reaches up to its end. Reading that off once costs a few
// trie walks a letter instead of one parse a cut, which made long
// unparsable tails quadratic.
std::vector<bool> parsable_prefixes(std::string_view text) {
    const auto& trie = trie::SyllableTrie::shared();
    const std::size_t n = text.size();
    std::vector<bool> out(n + 1, false);
    bool seen_piece = false;
    // Every piece before the current one parses whole.
    bool whole_before = true;
    // A prefix that ends in apostrophes parses as its last piece does.
    bool after_piece = false;
    for (std::size_t start = 0; start <= n;) {
        std::size_t stop = text.find('\'', start);
        if (stop == std::string_view::npos) stop = n;
        if (stop > start) {
            const std::string_view piece = text.substr(start, stop - start);
            const std::size_t m = piece.size();
            std::vector<bool> reach(m + 1, false);
            // Where an unfinished syllable may end the last piece.
            std::vector<bool> unfinished(m + 1, false);
            reach[0] = true;
            for (std::size_t i = 0; i < m; ++i) {
                if (!reach[i]) continue;
                const std::string_view rest = piece.substr(i);
                const trie::PrefixEnds walk = trie.prefix_ends(rest);
                for (std::uint8_t e : walk.view()) reach[i + e] = true;
                for (std::string_view initial : initials) {
                    if (rest.starts_with(initial)) reach[i + initial.size()] = true;
                }
                for (std::size_t len = 1; len <= 6 && i + len <= m; ++len) {
                    if (!trie.prefix_ends(rest.substr(0, len)).continues) break;
                    unfinished[i + len] = true;
                }
            }
            for (std::size_t len = 1; len <= m; ++len) out[start + len] = whole_before && (reach[len] || unfinished[len]);
            after_piece = out[stop];
            whole_before = whole_before && reach[m];
            seen_piece = true;
        }
        if (stop < n) out[stop + 1] = seen_piece && after_piece;
        start = stop + 1;
    }
    return out;
}

}  // namespace

std::optional<PrefixParse> parse_longest_prefix(std::string_view text) {
    auto whole = parse_pinyin(text);
    if (whole.ok()) return PrefixParse{std::move(*whole), 0};
    if (whole.error().kind != PinyinParseError::Kind::NotSyllabic) return std::nullopt;
    // Only a text that trimming leaves alone maps prefixes to prefixes; it
    // holds only letters and apostrophes, or the parse would have said so.
    const bool plain = base::text::trim(text).size() == text.size();
    const std::vector<bool> could = plain ? parsable_prefixes(text) : std::vector<bool>();
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        if (plain && !could[text.size() - cut]) continue;
        auto prefix = parse_pinyin(text.substr(0, text.size() - cut));
        if (prefix.ok()) return PrefixParse{std::move(*prefix), cut};
    }
    return std::nullopt;
}

std::string describe_path(const SyllablePath& path) {
    std::string out;
    for (const Syllable& s : path) {
        if (!out.empty()) out += ' ';
        out += s.text;
        if (!s.complete) out += '*';
    }
    return out;
}

}  // namespace veltrana::core::parser
