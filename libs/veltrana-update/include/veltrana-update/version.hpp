#pragma once
// Release version texts and their order: three numbers and optional
// pre-release identifiers, build metadata ignored.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::update {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;

    // None for anything but "N.N.N[-id(.id)*][+build]" (surrounding white
    // space allowed, no "v" prefix, no empty identifier).
    static std::optional<Version> parse(std::string_view text);

    // Numbers first; a release above its own pre-releases; identifiers
    // pairwise, numeric ones by value and below text ones, text bytewise.
    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

namespace version {

// VELTRANA_UPDATE_VERSION when set (and valid UTF-8), unchanged; else the
// built-in text.
std::string current(std::string_view built_in);

// A first pre-release identifier beginning with "dev".
bool names_dev_build(const Version& version);

// The running version to compare offers with; none for a text that does not
// parse or a development build, which never checks and never offers.
std::optional<Version> checkable(std::string_view text);

// True when the current version text does not parse or names a
// development build.
bool is_dev_build(std::string_view built_in);

}  // namespace version

}  // namespace veltrana::update
