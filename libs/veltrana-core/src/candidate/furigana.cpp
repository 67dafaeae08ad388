#include "veltrana-core/candidate/furigana.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cstddef>

namespace veltrana::core::candidate::furigana {

namespace {

constexpr std::size_t max_groups = 64;
constexpr std::size_t max_reading_chars = 256;

struct Group {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool kanji = false;
    // The group's code points, for matching plain groups in the reading.
    std::vector<char32_t> scalars;
};

std::vector<Group> groups_of(std::string_view text) {
    std::vector<Group> groups;
    for (const auto [offset, length, c] : base::text::scalar_indices(text)) {
        const bool kanji = is_kanji(c);
        if (groups.empty() || groups.back().kanji != kanji) groups.push_back(Group{offset, offset, kanji, {}});
        groups.back().end = offset + length;
        groups.back().scalars.push_back(c);
    }
    return groups;
}

// The reading as code points with the byte offset of each and of its end.
struct Reading {
    std::string_view text;
    std::vector<char32_t> scalars;
    std::vector<std::size_t> offsets;

    std::string_view slice(std::size_t from, std::size_t to) const {
        return text.substr(offsets[from], offsets[to] - offsets[from]);
    }
};

// Assigns the reading from `at` on to the groups from `g` on; each group's
// reading end goes to `ends`. Depth first, shortest readings first. A state
// (group, position) that failed once fails again, so `dead` remembers it and
// the search stays polynomial; the depth is the number of groups.
class Aligner {
public:
    Aligner(const std::vector<Group>& groups, const std::vector<char32_t>& reading)
        : ends(groups.size(), 0), groups_(groups), reading_(reading),
          dead_((groups.size() + 1) * (reading.size() + 1), false) {}

    bool assign(std::size_t g, std::size_t at) {
        const std::size_t n = reading_.size();
        if (g == groups_.size()) return at == n;
        std::vector<bool>::reference dead = dead_[g * (n + 1) + at];
        if (dead) return false;
        const bool ok = try_group(g, at);
        if (!ok) dead = true;
        return ok;
    }

    std::vector<std::size_t> ends;

private:
    bool try_group(std::size_t g, std::size_t at) {
        const std::size_t n = reading_.size();
        const Group& group = groups_[g];
        if (!group.kanji) {
            const std::size_t len = group.scalars.size();
            if (n - at < len || !std::equal(group.scalars.begin(), group.scalars.end(), reading_.begin() + at)) {
                return false;
            }
            ends[g] = at + len;
            return assign(g + 1, at + len);
        }
        // The last group takes all that is left, and needs some.
        if (g + 1 == groups_.size()) {
            ends[g] = n;
            return at < n;
        }
        for (std::size_t end = at + 1; end <= n; ++end) {
            ends[g] = end;
            if (assign(g + 1, end)) return true;
        }
        return false;
    }

    const std::vector<Group>& groups_;
    const std::vector<char32_t>& reading_;
    std::vector<bool> dead_;
};

}  // namespace

std::vector<FuriganaSegment> segments(const Sense& sense) {
    if (!sense.reading) return {FuriganaSegment{sense.text, std::nullopt}};
    return align(sense.text, *sense.reading);
}

std::vector<FuriganaSegment> align(std::string_view text, std::string_view reading) {
    const std::vector<Group> groups = groups_of(text);
    bool any_kanji = false;
    for (const Group& group : groups) any_kanji = any_kanji || group.kanji;
    if (!any_kanji) return {FuriganaSegment{std::string(text), std::nullopt}};

    const FuriganaSegment whole{std::string(text), std::string(reading)};
    Reading r{reading, {}, {}};
    for (const auto [offset, length, c] : base::text::scalar_indices(reading)) {
        r.scalars.push_back(c);
        r.offsets.push_back(offset);
    }
    r.offsets.push_back(reading.size());
    // Senses are words and short phrases; anything longer is not split, so
    // that a stray long text costs neither deep recursion nor a big table.
    if (groups.size() > max_groups || r.scalars.size() > max_reading_chars) return {whole};

    Aligner aligner(groups, r.scalars);
    if (!aligner.assign(0, 0)) return {whole};
    const std::vector<std::size_t>& ends = aligner.ends;

    std::vector<FuriganaSegment> out;
    out.reserve(groups.size());
    std::size_t at = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        FuriganaSegment segment{std::string(text.substr(group.begin, group.end - group.begin)), std::nullopt};
        if (groups[g].kanji) segment.reading = std::string(r.slice(at, ends[g]));
        out.push_back(std::move(segment));
        at = ends[g];
    }
    return out;
}

}  // namespace veltrana::core::candidate::furigana
