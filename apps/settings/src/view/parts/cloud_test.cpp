/*
 * Turns the outcome of a cloud connection test into one line of UI text. result_text takes the
 * outcome out of the job's slot and passes it to outcome_text, which formats a success directly or
 * wraps the sentence error_text picks for the failure. The wording comes from the text catalog by
 * key; the code here only fills in values.
 */
#include "view/parts/cloud_test.hpp"

#include <limits>

#include "view/texts.hpp"

namespace veltrana::settings::view::cloud_test {

namespace {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
// Deduces the lambda types from Overload{...}. std::visit needs a match for each alternative, so a
// new CloudTestError kind without its lambda does not compile.
template <class... F>
Overload(F...) -> Overload<F...>;

// seconds x 1000 + nanoseconds / 1,000,000, held at the largest value.
std::uint64_t whole_ms(std::uint64_t seconds, std::uint32_t nanoseconds) {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t extra = nanoseconds / 1'000'000u;
    // The limit is tested by division because the product itself could wrap. 2 s and 345,678,901
    // ns pass the test and give 2000 + 345 = 2345.
    if (seconds > (top - extra) / 1000) return top;
    return seconds * 1000 + extra;
}

}  // namespace

std::string error_text(const CloudTestError& e) {
    return std::visit(Overload{
                          [](const error::NoKey&) { return std::string(text("cloud_test.no_key")); },
                          [](const error::Runtime& r) { return text_with("cloud_test.runtime", {{"error", r.error}}); },
                          [](const error::Api& a) { return text_with("cloud_test.api", {{"error", a.error}}); },
                          [](const error::Timeout& t) { return text_with("cloud_test.timeout", {{"ms", t.ms}}); },
                          [](const error::Empty&) { return std::string(text("cloud_test.empty")); },
                          [](const error::Budget&) { return std::string(text("cloud_test.budget")); },
                          [](const error::Encode& x) { return text_with("cloud_test.encode", {{"error", x.error}}); },
                      },
                      e);
}

std::string outcome_text(const CloudTestOutcome& outcome) {
    if (const auto* ok = std::get_if<CloudTestSuccess>(&outcome)) {
        return text_with("cloud_test.ok", {{"model", ok->model}, {"ms", whole_ms(ok->seconds, ok->nanoseconds)}});
    }
    return text_with("cloud_test.failed", {{"error", error_text(std::get<CloudTestError>(outcome))}});
}

std::optional<std::string> result_text(jobs::ResultSlot<CloudTestOutcome>& slot) {
    auto outcome = slot.take();
    if (!outcome) return std::nullopt;
    return outcome_text(*outcome);
}

}  // namespace veltrana::settings::view::cloud_test
