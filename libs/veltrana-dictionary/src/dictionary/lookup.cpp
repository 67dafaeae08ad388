// Lookups of the main dictionary. Every keystroke of pinyin input goes
// through here, so a lookup works on the sorted index with binary searches and
// one key buffer that stays on the stack for usual queries, and results view
// the arenas instead of copying text.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "dictionary/internal.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_set>

namespace veltrana::dictionary {
namespace {

// Ranges up to this size are tested record by record, which is cheaper than
// narrowing them position by position.
constexpr std::size_t scan_limit = 48;

// The query key built so far. Usual queries fit the inline storage, so a
// lookup allocates nothing but its results.
class KeyBuffer {
public:
    explicit KeyBuffer(std::size_t capacity) {
        if (capacity > inline_.size()) grow(capacity);
    }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    void truncate(std::size_t n) { size_ = std::min(n, size_); }
    void append(std::string_view s) {
        if (size_ + s.size() > capacity_) grow(std::max(capacity_ * 2, size_ + s.size()));
        if (!s.empty()) std::memcpy(data_ + size_, s.data(), s.size());
        size_ += s.size();
    }
    void push(char c) { append(std::string_view(&c, 1)); }

private:
    void grow(std::size_t capacity) {
        std::string bigger(capacity, '\0');
        if (size_ > 0) std::memcpy(bigger.data(), data_, size_);
        heap_ = std::move(bigger);
        data_ = heap_.data();
        capacity_ = capacity;
    }

    std::array<char, 128> inline_{};
    std::string heap_;
    char* data_ = inline_.data();
    std::size_t size_ = 0;
    std::size_t capacity_ = inline_.size();
};

// The ways callers hold their positions, seen through one interface:
// size(), count(k) alternatives of position k, at(k, i).
struct NestedLists {
    const std::vector<std::vector<SyllablePattern>>& positions;
    std::size_t size() const { return positions.size(); }
    std::size_t count(std::size_t k) const { return positions[k].size(); }
    SyllablePattern at(std::size_t k, std::size_t i) const { return positions[k][i]; }
};

struct Slices {
    std::span<const std::span<const SyllablePattern>> positions;
    std::size_t size() const { return positions.size(); }
    std::size_t count(std::size_t k) const { return positions[k].size(); }
    SyllablePattern at(std::size_t k, std::size_t i) const { return positions[k][i]; }
};

struct OnePerPosition {
    std::span<const SyllablePattern> patterns;
    std::size_t size() const { return patterns.size(); }
    std::size_t count(std::size_t) const { return 1; }
    SyllablePattern at(std::size_t k, std::size_t) const { return patterns[k]; }
};

struct PlainSyllables {
    std::span<const std::string_view> syllables;
    bool last_is_prefix = false;
    std::size_t size() const { return syllables.size(); }
    std::size_t count(std::size_t) const { return 1; }
    SyllablePattern at(std::size_t k, std::size_t) const {
        return {syllables[k], !(last_is_prefix && k + 1 == syllables.size())};
    }
};

// `a` already normalised; keys are canonical once a dictionary is loaded.
bool matches(const SyllablePattern& a, std::string_view piece) { return pinyin::canonical_match(a.syllable, a.exact, piece); }

// The key from byte `at` on; empty for a key shorter than that, which only an
// index out of order (not checked when opening) can put in a prefix range.
std::string_view tail(std::string_view key, std::size_t at) { return at <= key.size() ? key.substr(at) : std::string_view(); }

// Elements set up in place, inline while they are few: a walk is set up
// for every lookup of every keystroke, and allocating its positions and
// their alternatives cost about as much as many a short walk itself.
template <class T, std::size_t N>
class SmallArray {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    SmallArray() = default;
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    // n value-initialised elements, the previous ones dropped.
    void assign(std::size_t n) {
        if (n > N) {
            heap_ = std::make_unique<T[]>(n);
            data_ = heap_.get();
        } else if (n > 0) {
            T* first = reinterpret_cast<T*>(inline_.data());
            std::uninitialized_value_construct_n(first, n);
            data_ = std::launder(first);
        } else {
            data_ = nullptr;
        }
    }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    alignas(T) std::array<std::byte, N * sizeof(T)> inline_;
    std::unique_ptr<T[]> heap_;
    T* data_ = nullptr;
};

// One alternative of a position, normalised, with the syllable ids it
// covers when the position is one the syllable table indexes.
struct Alternative : SyllablePattern {
    // Ids [id_lo, id_hi) of the syllables that begin with it; `indexed`
    // clear when the table cannot answer for it (a space in its text, or a
    // later position).
    std::uint32_t id_lo = 0;
    std::uint32_t id_hi = 0;
    bool indexed = false;
    // The syllable itself has id id_lo.
    bool present = false;
    // Normalised and, where the table can answer, indexed.
    bool ready = false;
};

// Where a range asked for lies in the syllable table: the whole index (the
// first position), the keys after a group's whole syllable (the second), or
// neither, for which the key text is searched.
struct Place {
    enum class Level : std::uint8_t { None, First, Second };
    Level level = Level::None;
    std::size_t group = 0;
};

// The table's entries an alternative matched at a place: groups [first,
// last) at the first level, children of `group` at the second.
struct Nodes {
    Place::Level level = Place::Level::None;
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t group = 0;
};

// What every walk over the sorted index needs: the positions' alternatives,
// normalised once (the scans test every alternative against many keys), and
// the key built so far. A position is normalised when the walk first comes
// to it: most walks end within the first positions of a long input, and a
// walk resumed from a frontier never reads those before it.
class Walk {
protected:
    using Table = detail::SyllableLevels;

    // The walk keeps a copy of `positions` (a view of the caller's), which
    // may be a temporary, to read each position from when it comes to it.
    template <class Positions>
    Walk(const Dictionary& dict, const Table* table, const Positions& positions)
        : dict_(dict), table_(table), fetch_(&fetch_from<Positions>), buffer_(6 * positions.size()) {
        static_assert(sizeof(Positions) <= sizeof(source_) && std::is_trivially_destructible_v<Positions>);
        ::new (static_cast<void*>(source_.data())) Positions(positions);
        positions_ = positions.size();
        first_.assign(positions_ + 1);
        std::size_t total = 0;
        for (std::size_t k = 0; k < positions_; ++k) {
            first_[k] = total;
            total += positions.count(k);
        }
        first_[positions_] = total;
        patterns_.assign(total);
    }

    std::size_t size() const { return positions_; }
    std::size_t count(std::size_t k) const { return first_[k + 1] - first_[k]; }
    // Position k's alternatives are read only after ready(k).
    const Alternative& at(std::size_t k, std::size_t i) const { return patterns_[first_[k] + i]; }
    void ready(std::size_t k) {
        const std::size_t begin = first_[k];
        const std::size_t end = first_[k + 1];
        if (begin == end || patterns_[begin].ready) return;
        for (std::size_t j = begin; j < end; ++j) {
            Alternative& a = patterns_[j];
            static_cast<SyllablePattern&>(a) = fetch_(source_.data(), k, j - begin);
            a.syllable = pinyin::normalize_syllable(a.syllable);
            if (k < 2 && table_ != nullptr) index(a);
            a.ready = true;
        }
    }
    std::string_view key(std::size_t t) const { return dict_.key_at(t); }
    // The place of the first position.
    Place whole_index() const { return {table_ != nullptr ? Place::Level::First : Place::Level::None, 0}; }
    // Every range asked for while position k is filled lies inside that
    // position's range, whose keys all begin with the first `shared` bytes
    // (and inside an alternative's range, whose keys begin with it too).
    std::pair<std::size_t, std::size_t> range(std::size_t lo, std::size_t hi, std::size_t shared) const {
        return dict_.prefix_range_sharing(buffer_.view(), shared, lo, hi);
    }
    // Each alternative of position k that some key in [lo, hi) begins with,
    // with where it starts in the key, its range and, when the table found
    // it, its entries there; the buffer then holds the key up to the
    // alternative, and it is restored afterwards.
    template <class Visit>
    void for_each_alternative(std::size_t k, std::size_t lo, std::size_t hi, Place place, Visit visit) {
        ready(k);
        const std::size_t start = buffer_.size();
        for (std::size_t i = 0; i < count(k); ++i) {
            const Alternative& a = at(k, i);
            buffer_.truncate(start);
            buffer_.append(a.syllable);
            Nodes nodes;
            std::size_t rlo = 0;
            std::size_t rhi = 0;
            if (place.level != Place::Level::None && a.indexed) {
                nodes = find(place, a);
                if (nodes.first < nodes.last) {
                    rlo = node_lo(nodes, nodes.first);
                    rhi = node_hi(nodes, nodes.last - 1);
                }
            } else {
                std::tie(rlo, rhi) = range(lo, hi, start);
            }
            if (rlo < rhi) visit(a, start, rlo, rhi, nodes);
        }
        buffer_.truncate(start);
    }
    // For an exact alternative over its range [lo, hi), the buffer holding
    // the key up to it: the range of the keys that go on after it, with the
    // place of that range; the buffer then ends in a space.
    std::pair<std::size_t, std::size_t> after_exact(const Alternative& a, std::size_t start, std::size_t lo,
                                                    std::size_t hi, const Nodes& nodes, Place& next) {
        buffer_.push(' ');
        next = {};
        if (nodes.level == Place::Level::None) return range(lo, hi, start + a.syllable.size());
        if (!a.present || id(nodes, nodes.first) != a.id_lo) return {lo, lo};
        return after_node(nodes, nodes.first, next);
    }
    // For a prefix alternative over its range [lo, hi): each whole syllable
    // the range's keys begin with, once, with its first key t, whether that
    // key is the syllable alone, the range of the keys that go on after it
    // and that range's place; the buffer then holds the syllable and a space.
    template <class Visit>
    void for_each_syllable(std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi,
                           const Nodes& nodes, Visit visit) {
        if (nodes.level != Place::Level::None) {
            for (std::size_t j = nodes.first; j < nodes.last; ++j) {
                buffer_.truncate(start);
                buffer_.append(table_->syllables[id(nodes, j)]);
                buffer_.push(' ');
                Place next;
                auto [slo, shi] = after_node(nodes, j, next);
                visit(node_lo(nodes, j), slo != node_lo(nodes, j), slo, shi, next);
            }
            return;
        }
        std::size_t t = lo;
        while (t < hi) {
            std::string_view k_text = key(t);
            std::string_view rest = tail(k_text, start);
            buffer_.truncate(start);
            buffer_.append(rest.substr(0, rest.find(' ')));
            bool whole = k_text.size() == buffer_.size();
            buffer_.push(' ');
            auto [slo, shi] = range(t, hi, start + a.syllable.size());
            visit(t, whole, slo, shi, Place{});
            t = std::max(shi, t + 1);
        }
    }
    // Each step of `from`, which stood after from.depth positions, as the
    // walk met it: `range(lo, hi, place)` with the buffer holding the key up
    // to the range, or `scanned(t, piece, end)` for a scanned key whose next
    // syllable, `piece`, matches the position after the frontier.
    template <class Range, class Scanned>
    void go_on_from(const RunsFrontier& from, Range range, Scanned scanned) {
        const std::size_t k = from.depth;
        for (const RunsFrontier::Step& step : from.steps) {
            if (step.scanned) {
                const std::string_view text = key(step.lo);
                if (step.at > text.size()) continue;
                SyllableRange pieces(text.substr(step.at));
                auto piece = pieces.begin();
                if (any_matches(k, *piece)) scanned(step.lo, piece, pieces.end());
                continue;
            }
            buffer_.truncate(0);
            buffer_.append(std::string_view(from.texts).substr(step.at, step.length));
            range(step.lo, step.hi, Place{static_cast<Place::Level>(step.level), step.group});
        }
    }
    bool any_matches(std::size_t k, std::string_view piece) {
        ready(k);
        for (std::size_t i = 0; i < count(k); ++i) {
            if (matches(at(k, i), piece)) return true;
        }
        return false;
    }

    const Dictionary& dict_;

private:
    void index(Alternative& a) const {
        if (a.syllable.find(' ') != std::string_view::npos) return;
        const Table::Ids ids = table_->ids_of(a.syllable);
        a.id_lo = ids.lo;
        a.id_hi = ids.hi;
        a.present = ids.present;
        a.indexed = true;
    }
    Nodes find(Place place, const Alternative& a) const {
        if (place.level == Place::Level::First) {
            return {Place::Level::First, table_->group_from[a.id_lo], table_->group_from[a.id_hi], 0};
        }
        const auto ids = table_->child_ids.begin();
        const auto first = ids + table_->child_first[place.group];
        const auto last = ids + table_->child_first[place.group + 1];
        const auto lo = std::partition_point(first, last, [&](std::uint16_t c) { return c < a.id_lo; });
        const auto hi = std::partition_point(lo, last, [&](std::uint16_t c) { return c < a.id_hi; });
        return {Place::Level::Second, static_cast<std::size_t>(lo - ids), static_cast<std::size_t>(hi - ids),
                place.group};
    }
    std::size_t id(const Nodes& nodes, std::size_t j) const {
        return nodes.level == Place::Level::First ? table_->group_ids[j] : table_->child_ids[j];
    }
    std::size_t node_lo(const Nodes& nodes, std::size_t j) const {
        return nodes.level == Place::Level::First ? table_->groups[j].lo : table_->child_lo[j];
    }
    std::size_t node_hi(const Nodes& nodes, std::size_t j) const {
        return nodes.level == Place::Level::First ? table_->groups[j].hi : table_->child_hi(nodes.group, j);
    }
    // Entry j's keys after its syllable alone, which comes first when some
    // key is just that.
    std::pair<std::size_t, std::size_t> after_node(const Nodes& nodes, std::size_t j, Place& next) const {
        const std::size_t lo = node_lo(nodes, j);
        const bool whole = key(lo).size() + 1 == buffer_.size();
        next = nodes.level == Place::Level::First ? Place{Place::Level::Second, j} : Place{};
        return {lo + (whole ? 1 : 0), node_hi(nodes, j)};
    }

    template <class Positions>
    static SyllablePattern fetch_from(const std::byte* source, std::size_t k, std::size_t i) {
        return std::launder(reinterpret_cast<const Positions*>(source))->at(k, i);
    }

    const Table* table_;
    alignas(std::max_align_t) std::array<std::byte, 24> source_{};
    SyllablePattern (*fetch_)(const std::byte*, std::size_t, std::size_t);
    // Inline for the longest span with a few alternatives a position.
    SmallArray<Alternative, 48> patterns_;
    // patterns_[first_[k], first_[k + 1]): the alternatives of position k.
    SmallArray<std::size_t, 17> first_;
    std::size_t positions_ = 0;

protected:
    KeyBuffer buffer_;
};

// The frontiers a walk keeps: keep[d - 1], when not null, the one after its
// first d positions, whose steps are the ranges and keys the walk meets
// there, in the order it meets them. Only the test whether a frontier is
// kept at a depth is inlined into the walks: inlined whole, the steps' making
// leaves the walks too large for the rest of them to stay inlined.
class Keeping {
public:
    // Frontiers deeper than `reach` positions, which the walk never comes
    // to, are left overflowed.
    [[gnu::noinline]] void start(std::span<RunsFrontier* const> keep, std::size_t reach) {
        keep_ = keep;
        for (std::size_t d = 0; d < keep_.size(); ++d) {
            if (keep_[d] == nullptr) continue;
            *keep_[d] = RunsFrontier{};
            keep_[d]->depth = d + 1;
            keep_[d]->overflowed = d + 1 > reach;
        }
    }
    RunsFrontier* kept(std::size_t depth) const {
        if (depth == 0 || depth > keep_.size()) return nullptr;
        RunsFrontier* frontier = keep_[depth - 1];
        return frontier != nullptr && !frontier->overflowed ? frontier : nullptr;
    }
    // The range [lo, hi) at `place`, whose keys begin with `text`, which the
    // walk narrows for the position after the first `depth`.
    void note_range(std::size_t depth, std::size_t lo, std::size_t hi, Place place, std::string_view text) {
        if (RunsFrontier* frontier = kept(depth); frontier != nullptr) add_range(*frontier, lo, hi, place, text);
    }
    // Key t of a scanned range, matching the first `depth` positions, whose
    // next syllable begins at byte `at` of `key`.
    void note_scanned(std::size_t depth, std::size_t t, std::string_view key, const char* at) {
        if (RunsFrontier* frontier = kept(depth); frontier != nullptr) add_scanned(*frontier, t, at - key.data());
    }

private:
    // Whether the steps of a frontier may take one more.
    static bool has_room(RunsFrontier& frontier) {
        if (frontier.steps.size() < RunsFrontier::max_steps) return true;
        frontier.overflowed = true;
        frontier.steps = {};
        frontier.texts = {};
        return false;
    }
    [[gnu::noinline]] static void add_range(RunsFrontier& frontier, std::size_t lo, std::size_t hi, Place place,
                                            std::string_view text) {
        if (!has_room(frontier)) return;
        RunsFrontier::Step& step = frontier.steps.emplace_back();
        step.lo = static_cast<std::uint32_t>(lo);
        step.hi = static_cast<std::uint32_t>(hi);
        step.at = static_cast<std::uint32_t>(frontier.texts.size());
        step.length = static_cast<std::uint32_t>(text.size());
        step.level = static_cast<std::uint8_t>(place.level);
        step.group = static_cast<std::uint32_t>(place.group);
        frontier.texts.append(text);
    }
    [[gnu::noinline]] static void add_scanned(RunsFrontier& frontier, std::size_t t, std::ptrdiff_t at) {
        if (!has_room(frontier)) return;
        RunsFrontier::Step& step = frontier.steps.emplace_back();
        step.lo = static_cast<std::uint32_t>(t);
        step.at = static_cast<std::uint32_t>(at);
        step.scanned = true;
    }

    std::span<RunsFrontier* const> keep_;
};

// The lookup's walk; `emit(t, complete)` receives each key it finds, in the
// order of the results.
template <class Emit>
class Lookup : Walk {
public:
    // Keeps the frontiers of `keep`, which lie before the last position.
    template <class Positions>
    Lookup(const Dictionary& dict, const Table* table, const Positions& positions, bool exact_length, Emit emit,
           std::span<RunsFrontier* const> keep = {})
        : Walk(dict, table, positions), exact_length_(exact_length), emit_(emit) {
        keeping_.start(keep, walkable() ? size() - 1 : 0);
    }

    void run() {
        if (walkable()) position(0, 0, dict_.key_count(), whole_index());
    }

    // The walk from where `from` stood, as run() would have gone on there:
    // `from` was kept over positions equal to the first from.depth of these,
    // fewer than they are.
    void run_from(const RunsFrontier& from) {
        const std::size_t k = from.depth;
        if (k == 0 || k >= size() || !walkable()) return;
        go_on_from(from, [&](std::size_t lo, std::size_t hi, Place place) { position(k, lo, hi, place); },
                   [&](std::size_t t, SyllableRange::iterator piece, SyllableRange::iterator end) {
                       follow(t, piece, end, k + 1);
                   });
    }

private:
    // A position without alternatives finds nothing.
    bool walkable() const {
        if (size() == 0) return false;
        for (std::size_t k = 0; k < size(); ++k) {
            if (count(k) == 0) return false;
        }
        return true;
    }

    // Goes on to position k over [lo, hi), noting the range when a frontier
    // is kept there. Out of line, as the walk of runs' is.
    [[gnu::noinline]] void descend(std::size_t k, std::size_t lo, std::size_t hi, Place place) {
        keeping_.note_range(k, lo, hi, place, buffer_.view());
        position(k, lo, hi, place);
    }

    void position(std::size_t k, std::size_t lo, std::size_t hi, Place place) {
        const bool last = k + 1 == size();
        for_each_alternative(k, lo, hi, place, [&](const Alternative& a, std::size_t start, std::size_t rlo,
                                                   std::size_t rhi, const Nodes& nodes) {
            if (rhi - rlo <= scan_limit) {
                scan(k, start, a, rlo, rhi);
            } else if (a.exact && last) {
                if (key(rlo).size() == buffer_.size()) emit_(rlo, true);
                if (!exact_length_) {
                    Place next;
                    auto [slo, shi] = after_exact(a, start, rlo, rhi, nodes, next);
                    for (std::size_t t = slo; t < shi; ++t) emit_(t, false);
                }
            } else if (a.exact) {
                Place next;
                auto [slo, shi] = after_exact(a, start, rlo, rhi, nodes, next);
                if (slo < shi) descend(k + 1, slo, shi, next);
            } else if (!last || exact_length_) {
                for_each_syllable(start, a, rlo, rhi, nodes,
                                  [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi, Place next) {
                                      if (last) {
                                          if (whole) emit_(t, true);
                                      } else if (slo < shi) {
                                          descend(k + 1, slo, shi, next);
                                      }
                                  });
            } else {
                for (std::size_t t = rlo; t < rhi; ++t) {
                    bool complete = key(t).find(' ', start) == std::string_view::npos;
                    emit_(t, complete);
                }
            }
        });
    }

    // Tests every record of a small range against this and the later
    // positions directly.
    void scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
            SyllableRange pieces(tail(key(t), start));
            auto piece = pieces.begin();
            if (matches(a, *piece)) follow(t, piece, pieces.end(), k + 1);
        }
    }
    // Key t, whose syllables up to `piece` match the first `length`
    // positions: emitted when its later syllables match the positions after
    // them, and noted where a frontier is kept.
    void follow(std::size_t t, SyllableRange::iterator piece, SyllableRange::iterator end, std::size_t length) {
        const std::size_t m = size();
        for (;;) {
            auto next = piece;
            ++next;
            if (length == m) {
                if (next == end) {
                    emit_(t, true);
                } else if (!exact_length_) {
                    emit_(t, false);
                }
                return;
            }
            if (next == end) return;
            if (keeping_.kept(length) != nullptr) keeping_.note_scanned(length, t, key(t), (*next).data());
            if (!any_matches(length, *next)) return;
            piece = next;
            ++length;
        }
    }

    bool exact_length_;
    Emit emit_;
    Keeping keeping_;
};

// The exact-length lookups of every leading run of the positions in one walk.
// It visits the index as the lookup of the longest run does and hands each
// key to the run it is as long as, so every run's results come in the order
// its own lookup would give them; the ranges a shorter run narrows to are
// the ones the longer runs narrow to on their way. A run receives of each
// key either its entries or, when `keys` is given instead of `outs`, the key
// itself. One class serves both rather than a template: a second copy of
// the walk tips GCC's inlining budget, and the walk for entries then calls
// out for every key and alternative it used to inline.
class RunsLookup : Walk {
public:
    template <class Positions>
    RunsLookup(const Dictionary& dict, const Table* table, const Positions& positions,
               std::span<std::vector<EntryRef>* const> outs, std::span<std::vector<KeyMatch>* const> keys,
               std::span<RunsFrontier* const> keep)
        : Walk(dict, table, positions), outs_(outs), keys_(keys) {
        // A run over a position without alternatives finds nothing, and the
        // walk need not go deeper than the longest run asked for, or than
        // the deepest frontier kept.
        for (std::size_t k = 0; k < size(); ++k) {
            if (count(k) == 0) break;
            if (asked(k)) deepest_ = k + 1;
            if (k < keep.size() && keep[k] != nullptr) visited_ = k + 1;
        }
        visited_ = std::max(visited_, deepest_);
        // A frontier past a position without alternatives is empty.
        keeping_.start(keep, visited_);
        // A first syllable's keys are narrowed through the table's second
        // level however few they are: a small dictionary's whole group is
        // fewer than the scan limit, and scanning it read every key of it
        // for each keystroke's walk, where the level finds the few that go
        // on in a binary search. Narrowing hands a run the keys of the later
        // positions' alternatives one alternative after another, the scan in
        // the index's order: the two agree while each later position has
        // one alternative. A kept frontier would note ranges instead of the
        // keys scanned; walks that keep one scan as before.
        narrow_first_ = std::all_of(keep.begin(), keep.end(), [](const RunsFrontier* f) { return f == nullptr; });
        for (std::size_t k = 1; k < visited_ && narrow_first_; ++k) narrow_first_ = count(k) == 1;
    }

    void run() {
        if (visited_ > 0) position(0, 0, dict_.key_count(), whole_index());
    }

    // The walk from where `from` stood, as run() would have gone on there.
    void run_from(const RunsFrontier& from) {
        const std::size_t k = from.depth;
        if (k == 0 || k >= visited_) return;
        go_on_from(from, [&](std::size_t lo, std::size_t hi, Place place) { position(k, lo, hi, place); },
                   [&](std::size_t t, SyllableRange::iterator piece, SyllableRange::iterator end) {
                       follow(t, piece, end, k + 1);
                   });
    }

private:
    bool asked(std::size_t k) const {
        return keys_.empty() ? k < outs_.size() && outs_[k] != nullptr : k < keys_.size() && keys_[k] != nullptr;
    }
    bool wanted(std::size_t length) const { return length <= deepest_ && asked(length - 1); }
    void emit(std::size_t length, std::size_t t) {
        if (keys_.empty()) {
            dict_.key_entries(t, true, *outs_[length - 1]);
        } else {
            keys_[length - 1]->push_back({static_cast<std::uint32_t>(t), true});
        }
    }

    // Goes on to position k over [lo, hi), the buffer holding the key up to
    // it, and notes the range when a frontier is kept there. Out of line:
    // inlined, it leaves the walk too large for the key reads and buffer
    // appends to stay inlined.
    [[gnu::noinline]] void descend(std::size_t k, std::size_t lo, std::size_t hi, Place place) {
        keeping_.note_range(k, lo, hi, place, buffer_.view());
        if (k < visited_) position(k, lo, hi, place);
    }

    void position(std::size_t k, std::size_t lo, std::size_t hi, Place place) {
        const bool deeper = k + 1 < visited_ || keeping_.kept(k + 1) != nullptr;
        for_each_alternative(k, lo, hi, place, [&](const Alternative& a, std::size_t start, std::size_t rlo,
                                                   std::size_t rhi, const Nodes& nodes) {
            if (rhi - rlo <= scan_limit && !(narrow_first_ && nodes.level == Place::Level::First)) {
                scan(k, start, a, rlo, rhi);
            } else if (a.exact) {
                if (wanted(k + 1) && key(rlo).size() == buffer_.size()) emit(k + 1, rlo);
                if (!deeper) return;
                Place next;
                auto [slo, shi] = after_exact(a, start, rlo, rhi, nodes, next);
                if (slo < shi) descend(k + 1, slo, shi, next);
            } else {
                for_each_syllable(start, a, rlo, rhi, nodes,
                                  [&](std::size_t t, bool whole, std::size_t slo, std::size_t shi, Place next) {
                                      if (whole && wanted(k + 1)) emit(k + 1, t);
                                      if (deeper && slo < shi) descend(k + 1, slo, shi, next);
                                  });
            }
        });
    }

    // A key of a small range belongs to the run as long as it is, when its
    // syllables after the first match the positions that follow. Out of
    // line: inlined, it leaves the walk too large for its key reads to stay
    // inlined.
    [[gnu::noinline]] void scan(std::size_t k, std::size_t start, const SyllablePattern& a, std::size_t lo, std::size_t hi) {
        for (std::size_t t = lo; t < hi; ++t) {
            SyllableRange pieces(tail(key(t), start));
            auto piece = pieces.begin();
            if (matches(a, *piece)) follow(t, piece, pieces.end(), k + 1);
        }
    }
    // Key t, whose syllables up to `piece` match the first `length`
    // positions: emitted for the run as long as it when its later syllables
    // match the positions after them, and noted where a frontier is kept.
    void follow(std::size_t t, SyllableRange::iterator piece, SyllableRange::iterator end, std::size_t length) {
        for (;;) {
            auto next = piece;
            ++next;
            if (next == end) {
                if (wanted(length)) emit(length, t);
                return;
            }
            if (keeping_.kept(length) != nullptr) keeping_.note_scanned(length, t, key(t), (*next).data());
            if (length >= visited_ || !any_matches(length, *next)) return;
            piece = next;
            ++length;
        }
    }

    std::span<std::vector<EntryRef>* const> outs_;
    std::span<std::vector<KeyMatch>* const> keys_;
    Keeping keeping_;
    std::size_t deepest_ = 0;
    // How many positions the walk goes through: deepest_, or deeper for a
    // frontier kept after them.
    std::size_t visited_ = 0;
    // The first position's ranges the table found are narrowed, never
    // scanned.
    bool narrow_first_ = false;
};

// The table the walks may use: none unless it has its second level.
const detail::SyllableLevels* walk_table(const detail::SyllableLevels* levels) {
    return levels != nullptr && levels->has_children() ? levels : nullptr;
}

// Appends the entries of each key a walk finds, handing them over whenever
// they are as many as the batches' size, if given. Every lookup of entries
// walks with this one receiver: one copy of the walk serves them all.
struct EntriesOut {
    const Dictionary& dict;
    std::vector<EntryRef>& out;
    std::size_t batch = 0;
    base::FunctionRef<void(std::span<const EntryRef>)>* take = nullptr;

    void operator()(std::size_t t, bool complete) const {
        dict.key_entries(t, complete, out);
        if (take != nullptr && out.size() >= batch) {
            (*take)(out);
            out.clear();
        }
    }
};

// A frontier that cannot serve the positions (overflowed, or as deep as
// they are) leaves the walk to start from the first position.
template <class Positions>
void run_lookup(const Dictionary& dict, const detail::SyllableLevels* levels, const Positions& positions,
                bool exact_length, EntriesOut out, const RunsFrontier* from = nullptr,
                std::span<RunsFrontier* const> keep = {}) {
    Lookup<EntriesOut> walk(dict, walk_table(levels), positions, exact_length, out, keep);
    if (from != nullptr && !from->overflowed && from->depth > 0 && from->depth < positions.size()) {
        walk.run_from(*from);
    } else {
        walk.run();
    }
}

}  // namespace

namespace {

std::optional<std::uint64_t> pack(std::string_view text);
std::size_t slot_of(std::uint64_t key, std::size_t mask);

// The distinct syllables met while indexing. Nearly every syllable fits one
// packed number, so a flat table of those spares hashing the text of each of
// the tens of thousands of second syllables; longer ones go to a set.
class DistinctSyllables {
public:
    void insert(std::string_view text) {
        const auto key = pack(text);
        if (!key) {
            longer_.insert(text);
            return;
        }
        if (2 * (count_ + 1) > slots_.size()) grow();
        place(*key, text);
    }
    std::size_t size() const { return count_ + longer_.size(); }
    // In byte order.
    std::vector<std::string_view> sorted() const {
        std::vector<std::string_view> out(longer_.begin(), longer_.end());
        out.reserve(size());
        for (const auto& [key, text] : slots_) {
            if (key != 0) out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    void place(std::uint64_t key, std::string_view text) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = slot_of(key, mask);; at = (at + 1) & mask) {
            if (slots_[at].first == key) return;
            if (slots_[at].first == 0) {
                slots_[at] = {key, text};
                ++count_;
                return;
            }
        }
    }
    void grow() {
        std::vector<std::pair<std::uint64_t, std::string_view>> old(2 * slots_.size());
        old.swap(slots_);
        count_ = 0;
        for (const auto& [key, text] : old) {
            if (key != 0) place(key, text);
        }
    }

    std::vector<std::pair<std::uint64_t, std::string_view>> slots_ =
        std::vector<std::pair<std::uint64_t, std::string_view>>(1024);
    std::size_t count_ = 0;
    std::unordered_set<std::string_view> longer_;
};

std::string_view second_syllable(std::string_view key, std::size_t space) {
    const std::string_view rest = key.substr(space + 1);
    return rest.substr(0, rest.find(' '));
}

}  // namespace

void Dictionary::index_first_syllables() {
    auto groups = std::make_shared<FirstSyllables>();
    // One walk over the keys finds the groups and where each child begins;
    // the children's ids wait for the sorted syllables, and only the
    // children's keys are read again for them.
    DistinctSyllables distinct;
    bool children = key_count() <= std::numeric_limits<std::uint32_t>::max();
    // The last second syllable of the current group, if it has one yet.
    std::string_view previous_second;
    bool has_previous = false;
    for (std::size_t t = 0; t < key_count(); ++t) {
        const std::string_view key = key_at(t);
        const std::size_t space = key.find(' ');
        const std::string_view first = key.substr(0, space);
        if (groups->groups.empty() || groups->groups.back().syllable != first) {
            // Out of order (a built index is sorted, a mapped one is checked):
            // the binary search over every key stays the only way.
            if (!groups->groups.empty() && !(groups->groups.back().syllable < first)) {
                first_syllables_.reset();
                return;
            }
            groups->groups.push_back({first, t, t});
            distinct.insert(first);
            if (children) groups->child_first.push_back(static_cast<std::uint32_t>(groups->child_lo.size()));
            has_previous = false;
        }
        groups->groups.back().hi = t + 1;
        if (space == std::string_view::npos || !children) continue;
        const std::string_view second = second_syllable(key, space);
        if (has_previous && previous_second == second) continue;
        // A syllable holding bytes below the space would sort its keys
        // otherwise than its text; such keys keep the search over text.
        if (has_previous && !(previous_second < second)) children = false;
        previous_second = second;
        has_previous = true;
        distinct.insert(second);
        groups->child_lo.push_back(static_cast<std::uint32_t>(t));
    }
    if (groups->groups.empty()) {
        first_syllables_.reset();
        return;
    }
    children = children && distinct.size() <= std::numeric_limits<std::uint16_t>::max();
    if (children) {
        groups->syllables = distinct.sorted();
        groups->index_beginnings();
        groups->group_ids.reserve(groups->groups.size());
        for (const FirstSyllables::Group& g : groups->groups) {
            groups->group_ids.push_back(static_cast<std::uint16_t>(groups->ids_of(g.syllable).lo));
        }
        groups->group_from.assign(groups->syllables.size() + 1, 0);
        for (std::size_t id = 0, g = 0; id < groups->group_from.size(); ++id) {
            while (g < groups->group_ids.size() && groups->group_ids[g] < id) ++g;
            groups->group_from[id] = static_cast<std::uint32_t>(g);
        }
        groups->child_first.push_back(static_cast<std::uint32_t>(groups->child_lo.size()));
        groups->child_first.shrink_to_fit();
        groups->child_lo.shrink_to_fit();
        groups->child_ids.reserve(groups->child_lo.size());
        for (const std::uint32_t t : groups->child_lo) {
            const std::string_view key = key_at(t);
            const std::string_view second = second_syllable(key, key.find(' '));
            groups->child_ids.push_back(static_cast<std::uint16_t>(groups->ids_of(second).lo));
        }
    } else {
        groups->child_first = {};
        groups->child_lo = {};
    }
    groups->groups.shrink_to_fit();
    first_syllables_ = std::move(groups);
}

namespace {

// Up to seven bytes and their length in one number, never zero; nothing for
// longer text.
std::optional<std::uint64_t> pack(std::string_view text) {
    if (text.size() > 7) return std::nullopt;
    std::uint64_t key = std::uint64_t{text.size() + 1} << 56;
    for (std::size_t i = 0; i < text.size(); ++i) key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return key;
}

std::size_t slot_of(std::uint64_t key, std::size_t mask) { return (key * 0x9E3779B97F4A7C15ull >> 32) & mask; }

}  // namespace

detail::SyllableLevels::Ids detail::SyllableLevels::ids_of(std::string_view text) const {
    if (const auto key = pack(text); key && !beginnings.empty()) {
        const std::size_t mask = beginnings.size() - 1;
        for (std::size_t at = slot_of(*key, mask);; at = (at + 1) & mask) {
            if (beginnings[at].first == *key) return beginnings[at].second;
            // No syllable begins with it.
            if (beginnings[at].first == 0) return {};
        }
    }
    const auto lo = std::lower_bound(syllables.begin(), syllables.end(), text);
    const auto hi = std::partition_point(lo, syllables.end(), [&](std::string_view s) { return s.starts_with(text); });
    return {static_cast<std::uint32_t>(lo - syllables.begin()), static_cast<std::uint32_t>(hi - syllables.begin()),
            lo != syllables.end() && *lo == text};
}

void detail::SyllableLevels::index_beginnings() {
    std::vector<std::string_view> texts;
    for (std::string_view s : syllables) {
        for (std::size_t n = 0; n <= std::min<std::size_t>(s.size(), 7); ++n) texts.push_back(s.substr(0, n));
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::size_t size = 16;
    while (size < 2 * texts.size()) size *= 2;
    // Filled from the search over the syllables, which is what it stands in for.
    std::vector<std::pair<std::uint64_t, Ids>> table(size);
    for (std::string_view text : texts) {
        const std::uint64_t key = *pack(text);
        std::size_t at = slot_of(key, size - 1);
        while (table[at].first != 0) at = (at + 1) & (size - 1);
        table[at] = {key, ids_of(text)};
    }
    beginnings = std::move(table);
}

namespace {

// The first index in [lo, hi) for which `pred` is false, `pred` being true
// for a leading part of the range and false after it.
template <class Pred>
std::size_t partition_index(std::size_t lo, std::size_t hi, Pred pred) {
    std::size_t count = hi - lo;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (pred(lo + half)) {
            lo += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return lo;
}

}  // namespace

std::pair<std::size_t, std::size_t> Dictionary::prefix_range(std::string_view prefix, std::size_t lo,
                                                             std::size_t hi) const {
    const std::size_t keys = key_count();
    hi = std::min(hi, keys);
    lo = std::min(lo, hi);
    // Over the whole index, a prefix without a space matches exactly the keys
    // whose first syllable starts with it, and the first key not below it is
    // the first of the first group not below it.
    if (first_syllables_ && lo == 0 && hi == keys && prefix.find(' ') == std::string_view::npos) {
        const auto& groups = first_syllables_->groups;
        auto first = std::partition_point(groups.begin(), groups.end(),
                                          [&](const FirstSyllables::Group& g) { return g.syllable < prefix; });
        auto last = std::partition_point(
            first, groups.end(), [&](const FirstSyllables::Group& g) { return g.syllable.starts_with(prefix); });
        if (first == last) {
            const std::size_t at = first == groups.end() ? keys : first->lo;
            return {at, at};
        }
        return {first->lo, std::prev(last)->hi};
    }
    const std::size_t start = partition_index(lo, hi, [&](std::size_t t) { return key_at(t) < prefix; });
    const std::size_t end = partition_index(start, hi, [&](std::size_t t) { return key_at(t).starts_with(prefix); });
    return {start, end};
}

std::pair<std::size_t, std::size_t> Dictionary::prefix_range_sharing(std::string_view prefix, std::size_t shared,
                                                                     std::size_t lo, std::size_t hi) const {
    const std::size_t keys = key_count();
    hi = std::min(hi, keys);
    lo = std::min(lo, hi);
    if ((lo == 0 && hi == keys) || shared == 0) return prefix_range(prefix, lo, hi);
    shared = std::min(shared, prefix.size());
    const std::string_view rest = prefix.substr(shared);
    // The key after the shared bytes; empty for a key shorter than them,
    // which only an index out of order could put in the range.
    auto after_shared = [&](std::size_t t) {
        const std::string_view key = key_at(t);
        return shared <= key.size() ? key.substr(shared) : std::string_view();
    };
    // Keys part from the prefix within a byte or two, so a byte loop stops
    // well before a library compare has got going.
    auto below = [&](std::size_t t) {
        const std::string_view key = after_shared(t);
        const std::size_t n = std::min(key.size(), rest.size());
        for (std::size_t i = 0; i < n; ++i) {
            const auto a = static_cast<unsigned char>(key[i]);
            const auto b = static_cast<unsigned char>(rest[i]);
            if (a != b) return a < b;
        }
        return key.size() < rest.size();
    };
    auto begins = [&](std::size_t t) {
        const std::string_view key = after_shared(t);
        if (key.size() < rest.size()) return false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (key[i] != rest[i]) return false;
        }
        return true;
    };
    const std::size_t start = partition_index(lo, hi, below);
    const std::size_t end = partition_index(start, hi, begins);
    return {start, end};
}

void Dictionary::key_entries(std::size_t key_index, bool complete, std::size_t from, std::size_t count,
                             std::vector<EntryRef>& out) const {
    std::string_view key = key_at(key_index);
    // Keys are short: a plain loop beats a call to memchr.
    bool one_syllable = true;
    for (const char c : key) {
        if (c == ' ') {
            one_syllable = false;
            break;
        }
    }
    if (base_disabled_ && !one_syllable) return;
    bool with_totals = one_syllable && !polyphones_->empty();
    KeyRun run = run_at(key_index);
    from = std::min(from, run.count);
    run = {run.first + from, std::min(count, run.count - from)};
    // The marks only while in use for a model.
    const std::uint64_t* const marks = marked_model_ != 0 ? model_words_.data() : nullptr;
    const Polyphones& polyphones = *polyphones_;
    const bool totals_by_slot = with_totals && polyphones.by_slot;
    const Polyphones::SlotTotal* total_at = totals_by_slot ? polyphones.slots_from(run.first) : nullptr;
    const Polyphones::SlotTotal* const totals_end =
        totals_by_slot ? polyphones.slots.data() + polyphones.slots.size() : nullptr;
    // The slots come in ascending order, and so do their totals.
    auto total_of = [&](std::size_t s, std::string_view word) __attribute__((always_inline)) -> std::uint32_t {
        if (!with_totals) return 0;
        if (!totals_by_slot) return polyphones.find(word);
        while (total_at != totals_end && total_at->slot < s) ++total_at;
        return total_at != totals_end && total_at->slot == s ? total_at->total : 0;
    };
    // Filled in place: building the aggregate first and copying it makes
    // GCC stall on store forwarding, which doubled the cost per result.
    // Inlined into each form's loop: called, it cost a third of the walk.
    auto emit = [&](std::size_t s, std::string_view word, std::uint32_t frequency,
                    std::uint16_t tone_field) __attribute__((always_inline)) {
        EntryRef& r = out.emplace_back();
        r.tones = (tone_field & tone_spill_mark) == 0 ? EntryTones::packed(tone_field)
                                                      : slot_tones(s, SlotRecord{0, frequency, 0, tone_field});
        r.word = word;
        r.key = key;
        r.frequency = frequency;
        r.polyphone_total = total_of(s, word);
        r.exact_only = exact_only_;
        r.complete = complete;
        r.model_lacks = marks != nullptr && (marks[s / 64] >> (s % 64) & 1) == 0;
    };
    // One loop per form, so that no slot asks which form it is in.
    if (compact_) {
        const std::string_view text = text_arena_.text();
        const std::size_t frequencies = frequencies_.size();
        const PackedSlotFields f = slot_fields_;
        const std::size_t step = packed_slots_.record_bytes();
        const std::byte* at_slot = packed_slots_.bytes_at(run.first);
        auto each = [&](auto shape_of_record) {
            for (std::size_t s = run.first; s < run.first + run.count; ++s, at_slot += step) {
                const std::uint64_t r = PackedRecords::load(at_slot);
                const std::uint32_t at = f.frequency_index.get(r);
                const SlotShape shape = shape_of_record(r);
                emit(s, detail::clamped_slice(text, f.word_offset.get(r), shape.word_length),
                     at < frequencies ? frequencies_[at] : 0, shape.tone_field);
            }
        };
        if (shaped_) {
            const std::span<const SlotShape> shapes = shapes_.records();
            each([&](std::uint64_t r) {
                const std::uint32_t i = f.word_length.get(r);
                return i < shapes.size() ? shapes[i] : SlotShape{};
            });
        } else {
            each([&](std::uint64_t r) {
                return SlotShape{static_cast<std::uint16_t>(f.word_length.get(r)),
                                 static_cast<std::uint16_t>(f.tone_field.get(r))};
            });
        }
        return;
    }
    for (std::size_t s = run.first; s < run.first + run.count; ++s) {
        const SlotRecord& slot = slots_[s];
        emit(s, word_text(slot), slot.frequency, slot.tone_field);
    }
}

void Dictionary::lookup_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                             std::vector<EntryRef>& out) const {
    lookup_into(positions, exact_length, out, nullptr, {});
}

void Dictionary::lookup_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                             std::vector<EntryRef>& out, const RunsFrontier* from,
                             std::span<RunsFrontier* const> keep) const {
    run_lookup(*this, first_syllables_.get(), NestedLists{positions}, exact_length, EntriesOut{*this, out}, from,
               keep);
}

void Dictionary::lookup_in_batches(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                                   std::size_t batch, std::vector<EntryRef>& buffer,
                                   base::FunctionRef<void(std::span<const EntryRef>)> take) const {
    lookup_in_batches(positions, exact_length, batch, buffer, take, nullptr, {});
}

void Dictionary::lookup_in_batches(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                                   std::size_t batch, std::vector<EntryRef>& buffer,
                                   base::FunctionRef<void(std::span<const EntryRef>)> take,
                                   const RunsFrontier* from, std::span<RunsFrontier* const> keep) const {
    buffer.clear();
    run_lookup(*this, first_syllables_.get(), NestedLists{positions}, exact_length,
               EntriesOut{*this, buffer, std::max<std::size_t>(batch, 1), &take}, from, keep);
    if (!buffer.empty()) take(buffer);
    buffer.clear();
}

void Dictionary::lookup_keys_into(const std::vector<std::vector<SyllablePattern>>& positions, bool exact_length,
                                  std::vector<KeyMatch>& out) const {
    auto emit = [&out](std::size_t t, bool complete) { out.push_back({static_cast<std::uint32_t>(t), complete}); };
    Lookup<decltype(emit)>(*this, walk_table(first_syllables_.get()), NestedLists{positions}, exact_length, emit).run();
}

std::uint32_t Dictionary::best_frequency(const KeyRun& run) const {
    std::uint32_t best = 0;
    if (compact_) {
        const std::size_t frequencies = frequencies_.size();
        const PackedSlotFields f = slot_fields_;
        const std::size_t step = packed_slots_.record_bytes();
        const std::byte* at_slot = packed_slots_.bytes_at(run.first);
        for (std::size_t s = 0; s < run.count; ++s, at_slot += step) {
            const std::uint32_t at = f.frequency_index.get(PackedRecords::load(at_slot));
            if (at < frequencies) best = std::max(best, frequencies_[at]);
        }
        return best;
    }
    for (std::size_t s = run.first; s < run.first + run.count; ++s) best = std::max(best, slots_[s].frequency);
    return best;
}

namespace {

void walk_runs(const Dictionary& dict, const detail::SyllableLevels* levels,
               const std::vector<std::vector<SyllablePattern>>& positions,
               std::span<std::vector<EntryRef>* const> outs, std::span<std::vector<KeyMatch>* const> keys,
               const RunsFrontier* from, std::span<RunsFrontier* const> keep) {
    RunsLookup walk(dict, walk_table(levels), NestedLists{positions}, outs, keys, keep);
    if (from != nullptr) {
        walk.run_from(*from);
    } else {
        walk.run();
    }
}

}  // namespace

void Dictionary::lookup_runs_into(const std::vector<std::vector<SyllablePattern>>& positions,
                                  std::span<std::vector<EntryRef>* const> outs) const {
    lookup_runs_into(positions, outs, nullptr, {});
}

void Dictionary::lookup_runs_into(const std::vector<std::vector<SyllablePattern>>& positions,
                                  std::span<std::vector<EntryRef>* const> outs, const RunsFrontier* from,
                                  std::span<RunsFrontier* const> keep) const {
    walk_runs(*this, first_syllables_.get(), positions, outs, {}, from, keep);
}

void Dictionary::lookup_run_keys_into(const std::vector<std::vector<SyllablePattern>>& positions,
                                      std::span<std::vector<KeyMatch>* const> outs, const RunsFrontier* from,
                                      std::span<RunsFrontier* const> keep) const {
    walk_runs(*this, first_syllables_.get(), positions, {}, outs, from, keep);
}

void Dictionary::lookup_slices_into(std::span<const std::span<const SyllablePattern>> positions, bool exact_length,
                                    std::vector<EntryRef>& out) const {
    run_lookup(*this, first_syllables_.get(), Slices{positions}, exact_length, EntriesOut{*this, out});
}

std::vector<EntryRef> Dictionary::lookup(const std::vector<std::vector<SyllablePattern>>& positions,
                                         bool exact_length) const {
    std::vector<EntryRef> out;
    lookup_into(positions, exact_length, out);
    return out;
}

std::vector<EntryRef> Dictionary::lookup_slices(std::span<const std::span<const SyllablePattern>> positions,
                                                bool exact_length) const {
    std::vector<EntryRef> out;
    lookup_slices_into(positions, exact_length, out);
    return out;
}

std::vector<EntryRef> Dictionary::entry_refs(std::span<const SyllablePattern> patterns) const {
    std::vector<EntryRef> out;
    run_lookup(*this, first_syllables_.get(), OnePerPosition{patterns}, true, EntriesOut{*this, out});
    return out;
}

std::vector<EntryRef> Dictionary::lookup_syllables(std::span<const std::string_view> syllables,
                                                   bool last_is_prefix) const {
    std::vector<EntryRef> out;
    run_lookup(*this, first_syllables_.get(), PlainSyllables{syllables, last_is_prefix}, false, EntriesOut{*this, out});
    return out;
}

}  // namespace veltrana::dictionary
