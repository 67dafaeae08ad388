// Bounded fuzzing: cut and mutated conformance files must give an error or a
// document that writes back unchanged, never a crash or a hang; edits on what
// parses must leave a readable document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-testing/scratch.hpp"

namespace toml = veltrana::base::toml;
namespace fs = std::filesystem;

namespace {

// Reads the valid documents of the conformance suite into memory. The list file holds one path per
// line, relative to the same directory. If the list cannot be opened, the loop never runs and the
// result is empty, which the caller must check for.
std::vector<std::string> valid_inputs() {
    fs::path dir = fs::path(VELTRANA_SOURCE_DIR) / ".." / "shared" / "conformance" / "toml-test" / "tests";
    std::vector<std::string> out;
    std::ifstream list(dir / "files-toml-1.1.0");
    std::string name;
    while (std::getline(list, name)) {
        // The list also names invalid documents and files of other types. Only names with both the
        // prefix and the suffix are kept.
        if (!name.starts_with("valid/") || !name.ends_with(".toml")) continue;
        out.push_back(veltrana::testing::read_text(dir / name));
    }
    return out;
}

// Parses and checks the invariants that hold for any input.
void check(const std::string& text) {
    auto doc = toml::parse(text);
    if (!doc) {
        const toml::ParseError& e = doc.error();
        // Equality is allowed because an error can lie at the end of the text, one past the last
        // byte, as with a value that is cut off.
        EXPECT_LE(e.span.start, text.size());
        EXPECT_GE(e.line, 1u);
        EXPECT_FALSE(e.to_string().empty());
        return;
    }
    EXPECT_EQ(doc->to_string(), text);
}

// Follows a path of decoded keys from the root and returns null as soon as a step is missing. A
// step into an array must be decimal text, since `std::stoul` throws on anything else.
const toml::Node* find_path(const toml::Document& doc, const std::vector<std::string>& path) {
    const toml::Node* n = &doc.root();
    for (const std::string& key : path) {
        if (!n) return nullptr;
        n = n->is_array() ? n->at(std::stoul(key)) : n->find(key);
    }
    return n;
}

// Edits a key of the document; an edit that succeeds must be visible when
// the result is read back.
void check_edits(const std::string& text, std::mt19937& rng) {
    auto doc = toml::parse(text);
    if (!doc) return;
    std::vector<std::string> path;
    const toml::Node* node = &doc->root();
    // Walks down at random until it reaches a plain value or an empty container. The size check
    // also keeps the modulo below from dividing by zero. Only one array level is entered per key,
    // so an array directly inside another ends the walk.
    while (node->is_table() && node->size() > 0) {
        const toml::Entry& e = node->entries()[rng() % node->size()];
        path.emplace_back(e.key);
        node = e.node;
        if (node->is_array() && node->size() > 0) {
            std::size_t i = rng() % node->size();
            path.push_back(std::to_string(i));
            node = node->at(i);
        }
    }
    // An empty document offers no key to edit.
    if (path.empty()) return;
    // The edit goes to a copy, so `node`, which belongs to `doc`, can still be used on the next
    // line.
    toml::Document copy = *doc;
    // Removing an array element moves the later ones down: after removing index 0 from `[1, 2]`,
    // index 0 still exists and holds 2. The absence check below therefore applies only outside
    // arrays.
    bool in_array = node->parent() && node->parent()->is_array();
    switch (rng() % 4) {
        case 0:
            // A refused edit is acceptable here. Only one that reports success has to be visible
            // afterwards.
            if (toml::set(copy, path, 7).ok()) {
                const toml::Node* n = find_path(copy, path);
                EXPECT_TRUE(n && n->as_i64() == 7) << text;
            }
            break;
        case 1:
            if (toml::remove(copy, path).ok() && !in_array) {
                EXPECT_EQ(find_path(copy, path), nullptr) << text;
            }
            break;
        case 2:
            if (toml::rename(copy, path, "renamed key").ok()) {
                // The name contains a space, so it has to be quoted in the text, while the lookup
                // uses it without quotes.
                path.back() = "renamed key";
                EXPECT_NE(find_path(copy, path), nullptr) << text;
            }
            break;
        default:
            path.back() = "fresh";
            if (toml::set(copy, path, "value").ok()) {
                const toml::Node* n = find_path(copy, path);
                EXPECT_TRUE(n && n->as_string() && *n->as_string() == "value") << text;
            }
    }
}

TEST(TomlFuzz, TruncationsAndMutationsNeverCrash) {
    std::vector<std::string> inputs = valid_inputs();
    ASSERT_FALSE(inputs.empty()) << "conformance suite missing";
    // A fixed seed, and plain modulo instead of the library's distributions, make every run draw
    // the same inputs, so a failure can be repeated.
    std::mt19937 rng(20240601);
    const std::string specials = "[]{}\"'=.,#\n\r\t\\ 0-+:_e\x7F\xC3\xE4";
    for (const std::string& text : inputs) {
        // Truncations at up to 24 points spread over the file.
        std::size_t step = std::max<std::size_t>(1, text.size() / 24);
        // The step is at least 1; for texts under 24 bytes the division gives 0 and this loop
        // would never end. A text of 240 bytes is cut at 0, 10, 20 and so on up to 230.
        for (std::size_t cut = 0; cut < text.size(); cut += step) check(text.substr(0, cut));
        // Mutations: replaced, inserted and deleted bytes.
        for (int round = 0; round < 30 && !text.empty(); ++round) {
            std::string m = text;
            int changes = 1 + static_cast<int>(rng() % 3);
            // Deletions can empty the string between changes, and the modulo on the next line
            // needs a size above zero.
            for (int k = 0; k < changes && !m.empty(); ++k) {
                std::size_t at = rng() % m.size();
                // About half the bytes come from the characters that matter to the syntax, which
                // reach deeper into the parser than arbitrary bytes do.
                char c = rng() % 2 ? specials[rng() % specials.size()] : static_cast<char>(rng() % 256);
                switch (rng() % 3) {
                    case 0: m[at] = c; break;
                    case 1: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                    default: m.erase(at, 1);
                }
            }
            check(m);
        }
        // The generator is passed by reference and moves on, so the four rounds can pick different
        // keys and edits.
        for (int round = 0; round < 4; ++round) check_edits(text, rng);
    }
    // Random bytes.
    for (int round = 0; round < 300; ++round) {
        std::string m(rng() % 64, '\0');
        for (char& c : m) c = specials[rng() % specials.size()];
        check(m);
    }
}

TEST(TomlFuzz, LargeInputsStayLinear) {
    // Many keys, tables and a long array: these finish quickly only when
    // nothing on the way is quadratic.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "[t" + std::to_string(i) + "]\nk = " + std::to_string(i) + "\n";
    text += "[big]\n";
    for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + " = 'v'\n";
    text += "arr = [";
    // Every element is followed by a comma, including the last. TOML allows that in arrays, and it
    // does not count as another element.
    for (int i = 0; i < 50000; ++i) text += "1,";
    text += "]\n";
    for (int i = 0; i < 5000; ++i) text += "[[aot]]\nx = 1\n";
    auto doc = toml::parse(text);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->root().find("big")->find("arr")->size(), 50000u);
    EXPECT_EQ(doc->root().find("aot")->size(), 5000u);
}

}  // namespace
