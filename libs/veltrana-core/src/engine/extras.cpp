#include "veltrana-core/engine/extras.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/shortcut/dispatch.hpp"
#include "veltrana-core/zhuyin/keys.hpp"

#include "veltrana-base/log/log.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <iterator>

namespace veltrana::core::engine::extras {

namespace log = ::veltrana::base::log;
namespace calendar = ::veltrana::core::shortcut::calendar;

namespace {

constexpr std::size_t placed_shortcuts = 3;
constexpr std::size_t time_keyword_lookups = 5;

struct Interjection {
    std::string_view typed;
    std::string_view text;
    // Position with a shuangpin layout and without one; none: not offered.
    std::optional<std::size_t> with_layout;
    std::size_t plain;
};

constexpr Interjection interjections[] = {
    {"hng", "哼", std::nullopt, 0},
    {"ng", "嗯", 1, 0},
    {"hm", "噷", std::nullopt, 1},
};

bool is_extra_kind(CandidateKind kind) {
    return kind == CandidateKind::Emoji || kind == CandidateKind::Kaomoji || kind == CandidateKind::Symbol;
}

void place_interjection(std::vector<Candidate>& candidates, std::string_view typed, bool layout) {
    for (const Interjection& entry : interjections) {
        if (entry.typed != typed) continue;
        const std::optional<std::size_t> at = layout ? entry.with_layout : std::optional<std::size_t>(entry.plain);
        if (!at) return;
        auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.text == entry.text; });
        if (found != candidates.end()) {
            const auto index = static_cast<std::size_t>(found - candidates.begin());
            if (index <= *at) return;
            Candidate moved = std::move(*found);
            candidates.erase(found);
            candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(*at), std::move(moved));
            return;
        }
        Candidate c;
        c.text = std::string(entry.text);
        c.kind = CandidateKind::Shortcut;
        const std::size_t where = std::min(*at, candidates.size());
        candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(where), std::move(c));
        return;
    }
}

// The first three go right after `after` (an index into the list, or the
// list's start when none), the rest at the end.
void place_shortcuts(std::vector<Candidate>& candidates, std::size_t after, std::vector<std::string> texts) {
    std::vector<Candidate> made = query::shortcut_candidates(std::move(texts));
    const std::size_t head = std::min(made.size(), placed_shortcuts);
    const std::size_t at = std::min(after, candidates.size());
    std::vector<Candidate> tail(std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(head)),
                                std::make_move_iterator(made.end()));
    candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(at),
                      std::make_move_iterator(made.begin()),
                      std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(head)));
    candidates.insert(candidates.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

// The expression key as the scheme lets it be typed; none under a
// shape-code scheme alone, and none under zhuyin for a key that types a
// zhuyin symbol.
std::optional<char32_t> expression_key(const Engine& engine) {
    query::RouteSettings settings;
    settings.code_scheme = engine.code_scheme.has_value();
    settings.phonetic_enabled = engine.phonetic_enabled;
    settings.shuangpin = engine.shuangpin_layout != nullptr;
    settings.zhuyin = engine.zhuyin;
    std::optional<char32_t> key =
        query::effective_mode_key(static_cast<char32_t>(engine.mode_keys.expression_key), settings);
    if (key && engine.zhuyin && zhuyin::key_symbol(*key)) key.reset();
    return key;
}

void append_hex(std::string& out, std::span<const std::uint8_t> bytes, bool hyphens, bool upper) {
    static constexpr char lower_digits[] = "0123456789abcdef";
    static constexpr char upper_digits[] = "0123456789ABCDEF";
    const char* digits = upper ? upper_digits : lower_digits;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
}

std::string uuid_form(std::span<const std::uint8_t> bytes, bool hyphens, bool upper) {
    std::string out;
    out.reserve(36);
    append_hex(out, bytes, hyphens, upper);
    return out;
}

}  // namespace

std::optional<calendar::LocalDateTime> read_local_time() {
    try {
        const base::clock::WallTime wall = base::clock::wall_now();
        if (wall.time_since_epoch().count() < 0) {
            VLOG_WARN("veltrana_core::engine::extras", "系统时间读不出来，本次不给日期时间候选");
            return std::nullopt;
        }
        return calendar::local_at(std::chrono::time_point_cast<std::chrono::nanoseconds>(wall),
                                  calendar::system_zone());
    } catch (const std::exception&) {
        VLOG_WARN("veltrana_core::engine::extras", "系统时间读不出来，本次不给日期时间候选");
        return std::nullopt;
    }
}

// The words still waiting in a list are Chinese words: no shortcut, no
// extra. So whether a step adds anything is told from the first places, and
// only a step that does makes the whole list.
void fill_extras(const Engine& engine, CandidateList& candidates, std::string_view typed,
                 const std::optional<calendar::LocalDateTime>& now) {
    if (!engine.zhuyin && std::any_of(std::begin(interjections), std::end(interjections),
                                      [&](const Interjection& entry) { return entry.typed == typed; })) {
        // It may already be among the words waiting, and is moved then.
        place_interjection(candidates.all(), typed, engine.shuangpin_layout != nullptr);
    }
    if (!now) return;
    const bool mode_words = engine.shuangpin_layout == nullptr && !engine.zhuyin && !engine.code_scheme;
    std::vector<std::string> texts = shortcut::evaluate(typed, expression_key(engine), *now, mode_words);
    if (texts.empty()) return;
    // Some of them go to the end of the list.
    place_shortcuts(candidates.all(), 1, std::move(texts));
}

void fill_extras(const Engine& engine, std::vector<Candidate>& candidates, std::string_view typed,
                 const std::optional<calendar::LocalDateTime>& now) {
    CandidateList list(std::move(candidates));
    fill_extras(engine, list, typed, now);
    candidates = std::move(list).take();
}

void fill_extras(const Engine& engine, CandidateList& candidates, std::string_view typed) {
    fill_extras(engine, candidates, typed, read_local_time());
}

void time_candidates(CandidateList& candidates, const std::optional<calendar::LocalDateTime>& now) {
    if (!now) return;
    // The first five that are no extra are among the first places, made.
    candidates.reach(candidates.made().size() + time_keyword_lookups);
    const std::vector<Candidate>& first = candidates.made();
    if (std::any_of(first.begin(), first.end(), [](const Candidate& c) { return c.kind == CandidateKind::Shortcut; })) {
        return;
    }
    std::size_t examined = 0;
    for (std::size_t i = 0; i < first.size() && examined < time_keyword_lookups; ++i) {
        if (is_extra_kind(first[i].kind)) continue;
        ++examined;
        std::vector<std::string> texts = shortcut::time_keyword(first[i].text, *now);
        if (texts.empty()) continue;
        // Some of them go to the end of the list.
        place_shortcuts(candidates.all(), i + 1, std::move(texts));
        return;
    }
}

void time_candidates(std::vector<Candidate>& candidates, const std::optional<calendar::LocalDateTime>& now) {
    CandidateList list(std::move(candidates));
    time_candidates(list, now);
    candidates = std::move(list).take();
}

bool system_random(std::span<std::uint8_t> out) {
    // sodium_init is safe to call again and from several threads.
    if (sodium_init() < 0) return false;
    randombytes_buf(out.data(), out.size());
    return true;
}

std::optional<std::vector<std::string>> uuid_texts(RandomFill fill, base::clock::WallTime now) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    if (ms < 0 || ms >= (std::int64_t{1} << 48)) {
        VLOG_WARN("veltrana_core::engine::extras", "系统时间读不出来，不提供 UUID");
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> v4{};
    std::array<std::uint8_t, 16> v7{};
    if (!fill(v4) || !fill(std::span<std::uint8_t>(v7).subspan(6))) {
        VLOG_WARN("veltrana_core::engine::extras", "系统随机源不可用，不提供 UUID");
        return std::nullopt;
    }
    v4[6] = static_cast<std::uint8_t>((v4[6] & 0x0F) | 0x40);
    v4[8] = static_cast<std::uint8_t>((v4[8] & 0x3F) | 0x80);
    // Version 7: 48 bits of Unix milliseconds, big-endian, then random bits.
    for (std::size_t i = 0; i < 6; ++i) v7[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(ms) >> (40 - 8 * i));
    v7[6] = static_cast<std::uint8_t>((v7[6] & 0x0F) | 0x70);
    v7[8] = static_cast<std::uint8_t>((v7[8] & 0x3F) | 0x80);
    return std::vector<std::string>{uuid_form(v4, true, false), uuid_form(v7, true, false), uuid_form(v4, true, true),
                                    uuid_form(v4, false, false)};
}

}  // namespace veltrana::core::engine::extras
