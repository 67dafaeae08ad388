#include "veltrana-core/shortcut/evaluate.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/query/routing.hpp"
#include "veltrana-core/shortcut/base.hpp"
#include "veltrana-core/shortcut/bitwise.hpp"
#include "veltrana-core/shortcut/evaluator.hpp"
#include "veltrana-core/shortcut/modes.hpp"
#include "veltrana-core/shortcut/numeral.hpp"
#include "veltrana-core/shortcut/stat.hpp"

#include <iterator>
#include <optional>
#include <utility>

namespace veltrana::core::shortcut {

namespace vtext = ::veltrana::base::text;

namespace {

// Splits at every ';' and '；', keeping empty parts: "a;;b" has three.
std::vector<std::string_view> split_at_semicolons(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (auto [offset, length, c] : vtext::scalar_indices(text)) {
        if (c != U';' && c != U'\uFF1B') continue;
        parts.push_back(text.substr(start, offset - start));
        start = offset + length;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The texts of the mode the body names, or none when it names none. Without a
// separator after a valid name, the whole body (trailing ';' and '；' gone)
// is the name and the argument is empty.
std::optional<std::vector<std::string>> mode_texts(std::string_view body) {
    std::optional<modes::ShortcutMode> mode;
    std::string_view argument;
    if (auto split = modes::detect(body)) {
        mode = modes::parse_mode(split->word, split->rest);
        argument = split->rest;
    } else {
        mode = modes::classify(body);
    }
    if (!mode) return std::nullopt;
    switch (mode->kind) {
        case modes::ModeKind::Bit:
            // The bitwise grammar has no '=', so an argument holding one
            // never parses and no equation is ever made of it.
            return bitwise::candidates(argument, mode->bits.width, mode->bits.is_signed);
        case modes::ModeKind::Base:
            return base_conversion(argument);
        case modes::ModeKind::Stat:
            return stat::evaluate(argument);
        case modes::ModeKind::Uuid:
        case modes::ModeKind::Timestamp:
            // The mode query serves these before the dispatch is asked.
            return std::vector<std::string>{};
    }
    return std::vector<std::string>{};
}

// The calculator's value and the whole equation.
void append_value(std::vector<std::string>& out, std::string_view body, std::string value) {
    std::string equation = std::string(body) + "=" + value;
    out.push_back(std::move(value));
    out.push_back(std::move(equation));
}

// Numerals, then the dates, then the calculator. A number is written out
// in Chinese alone; after dates the calculator adds its value only when it
// differs from the body, and by itself it always does.
std::vector<std::string> number_texts(std::string_view body, const calendar::LocalDateTime& now) {
    std::vector<std::string> out = numeral::body_candidates(body).value_or(std::vector<std::string>{});
    const bool numerals = !out.empty();
    auto dates = calendar::day_offset_candidates(body, now);
    const bool dated = dates && !dates->empty();
    if (dates) out.insert(out.end(), std::make_move_iterator(dates->begin()), std::make_move_iterator(dates->end()));
    if (numerals && !dated) return out;
    std::optional<std::string> value = evaluator::evaluate(body);
    if (!value) return out;
    if (out.empty() || *value != vtext::trim(body)) append_value(out, body, std::move(*value));
    return out;
}

}  // namespace

std::vector<std::string> base_conversion(std::string_view argument) {
    // The converter trims its two parts and skips empty ones; typed exactly,
    // a third part or white space around a part is no conversion. Past this
    // check its reading is the exact one.
    const std::vector<std::string_view> parts = split_at_semicolons(argument);
    if (parts.size() != 2) return {};
    for (std::string_view part : parts) {
        if (part.empty() || vtext::trim(part) != part) return {};
    }
    return base::candidates(argument);
}

std::vector<std::string> evaluate_texts(std::string_view typed, char32_t expression_key,
                                        const calendar::LocalDateTime& now, bool modes_allowed) {
    if (typed == "rq") return calendar::date_candidates(now);
    if (typed == "sj") return calendar::clock_candidates(now);
    if (typed == "xq") return calendar::weekday_words(now);
    if (expression_key == no_expression_key || !vtext::is_scalar(expression_key)) return {};
    const std::string key = vtext::encode_utf8(expression_key);
    if (!typed.starts_with(key)) return {};
    const std::string_view body = typed.substr(key.size());
    if (modes_allowed) {
        if (auto texts = mode_texts(body)) return std::move(*texts);
    }
    return number_texts(body, now);
}

std::vector<Candidate> evaluate(std::string_view typed, char32_t expression_key, const calendar::LocalDateTime& now,
                                bool modes_allowed) {
    return engine::query::shortcut_candidates(evaluate_texts(typed, expression_key, now, modes_allowed));
}

}  // namespace veltrana::core::shortcut
