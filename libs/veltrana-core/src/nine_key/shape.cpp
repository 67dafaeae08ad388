/*
 * Splits nine-key input, a mix of digits, letters and apostrophes, into ranked paths of segments,
 * and lists the spellings that can be chosen for one of them. segment() works from left to right,
 * asking segment_options() what each chunk could be and letting merge_paths() keep the best paths
 * at each position. From a finished path, syllable_choices() offers alternatives for the first
 * ambiguous segment, and pinned_texts() picks the text to show for each segment. Lookups go
 * through the shared NineKeyTable by digit key and are then filtered by the letters actually
 * typed.
 */
#include "veltrana-core/nine_key/shape.hpp"

#include <algorithm>
#include <limits>

namespace veltrana::core::nine_key {

namespace {

// The interjections spelled with two letters or more, in table order.
constexpr std::string_view long_interjections[] = {"ng", "hng", "hm"};

std::vector<std::string> matching(const std::vector<std::string_view>& list, std::string_view chunk) {
    std::vector<std::string> out;
    for (auto option : list) {
        if (chunk_matches(chunk, option)) out.emplace_back(option);
    }
    return out;
}

std::size_t incomplete_count(const NineKeyPath& path) {
    return static_cast<std::size_t>(std::count_if(path.begin(), path.end(), [](const auto& s) { return !s.complete; }));
}

// Fewer segments, fewer incomplete ones, then longer segments first.
bool path_before(const NineKeyPath& a, const NineKeyPath& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    auto ia = incomplete_count(a);
    auto ib = incomplete_count(b);
    if (ia != ib) return ia < ib;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].length != b[i].length) return a[i].length > b[i].length;
    }
    // Full ties compare as equal, so the stable sort in merge_paths() leaves the path that arrived
    // first in front.
    return false;
}

void add_once(std::vector<std::string>& out, std::string_view text) {
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
}

// As the largest possible index, this rank sorts spellings that no candidate uses behind those
// that one does.
constexpr std::size_t unused = std::numeric_limits<std::size_t>::max();

}  // namespace

// Returns nothing when no spelling fits the chunk. The last chunk may be any prefix, since more
// keys may follow; an earlier one has to be a full syllable or, failing that, an initial.
std::optional<NineKeySegment> segment_options(const NineKeyTable& table, std::string_view chunk, std::size_t start,
                                              bool is_last, bool at_boundary) {
    NineKeySegment seg;
    seg.start = start;
    seg.length = chunk.size();
    // This compares the typed text itself, so "ng" qualifies but the digits "64" do not. In "xing"
    // the chunk "ng" starts at 2, which is no boundary, and goes to the table instead.
    if (at_boundary && chunk.size() >= 2 &&
        std::find(std::begin(long_interjections), std::end(long_interjections), chunk) != std::end(long_interjections)) {
        seg.options = {std::string(chunk)};
        seg.complete = true;
        return seg;
    }
    auto key = chunk_key(chunk);
    auto whole = matching(NineKeyTable::list(table.full, key), chunk);
    if (is_last) {
        seg.options = matching(NineKeyTable::list(table.prefixes, key), chunk);
        seg.loose = true;
    } else if (!whole.empty()) {
        seg.options = whole;
    } else {
        seg.options = matching(NineKeyTable::list(table.initials, key), chunk);
        seg.loose = true;
    }
    if (seg.options.empty()) return std::nullopt;
    // For the last chunk the options come from the prefixes, yet it still counts as complete when
    // a full syllable matches too.
    seg.complete = !whole.empty();
    return seg;
}

void merge_paths(std::vector<NineKeyPath>& at_position, std::vector<NineKeyPath> new_paths) {
    for (auto& p : new_paths) at_position.push_back(std::move(p));
    // Sorting before the cut means that the lowest-ranked paths are the ones dropped. Cutting at
    // every position also stops the number of paths from multiplying along the input.
    if (at_position.size() >= 2) std::stable_sort(at_position.begin(), at_position.end(), path_before);
    if (at_position.size() > max_paths) at_position.resize(max_paths);
}

NineKeySegmentation segment(std::string_view input) {
    const auto& table = NineKeyTable::shared();
    auto n = input.size();
    // lists[e] holds the best paths that cover input[0, e). The single empty path at 0 is the seed
    // that the first segment extends.
    std::vector<std::vector<NineKeyPath>> lists(n + 1);
    lists[0].emplace_back();
    for (std::size_t e = 0; e < n; ++e) {
        if (lists[e].empty()) continue;
        if (input[e] == '\'') {
            // Paths cross an apostrophe unchanged. One at the very start passes nothing on, so
            // such input is returned whole as the unread rest.
            if (e > 0) merge_paths(lists[e + 1], lists[e]);
            continue;
        }
        bool at_boundary = e == 0 || input[e - 1] == '\'';
        for (std::size_t h = e + 1; h <= std::min(n, e + max_chunk); ++h) {
            // Every longer chunk from here would contain the apostrophe as well, so the loop ends;
            // a chunk that merely has no match is skipped, because a longer one may fit.
            if (input[h - 1] == '\'') break;
            auto seg = segment_options(table, input.substr(e, h - e), e, h == n, at_boundary);
            if (!seg) continue;
            std::vector<NineKeyPath> extended = lists[e];
            for (auto& path : extended) path.push_back(*seg);
            merge_paths(lists[h], std::move(extended));
        }
    }
    // The furthest position reached wins, and the input after it is returned as unread. Stopping
    // at 1 leaves out the seed path and keeps the unsigned index from wrapping.
    for (std::size_t i = n; i >= 1; --i) {
        if (!lists[i].empty()) return {std::move(lists[i]), std::string(input.substr(i))};
    }
    return {{}, std::string(input)};
}

std::vector<std::string> syllables_at(const NineKeyTable& table, std::string_view input, std::size_t start) {
    std::vector<std::string> out;
    auto n = input.size();
    if (start >= n) return out;
    // Going from the longest chunk down puts longer readings first, and add_once() keeps that
    // earlier place when a spelling turns up again.
    for (auto e = std::min(n, start + max_chunk); e > start; --e) {
        auto chunk = input.substr(start, e - start);
        if (chunk.find('\'') != std::string_view::npos) continue;
        auto key = chunk_key(chunk);
        for (auto option : NineKeyTable::list(table.full, key)) {
            if (chunk_matches(chunk, option)) add_once(out, option);
        }
        for (auto word : long_interjections) {
            // Keys are compared here, so digits reach the interjections too: "64" is the key of
            // "ng".
            if (letters_to_digits(word) == key && chunk_matches(chunk, word)) add_once(out, word);
        }
        // A single key also offers its bare letters. A digit offers all that the table lists for
        // it, a typed letter only itself.
        if (chunk.size() == 1) {
            bool digit = chunk[0] >= '0' && chunk[0] <= '9';
            for (auto option : NineKeyTable::list(table.prefixes, key)) {
                if (digit || option.front() == chunk[0]) add_once(out, option);
            }
        }
    }
    return out;
}

std::vector<std::string> syllable_choices(std::string_view input, const NineKeyPath* path,
                                          std::span<const std::vector<std::string>> candidate_syllables) {
    if (!path) return {};
    auto it = std::find_if(path->begin(), path->end(), [](const auto& s) { return s.options.size() >= 2; });
    if (it == path->end()) return {};
    auto j = static_cast<std::size_t>(it - path->begin());
    // The first candidate whose syllable at j passes the test, or `unused`.
    auto first_candidate = [&](auto&& test) {
        for (std::size_t c = 0; c < candidate_syllables.size(); ++c) {
            const auto& syllables = candidate_syllables[c];
            if (j < syllables.size() && test(syllables[j])) return c;
        }
        return unused;
    };

    struct Ranked {
        std::string text;
        std::size_t rank;
        std::size_t order;
    };
    std::vector<Ranked> own;
    for (std::size_t i = 0; i < it->options.size(); ++i) {
        const auto& o = it->options[i];
        // An option may be just an initial or a prefix, so a candidate syllable that begins with
        // it counts: "zh" gets the rank of the first candidate with, say, "zhong" at j.
        own.push_back({o, first_candidate([&](const std::string& s) { return s.starts_with(o); }), i});
    }
    std::sort(own.begin(), own.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.text != b.text) return a.text < b.text;
        return a.order < b.order;
    });

    std::vector<Ranked> more;
    auto others = syllables_at(NineKeyTable::shared(), input, it->start);
    for (std::size_t i = 0; i < others.size(); ++i) {
        const auto& o = others[i];
        if (std::any_of(own.begin(), own.end(), [&](const Ranked& r) { return r.text == o; })) continue;
        // These are whole spellings, so only an equal syllable gives a rank: "xian" does not raise
        // "xi".
        more.push_back({o, first_candidate([&](const std::string& s) { return s == o; }), i});
    }
    std::sort(more.begin(), more.end(), [](const Ranked& a, const Ranked& b) {
        if (a.text.size() != b.text.size()) return a.text.size() > b.text.size();
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.text != b.text) return a.text < b.text;
        return a.order < b.order;
    });

    std::vector<std::string> out;
    for (auto& r : own) out.push_back(std::move(r.text));
    for (auto& r : more) out.push_back(std::move(r.text));
    return out;
}

// The returned views point into the options of `path`, which has to outlive them. `offset` is
// added to each segment's start to get a position comparable with the pins' starts.
std::vector<std::string_view> pinned_texts(const NineKeyPath& path, std::span<const NineKeyPin> pins,
                                           std::size_t offset) {
    std::vector<std::string_view> out;
    out.reserve(path.size());
    for (const auto& seg : path) {
        std::string_view shown = seg.options.empty() ? std::string_view{} : std::string_view(seg.options.front());
        auto b = seg.start + offset;
        auto pin = std::find_if(pins.begin(), pins.end(),
                                [&](const NineKeyPin& p) { return p.start <= b && b < p.start + p.text.size(); });
        if (pin != pins.end()) {
            // For a pin "nihao" at 0 and a segment at 2, the remaining text is "hao". The first
            // option it begins with is shown, so the order of the options decides between "ha" and
            // "hao".
            auto pinned = std::string_view(pin->text).substr(b - pin->start);
            for (const auto& o : seg.options) {
                if (pinned.starts_with(o)) {
                    shown = o;
                    break;
                }
            }
        }
        out.push_back(shown);
    }
    return out;
}

}  // namespace veltrana::core::nine_key
