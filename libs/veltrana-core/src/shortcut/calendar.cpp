#include "veltrana-core/shortcut/calendar.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-core/shortcut/numeral.hpp"

#include <date/date.h>
#include <date/iso_week.h>

#include <cstdio>
#include <cstdlib>

namespace veltrana::core::shortcut::calendar {

namespace vnum = ::veltrana::base::numbers;

namespace {

constexpr std::string_view long_weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
constexpr std::string_view short_weekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
constexpr std::string_view year_digit_texts[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// Days beyond any move between supported dates; larger moves cannot land
// inside the range and must not overflow the library's 32-bit day count.
constexpr std::int64_t max_day_move = 8'000'000;

date::sys_days to_days(const CivilDate& d) {
    return date::sys_days{date::year{d.year} / date::month{d.month} / date::day{d.day}};
}

std::string zero_padded(long long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

std::string two(unsigned value) { return zero_padded(value, 2); }

std::string year_text(const CivilDate& d) { return std::to_string(d.year); }

std::string chinese_number(unsigned value) {
    return numeral::integer_to_chinese(numeral::lower_table, std::to_string(value));
}

std::string_view short_weekday(const CivilDate& d) { return short_weekdays[weekday_of(d) - 1]; }
std::string_view long_weekday(const CivilDate& d) { return long_weekdays[weekday_of(d) - 1]; }

// The 13 forms of a date; forms 4, 5 and 7 to 12 also close the list of a typed full date.
std::vector<std::string> date_forms(const CivilDate& d) {
    const std::string y = year_text(d);
    const std::string m = std::to_string(d.month), dd = std::to_string(d.day);
    const std::string mm = two(d.month), ddd = two(d.day);
    const std::string ymd_cn = y + "年" + m + "月" + dd + "日";
    const std::string iso = y + "-" + mm + "-" + ddd;
    const IsoWeekDate week = iso_week_of(d);
    return {
        ymd_cn,
        iso,
        y + "/" + mm + "/" + ddd,
        ymd_cn + " " + std::string(long_weekday(d)),
        iso + " " + std::string(short_weekday(d)),
        y + "." + mm + "." + ddd,
        m + "月" + dd + "日",
        zero_padded(d.year, 4) + mm + ddd,
        two(static_cast<unsigned>(std::abs(d.year % 100))) + "-" + mm + "-" + ddd,
        ddd + "/" + mm + "/" + y,
        mm + "/" + ddd + "/" + y,
        std::to_string(week.year) + "-W" + two(week.week) + "-" + std::to_string(week.weekday),
        chinese_year(d.year) + "年" + chinese_number(d.month) + "月" + chinese_number(d.day) + "日",
    };
}

std::optional<int> parse_signed_field(std::string_view text, bool eight_bit) {
    if (eight_bit) {
        auto v = vnum::parse_int<std::int8_t>(text, vnum::PlusSign::Allowed);
        if (!v) return std::nullopt;
        return *v;
    }
    auto v = vnum::parse_int<std::int16_t>(text, vnum::PlusSign::Allowed);
    if (!v) return std::nullopt;
    return *v;
}

void drop_consecutive_repeats(std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (auto& t : texts) {
        if (out.empty() || out.back() != t) out.push_back(std::move(t));
    }
    texts = std::move(out);
}

// The day offset after a "now" or a date: an optional sign and 1 to 4 digits.
std::optional<int> parse_offset(std::string_view text, bool sign_required) {
    int sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    } else if (sign_required) {
        return std::nullopt;
    }
    if (text.empty() || text.size() > 4 || !shortcut::detail::all_ascii_digits(text)) return std::nullopt;
    return sign * std::atoi(std::string(text).c_str());
}

std::optional<CivilDate> now_form(std::string_view text, const CivilDate& today) {
    if (!text.starts_with("now")) return std::nullopt;
    std::string_view rest = text.substr(3);
    if (rest.empty()) return today;
    for (;;) {
        if (rest.starts_with(':') || rest.starts_with(';')) {
            rest.remove_prefix(1);
        } else if (rest.starts_with("\uFF1A") || rest.starts_with("\uFF1B")) {
            rest.remove_prefix(3);
        } else {
            break;
        }
    }
    if (rest.empty()) return std::nullopt;
    auto offset = parse_offset(rest, false);
    if (!offset) return std::nullopt;
    return add_days(today, *offset);
}

std::optional<CivilDate> moved_date_form(std::string_view text) {
    const std::size_t sign_at = text.find_last_of("+-");
    if (sign_at == std::string_view::npos || sign_at == 0) return std::nullopt;
    auto offset = parse_offset(text.substr(sign_at), true);
    if (!offset) return std::nullopt;
    const std::string_view base = text.substr(0, sign_at);
    // 2024-05-01 is a date, not 2024-05 moved back by one day.
    if (text[sign_at] == '-' && base.find('-') != std::string_view::npos) return std::nullopt;
    auto fields = shortcut::detail::split_bytes(base, ".-/");
    if (fields.size() != 3) return std::nullopt;
    auto year = parse_signed_field(fields[0], false);
    auto month = parse_signed_field(fields[1], true);
    auto day = parse_signed_field(fields[2], true);
    if (!year || !month || !day || *year < 100 || !is_valid_date(*year, *month, *day)) return std::nullopt;
    const CivilDate date{static_cast<std::int16_t>(*year), static_cast<std::uint8_t>(*month),
                         static_cast<std::uint8_t>(*day)};
    return add_days(date, *offset);
}

}  // namespace

bool is_valid_date(int year, int month, int day) {
    if (year < -32767 || year > 32767 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    return (date::year{year} / date::month{static_cast<unsigned>(month)} / date::day{static_cast<unsigned>(day)}).ok();
}

std::uint8_t weekday_of(const CivilDate& d) {
    return static_cast<std::uint8_t>(date::weekday{to_days(d)}.iso_encoding());
}

IsoWeekDate iso_week_of(const CivilDate& d) {
    const iso_week::year_weeknum_weekday w{to_days(d)};
    return {static_cast<int>(w.year()), static_cast<std::uint8_t>(static_cast<unsigned>(w.weeknum())),
            static_cast<std::uint8_t>(static_cast<unsigned>(w.weekday()))};
}

std::optional<CivilDate> add_days(const CivilDate& d, std::int64_t days) {
    if (days > max_day_move || days < -max_day_move) return std::nullopt;
    const date::year_month_day moved{to_days(d) + date::days{static_cast<int>(days)}};
    const int year = static_cast<int>(moved.year());
    if (year < min_year || year > max_year) return std::nullopt;
    return CivilDate{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(static_cast<unsigned>(moved.month())),
                     static_cast<std::uint8_t>(static_cast<unsigned>(moved.day()))};
}

std::string year_digits(std::string_view digits) {
    std::string out;
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            out += year_digit_texts[c - '0'];
        } else {
            out += c;
        }
    }
    return out;
}

std::string chinese_year(std::int16_t year) {
    if (year < 0) return "前" + year_digits(std::to_string(-static_cast<int>(year)));
    return year_digits(std::to_string(year));
}

std::string plain_year(std::int16_t year) {
    if (year < 0) return "前" + std::to_string(-static_cast<int>(year));
    return std::to_string(year);
}

std::optional<std::int32_t> field_value(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size()) return std::nullopt;
    auto v = vnum::parse_int<std::int32_t>(fields[index], vnum::PlusSign::Allowed);
    if (!v) return std::nullopt;
    return *v;
}

std::vector<std::string> date_candidates(const LocalDateTime& now) { return date_forms(now.date); }

std::vector<std::string> clock_candidates(const LocalDateTime& now) {
    const std::string hh = two(now.hour), mm = two(now.minute), ss = two(now.second);
    const std::string h = std::to_string(now.hour);
    const std::string ms = zero_padded(now.nanosecond / 1'000'000, 3);
    const std::string day = year_text(now.date) + "-" + two(now.date.month) + "-" + two(now.date.day);
    const std::string compact_day = zero_padded(now.date.year, 4) + two(now.date.month) + two(now.date.day);

    std::string_view period, meridiem;
    unsigned h12 = now.hour;
    if (now.hour == 0) {
        period = "午夜", meridiem = "AM", h12 = 12;
    } else if (now.hour < 12) {
        period = "上午", meridiem = "AM";
    } else if (now.hour == 12) {
        period = "中午", meridiem = "PM";
    } else {
        period = "下午", meridiem = "PM", h12 = now.hour - 12u;
    }
    const std::string twelve = std::to_string(h12) + ":" + mm;

    return {
        hh + ":" + mm,
        hh + ":" + mm + ":" + ss,
        h + "点" + mm + "分",
        hh + ":" + mm + ":" + ss + "." + ms,
        day + " " + hh + ":" + mm + ":" + ss + "." + ms,
        day + " " + hh + ":" + mm + ":" + ss,
        h + "点" + mm + "分" + ss + "秒",
        std::string(period) + twelve,
        twelve + " " + std::string(meridiem),
        hh + mm + ss + ms,
        hh + mm + ss,
        hh + mm,
        compact_day + hh + mm + ss,
        compact_day + "_" + hh + mm + ss,
    };
}

std::vector<std::string> weekday_words(const LocalDateTime& now) {
    const std::string x(short_weekday(now.date));
    return {"星期" + x, "周" + x, "礼拜" + x};
}

std::optional<std::vector<std::string>> date_text_candidates(std::string_view text) {
    const bool bc = text.starts_with('-');
    if (bc) text.remove_prefix(1);

    char separator = 0;
    for (char c : {'.', '-', '/'}) {
        if (text.find(c) == std::string_view::npos) continue;
        if (separator != 0) return std::nullopt;
        separator = c;
    }
    std::vector<std::string_view> parts =
        separator != 0 ? shortcut::detail::split_bytes(text, std::string_view(&separator, 1)) : std::vector{text};
    if (parts.size() > 3 || parts[0].empty()) return std::nullopt;
    const std::size_t k = parts.size();

    auto typed_year = parse_signed_field(parts[0], false);
    if (!typed_year) return std::nullopt;
    const int year = bc ? -*typed_year : *typed_year;
    if (year == 0 || year < min_year || year > max_year) return std::nullopt;
    if (!bc && year < (k == 3 ? 100 : 1000)) return std::nullopt;
    int month = 1, day = 1;
    if (k >= 2) {
        auto m = parse_signed_field(parts[1], true);
        if (!m) return std::nullopt;
        month = *m;
    }
    if (k == 3) {
        auto d = parse_signed_field(parts[2], true);
        if (!d) return std::nullopt;
        day = *d;
    }
    if (!is_valid_date(year, month, day)) return std::nullopt;
    const CivilDate date{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                         static_cast<std::uint8_t>(day)};

    const std::string y = std::to_string(year);
    const std::string m = std::to_string(month), d = std::to_string(day);
    const std::string mm = two(static_cast<unsigned>(month)), dd = two(static_cast<unsigned>(day));
    std::string a = chinese_year(date.year) + "年";
    std::string b = plain_year(date.year) + "年";
    std::string c = y;
    std::string era_tail = "年";
    std::string e = y, f = y;
    if (k >= 2) {
        a += chinese_number(date.month) + "月";
        b += m + "月";
        c += "-" + mm;
        era_tail += m + "月";
        e += "/" + mm;
        f += "." + mm;
    }
    if (k == 3) {
        a += chinese_number(date.day) + "日";
        b += d + "日";
        c += "-" + dd;
        era_tail += d + "日";
        e += "/" + dd;
        f += "." + dd;
    }

    std::vector<std::string> out{a, b};
    if (bc) {
        out.push_back(c + " BC");
        out.push_back("公元前" + std::to_string(std::abs(year)) + era_tail);
    } else {
        out.push_back(c);
        out.push_back("公元" + y + era_tail);
        if (k >= 2) {
            out.push_back(e);
            out.push_back(f);
        }
        if (k == 3) {
            auto forms = date_forms(date);
            for (std::size_t i : {3, 4, 6, 7, 8, 9, 10, 11}) out.push_back(std::move(forms[i]));
        } else if (k == 2) {
            out.push_back(two(static_cast<unsigned>(std::abs(year % 100))) + "-" + mm);
        }
    }
    drop_consecutive_repeats(out);
    return out;
}

std::optional<std::vector<std::string>> day_offset_candidates(std::string_view text, const LocalDateTime& now) {
    std::optional<CivilDate> moved = now_form(text, now.date);
    if (!moved && !text.starts_with("now")) moved = moved_date_form(text);
    if (moved) {
        const std::string written =
            std::to_string(moved->year) + "." + std::to_string(moved->month) + "." + std::to_string(moved->day);
        return date_text_candidates(written);
    }
    return date_text_candidates(text);
}

}  // namespace veltrana::core::shortcut::calendar
