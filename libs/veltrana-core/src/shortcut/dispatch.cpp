#include "veltrana-core/shortcut/dispatch.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/shortcut/base.hpp"
#include "veltrana-core/shortcut/bitwise.hpp"
#include "veltrana-core/shortcut/evaluator.hpp"
#include "veltrana-core/shortcut/modes.hpp"
#include "veltrana-core/shortcut/numeral.hpp"
#include "veltrana-core/shortcut/stat.hpp"

namespace veltrana::core::shortcut {

namespace vtext = ::veltrana::base::text;

namespace {

std::vector<std::string> mode_texts(const modes::ShortcutMode& mode, std::string_view rest) {
    switch (mode.kind) {
        case modes::ModeKind::Bit:
            return bitwise::candidates(rest, mode.bits.width, mode.bits.is_signed);
        case modes::ModeKind::Base:
            return base::candidates(rest);
        case modes::ModeKind::Stat:
            return stat::evaluate(rest);
        case modes::ModeKind::Uuid:
        case modes::ModeKind::Timestamp:
            break;
    }
    return {};
}

// The calculator's value and the whole equation.
void append_value(std::vector<std::string>& out, std::string_view body, const std::string& value) {
    out.push_back(value);
    out.push_back(std::string(body) + "=" + value);
}

}  // namespace

std::vector<std::string> evaluate(std::string_view composition, std::optional<char32_t> expression_key,
                                  const calendar::LocalDateTime& now, bool mode_words) {
    if (composition == "rq") return calendar::date_candidates(now);
    if (composition == "sj") return calendar::clock_candidates(now);
    if (composition == "xq") return calendar::weekday_words(now);
    if (!expression_key) return {};
    const std::string key = vtext::encode_utf8(*expression_key);
    if (!composition.starts_with(key)) return {};
    const std::string_view body = composition.substr(key.size());

    if (mode_words) {
        if (auto split = modes::detect(body)) {
            if (auto mode = modes::parse_mode(split->word, split->rest)) return mode_texts(*mode, split->rest);
        } else if (auto mode = modes::classify(body)) {
            return mode_texts(*mode, {});
        }
    }

    auto numerals = numeral::body_candidates(body);
    auto dates = calendar::day_offset_candidates(body, now);
    if (dates) {
        std::vector<std::string> out = numerals ? std::move(*numerals) : std::vector<std::string>{};
        out.insert(out.end(), std::make_move_iterator(dates->begin()), std::make_move_iterator(dates->end()));
        if (auto value = evaluator::evaluate(body); value && *value != vtext::trim(body))
            append_value(out, body, *value);
        return out;
    }
    if (numerals) return std::move(*numerals);
    std::vector<std::string> out;
    if (auto value = evaluator::evaluate(body)) append_value(out, body, *value);
    return out;
}

std::vector<std::string> calendar_words(std::string_view text, const calendar::LocalDateTime& now) {
    if (text == "日期") return calendar::date_candidates(now);
    if (text == "时间") return calendar::clock_candidates(now);
    if (text == "星期") return calendar::weekday_words(now);
    return {};
}

}  // namespace veltrana::core::shortcut
