/*
 * Makes up usage figures for 300 days back from a given date and for the 24 hours up to a given
 * hour. One Generator goes by reference through the helpers that draw numbers, so adding, dropping
 * or moving a draw changes what comes after it. The days are drawn first; yesterday and today are
 * then overwritten with the sums of their hours, which makes the day and hour figures agree. The
 * cloud totals come last because they add up the finished days.
 */
#include "view/pages/stats/sample.hpp"

#include <chrono>

#include "veltrana-learning/usage_stats/usage_stats.hpp"

namespace veltrana::settings::offscreen::sample {

namespace {

// The counters that follow from c characters; an hour commits a little
// less often per word than a whole day does.
InputHourRow input_row(std::uint64_t c, bool day, Generator& random) {
    InputHourRow row;
    row.han_chars = c;
    const std::uint64_t w = c / 2;
    row.chinese_words = w;
    row.english_words = c / 30;
    row.commits = day ? w + c / 50 + 1 : w + w / 25 + 1;
    // At least 1 even for c = 0, so ratios over the picks have a divisor.
    const std::uint64_t s = w + 1;
    row.picks = s;
    // Multiplied before dividing, as integer division would otherwise give 0: 301 picks and a draw
    // of 5 give 301 * 85 / 100 = 255.
    row.first_picks = s * (80 + random.below(12)) / 100;
    row.typed_han_chars = c;
    row.keys = c * (28 + random.below(8)) / 10;
    // Milliseconds at a drawn speed per minute: 600 characters with a draw of 5 run at 60 a
    // minute, which is 600000 ms.
    row.typing_ms = c * 60000 / (55 + random.below(40));
    row.deletions = s * (8 + random.below(10)) / 100;
    return row;
}

ApiHourRow cloud_row(std::uint64_t q, Generator& random) {
    ApiHourRow row;
    row.requests = q;
    // Drawn even when q is 0, so the number of draws stays the same; a failure is then counted
    // only if there was a request.
    const bool failed = random.below(10) == 0;
    row.failures = q > 0 && failed ? 1 : 0;
    row.input_tokens = q * (380 + random.below(120));
    row.output_tokens = q * (30 + random.below(20));
    row.total_tokens = row.input_tokens + row.output_tokens;
    return row;
}

bool busy_hour(unsigned a) {
    switch (a) {
        case 9: case 10: case 11: case 14: case 15: case 16: case 17: case 20: case 21: case 22: return true;
        default: return false;
    }
}

InputHourRow sum(const std::array<InputHourRow, 24>& hours) {
    InputHourRow out;
    for (const InputHourRow& r : hours) learning::usage_stats::add_counts(out, r);
    return out;
}

ApiHourRow sum(const std::array<ApiHourRow, 24>& hours) {
    ApiHourRow out;
    for (const ApiHourRow& r : hours) out.add(r);
    return out;
}

}  // namespace

std::uint64_t Generator::next() {
    // A state of 0 would stay 0 through all three steps, so it has to start non-zero.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

DayHours day_hours(unsigned last_hour, Generator& random) {
    DayHours out;
    // Hours before 8 stay zero, and a last hour below 8 leaves the whole day empty. The second
    // test keeps the index inside the 24 slots.
    for (unsigned a = 8; a <= last_hour && a < 24; ++a) {
        if (random.below(10) >= 8) continue;
        const std::uint64_t c = busy_hour(a) ? 200 + random.below(600) : random.below(150);
        out.input[a] = input_row(c, false, random);
        out.cloud[a] = cloud_row(c / 40 + random.below(5), random);
    }
    return out;
}

settings::stats::UsageFigures usage_figures(Day today, unsigned hour) {
    using namespace std::chrono;
    Generator random;
    settings::stats::UsageFigures figures;
    const sys_days now{today};
    for (int i = 0; i < 300; ++i) {
        const sys_days date = now - days{i};
        const weekday wd{date};
        const bool weekend = wd == Saturday || wd == Sunday;
        const std::uint64_t skip = random.below(10);
        // Leaves gaps in the record: draws 0 to 3 drop a weekend day, only 0 drops a weekday.
        if (weekend ? skip < 4 : skip == 0) continue;
        const std::uint64_t c = 300 + random.below(weekend ? 1500 : 5000);
        figures.input_days[Day{date}] = input_row(c, true, random);
        if (i < 120 && random.below(10) < 8) {
            figures.api_days[Day{date}] = cloud_row(c / 40 + random.below(20), random);
        }
    }
    const DayHours yesterday = day_hours(23, random);
    const DayHours current = day_hours(hour, random);
    const Day yesterday_date{now - days{1}};
    // Assigning also creates the entry if the loop skipped that day.
    figures.input_days[yesterday_date] = sum(yesterday.input);
    figures.api_days[yesterday_date] = sum(yesterday.cloud);
    figures.input_days[today] = sum(current.input);
    figures.api_days[today] = sum(current.cloud);

    figures.input_hours = settings::stats::past_day<InputHourRow>(yesterday.input, current.input, hour);
    figures.api_hours = settings::stats::past_day<ApiHourRow>(yesterday.cloud, current.cloud, hour);
    figures.today = today;
    figures.input_today = today;
    figures.hour = hour;
    figures.input_hour = hour;

    figures.api_loaded = true;
    auto& t = figures.api_totals;
    // Has to follow the overwriting above, or the totals would not match the days.
    for (const auto& [day, row] : figures.api_days) {
        t.requests += row.requests;
        t.failures += row.failures;
        t.responses += row.requests - row.failures;
        t.input_tokens += row.input_tokens;
        t.output_tokens += row.output_tokens;
        t.total_tokens += row.total_tokens;
        t.cached_input_tokens += row.input_tokens / 3;
    }
    return figures;
}

}  // namespace veltrana::settings::offscreen::sample
