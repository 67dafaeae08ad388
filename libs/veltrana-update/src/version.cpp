/*
 * Parses version texts, orders them and decides whether the running version takes part in update
 * checks. Parsing yields three numbers and a list of pre-release identifiers, and the comparison
 * uses the same digits() helper to tell numeric identifiers from text ones. The functions in the
 * version namespace build on this: current() picks the text, checkable() parses it and turns away
 * development builds, and is_dev_build() combines the two.
 */
#include "veltrana-update/version.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <charconv>
#include <cstdlib>

namespace veltrana::update {

namespace {

std::optional<std::uint64_t> digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number above 2^64 - 1 gives none: as a core number it rejects the version, as a
    // pre-release identifier it is compared as text. Leading zeros are accepted, so "007" is 7.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2" and the parser can reject the gap. Empty text
// gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const auto x = digits(a);
    const auto y = digits(b);
    // By value 2 comes before 10; bytewise "10" would come first.
    if (x && y) return *x <=> *y;
    if (x) return std::strong_ordering::less;
    if (y) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    text = base::text::trim(text);
    // Cut before the dash is looked for, so the dash in "1.2.3+a-b" does not start a pre-release.
    text = text.substr(0, text.find('+'));
    // Only the first dash separates: "1.0.0-rc-1" has the single identifier "rc-1".
    const std::size_t dash = text.find('-');
    const auto core = split(text.substr(0, dash), '.');
    if (core.size() != 3) return std::nullopt;
    Version v;
    std::uint64_t* numbers[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        auto n = digits(core[i]);
        if (!n) return std::nullopt;
        *numbers[i] = *n;
    }
    if (dash != std::string_view::npos) {
        const std::string_view pre = text.substr(dash + 1);
        if (pre.empty()) return std::nullopt;
        for (std::string_view id : split(pre, '.')) {
            if (id.empty()) return std::nullopt;
            v.pre.emplace_back(id);
        }
    }
    return v;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // Compares the two booleans, and true is greater: 1.0.0 has no identifiers and so ranks above
    // 1.0.0-rc.1. Two plain releases come out equal.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    const std::size_t shared = std::min(a.pre.size(), b.pre.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    }
    // With the shared identifiers equal, the longer list is higher: 1.0.0-beta is below
    // 1.0.0-beta.1.
    return a.pre.size() <=> b.pre.size();
}

namespace version {

// A variable set to empty text is returned as it is; it does not parse, so checkable() gives none
// and checks are off.
std::string current(std::string_view built_in) {
    if (const char* env = std::getenv("VELTRANA_UPDATE_VERSION"); env != nullptr && base::text::is_valid_utf8(env)) {
        return env;
    }
    return std::string(built_in);
}

// Matches by prefix, so "dev", "dev1" and "develop" all count, but "rc.dev" does not, since only
// the first identifier is looked at.
bool names_dev_build(const Version& version) { return !version.pre.empty() && version.pre.front().starts_with("dev"); }

std::optional<Version> checkable(std::string_view text) {
    auto parsed = Version::parse(text);
    if (!parsed || names_dev_build(*parsed)) return std::nullopt;
    return parsed;
}

bool is_dev_build(std::string_view built_in) { return !checkable(current(built_in)); }

}  // namespace version

}  // namespace veltrana::update
