// The published TOML conformance suite, TOML 1.1 cases: every valid case
// parses to the tagged JSON beside it and writes back byte for byte; every
// invalid case is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "veltrana-base/toml/document.hpp"
#include "veltrana-testing/scratch.hpp"

namespace toml = veltrana::base::toml;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using veltrana::testing::read_text;

// The suite lies beside the source tree, one level above VELTRANA_SOURCE_DIR, which the build has
// to define.
const fs::path suite_dir = fs::path(VELTRANA_SOURCE_DIR) / ".." / "shared" / "conformance" / "toml-test" / "tests";

std::vector<std::string> case_list() {
    std::vector<std::string> out;
    // The list also decides which cases run. A list that cannot be opened gives an empty result,
    // which the test turns into a failure. Only the .toml names are kept; the JSON beside a valid
    // case is found by swapping the extension.
    std::ifstream in(suite_dir / "files-toml-1.1.0");
    std::string line;
    while (std::getline(in, line))
        if (line.ends_with(".toml")) out.push_back(line);
    return out;
}

std::optional<toml::Datetime> parse_datetime(const std::string& text) {
    // A datetime is read by parsing a one-line document, so the expected text becomes the same
    // type as the node it is compared with. Text that does not parse, or that is another kind of
    // value, gives nullopt.
    auto doc = toml::parse("v = " + text);
    if (!doc) return std::nullopt;
    const toml::Node* v = doc->root().find("v");
    if (!v || !v->as_datetime()) return std::nullopt;
    return *v->as_datetime();
}

double parse_float(const std::string& s) {
    // The special words are matched first, and the sign of a nan is dropped because the comparison
    // asks only whether both sides are nan.
    if (s == "nan" || s == "+nan" || s == "-nan") return std::nan("");
    if (s == "inf" || s == "+inf") return INFINITY;
    if (s == "-inf") return -INFINITY;
    return std::strtod(s.c_str(), nullptr);
}

// Empty when the node matches the tagged JSON, else where and why not.
std::string compare(const toml::Node& node, const json& want, const std::string& where) {
    if (want.is_array()) {
        if (!node.is_array()) return where + ": expected an array";
        if (node.size() != want.size()) return where + ": array size differs";
        for (std::size_t i = 0; i < want.size(); ++i)
            if (auto d = compare(*node.at(i), want[i], where + "[" + std::to_string(i) + "]"); !d.empty()) return d;
        return {};
    }
    if (!want.is_object()) return where + ": unexpected JSON";
    // A leaf is written as {"type": "integer", "value": "5"}, both strings. A real table with keys
    // named type and value has objects under them, so it is not taken for a leaf.
    bool tagged = want.size() == 2 && want.contains("type") && want.contains("value") && want["type"].is_string() &&
                  want["value"].is_string();
    // A table node goes this way even when a leaf is wanted; it then ends as a difference in size,
    // a missing key or unexpected JSON.
    if (!tagged || node.is_table()) {
        if (!node.is_table()) return where + ": expected a table";
        // With equal sizes and each wanted key found below, the node cannot hold an extra key.
        if (node.size() != want.size()) return where + ": table size differs";
        for (auto& [k, v] : want.items()) {
            const toml::Node* child = node.find(k);
            if (!child) return where + ": missing key " + k;
            if (auto d = compare(*child, v, where + "." + k); !d.empty()) return d;
        }
        return {};
    }
    const std::string type = want["type"];
    const std::string value = want["value"];
    if (type == "string") {
        if (!node.as_string() || *node.as_string() != value) return where + ": string differs";
    } else if (type == "integer") {
        const toml::Integer* i = node.as_integer();
        if (!i) return where + ": expected an integer";
        // The signed form is tried first and the unsigned one covers the values above it, such as
        // 9223372036854775808. Comparing as text keeps the full precision.
        std::string got = i->to_i64() ? std::to_string(*i->to_i64())
                          : i->to_u64() ? std::to_string(*i->to_u64())
                                        : "overflowed";
        if (got != value) return where + ": integer " + got + " != " + value;
    } else if (type == "float") {
        const toml::Float* f = node.as_float();
        if (!f) return where + ": expected a float";
        double w = parse_float(value);
        // nan is unequal even to itself, so it is tested apart; the other values must match
        // exactly, with no tolerance.
        if (std::isnan(w) ? !std::isnan(f->value) : f->value != w) return where + ": float differs";
    } else if (type == "bool") {
        // A node of another type gives an empty optional, which differs from both true and false,
        // so no separate type check is needed.
        if (node.as_bool() != std::optional<bool>(value == "true")) return where + ": bool differs";
    } else {
        const toml::Datetime* d = node.as_datetime();
        if (!d) return where + ": expected a datetime";
        // What is left after the other tags is taken as a datetime, and a tag not named here
        // counts as a local time. The kind is checked against the tag as well as the value against
        // the text.
        toml::DatetimeKind kind = type == "datetime"         ? toml::DatetimeKind::OffsetDatetime
                                  : type == "datetime-local" ? toml::DatetimeKind::LocalDatetime
                                  : type == "date-local"     ? toml::DatetimeKind::LocalDate
                                                             : toml::DatetimeKind::LocalTime;
        auto w = parse_datetime(value);
        if (d->kind() != kind || !w || !(*w == *d)) return where + ": datetime " + d->to_string() + " != " + value;
    }
    return {};
}

TEST(TomlConformance, Toml11Suite) {
    // Without the suite or its list the loop would run zero times and pass, so both are made hard
    // failures.
    ASSERT_TRUE(fs::is_directory(suite_dir)) << "conformance suite missing at " << suite_dir;
    std::vector<std::string> cases = case_list();
    ASSERT_FALSE(cases.empty()) << "no cases listed in " << suite_dir / "files-toml-1.1.0";

    std::size_t valid = 0, valid_ok = 0, invalid = 0, invalid_ok = 0;
    // Failures are collected and reported together at the end, so one run shows each case that
    // went wrong.
    std::vector<std::string> failures;
    for (const std::string& name : cases) {
        fs::path path = suite_dir / name;
        std::string text = read_text(path);
        auto doc = toml::parse(text);
        if (name.starts_with("valid/")) {
            ++valid;
            if (!doc) {
                failures.push_back(name + ": " + doc.error().to_string());
                continue;
            }
            fs::path json_path = path;
            json_path.replace_extension(".json");
            // The last argument turns exceptions off; bad JSON comes back as a discarded value and
            // counts as a failure of that case.
            json want = json::parse(read_text(json_path), nullptr, false);
            if (want.is_discarded()) {
                failures.push_back(name + ": unreadable JSON");
                continue;
            }
            if (auto d = compare(doc->root(), want, "root"); !d.empty()) {
                failures.push_back(name + ": " + d);
                continue;
            }
            // Comparing the trees does not notice lost comments, spacing or number notation;
            // comparing the text does.
            if (doc->to_string() != text) {
                failures.push_back(name + ": does not write back byte for byte");
                continue;
            }
            // Reached only after parsing, comparing and writing back have succeeded, since each
            // failure above continues with the next case.
            ++valid_ok;
        } else {
            ++invalid;
            if (doc)
                failures.push_back(name + ": accepted");
            else
                ++invalid_ok;
        }
    }
    std::cout << "TOML 1.1 conformance: valid " << valid_ok << "/" << valid << ", invalid refused " << invalid_ok
              << "/" << invalid << "\n";
    std::string list;
    for (const auto& f : failures) list += "  " + f + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << list;
}

}  // namespace
