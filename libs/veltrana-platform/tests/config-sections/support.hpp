#pragma once
// A small TOML document whose key `s` holds the value under test.

#include <string>

#include <gtest/gtest.h>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"

namespace config_sections_test {

namespace toml = veltrana::base::toml;

struct Doc {
    // `body` is either a whole document that begins with a header of `s`
    // ("[s]", "[s.x]", "[[s]]") or the value written after "s = ".
    explicit Doc(const std::string& body) {
        bool headed = body.rfind("[s]", 0) == 0 || body.rfind("[s.", 0) == 0 || body.rfind("[[s]]", 0) == 0;
        text = headed ? body : "s = " + body + "\n";
        auto parsed = toml::parse(text);
        if (!parsed) {
            ADD_FAILURE() << "not TOML: " << text << "\n" << parsed.error().to_string();
            parsed = toml::parse("s = {}");
        }
        doc = std::move(*parsed);
    }
    const toml::Node& node() const { return *doc.root().find("s"); }

    std::string text;
    toml::Document doc;
};

// The outcome of a read in one line: "ok" or "<key path>: <message>".
template <class T>
std::string outcome(const toml::de::Read<T>& r) {
    if (r) return "ok";
    EXPECT_TRUE(r.error().span().has_value()) << r.error().to_string();
    return r.error().key_path() + ": " + r.error().message();
}

}  // namespace config_sections_test
