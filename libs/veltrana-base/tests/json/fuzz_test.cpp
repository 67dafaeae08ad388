// Bounded fuzzing from a fixed seed: truncated suite files, random bytes and
// mutations of a message go through the parser and a record reader. Each
// must give a value or an error, never a crash (the sanitizer build checks
// reads out of bounds and undefined behaviour).

#include "veltrana-base/json/read.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace json = veltrana::base::json;
namespace fs = std::filesystem;
using veltrana::base::err;

namespace {

template <class T>
json::Status drop(json::Read<T> r) {
    // Keeps the error and discards the value, so that switch cases reading different types can
    // share the return type Status.
    if (!r) return err(std::move(r).error());
    return {};
}

// A record reader that walks everything it is given: records within records.
json::Status read_any_record(const json::Content& node, int depth = 0) {
    // The callback gets an index into this list, so its order must match the switch below, and
    // index 0 in require() means "a".
    static constexpr std::string_view fields[] = {"a", "b", "session", "event"};
    static constexpr json::RecordShape shape{"Any", fields, 1};
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            // Takes a string, or failing that a number, which becomes "n". The number matters only
            // as success or error.
            case 0: return drop(json::read_untagged<std::string>(v, "Word", json::read_string, [](const json::Content& c) {
                    return json::read_u32(c) ? json::Read<std::string>("n") : err(json::read_u32(c).error());
                }));
            case 1: return drop(json::read_optional(v, json::read_char));
            case 2: return drop(json::read_vec(v, json::read_f32));
            // "event" recurses while depth is below 8, so records are read at depths 0 to 8. A
            // deeper one counts as read without being looked at.
            default: return depth < 8 ? read_any_record(v, depth + 1) : json::Status{};
        }
    });
    if (!seen) return err(std::move(seen).error());
    return seen->require({0});
}

// Runs the text through the strict and the comment-tolerant parser. The ASSERT macros return from
// the enclosing function, so this one must return void; a failure ends the checks for this text,
// and the caller's loop goes on.
void feed(std::string_view text) {
    for (bool comments : {false, true}) {
        auto content = json::parse(text, {.allow_comments = comments});
        if (!content) {
            ASSERT_FALSE(content.error().message.empty());
            // Lines count from 1, even for empty input. Columns are left unchecked because they
            // may be 0.
            ASSERT_GE(content.error().line, 1u) << text;
            continue;
        }
        auto st = read_any_record(*content);
        if (!st) {
            ASSERT_FALSE(st.error().to_string().empty());
        }
    }
}

std::vector<std::string> suite_texts() {
    const fs::path dir = VELTRANA_SOURCE_DIR "/../shared/conformance/json-test-suite/test_parsing";
    std::vector<std::string> texts;
    // A missing directory gives an empty list, which the caller reports as a failure instead of
    // passing with nothing tested.
    if (!fs::is_directory(dir)) return texts;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto name = entry.path().filename().string();
        if (!name.starts_with("y_")) continue;
        texts.push_back(veltrana::testing::read_text(entry.path()));
    }
    return texts;
}

const char* const message =
    R"({"Key":{"session":7,"event":{"a":65,"b":"中","session":[1.5,-2,3e1]},"a":"x\n\u00e9"}} // c)";

}  // namespace

TEST(JsonFuzz, TruncatedSuiteFiles) {
    auto texts = suite_texts();
    ASSERT_FALSE(texts.empty()) << "conformance suite missing";
    for (const std::string& text : texts) {
        // n reaches text.size(), so a short file is also fed whole: 5 bytes give the 6 prefixes of
        // length 0 to 5. The bound of 2000 caps the work for long files.
        for (std::size_t n = 0; n <= text.size() && n < 2000; ++n) feed(std::string_view(text).substr(0, n));
    }
}

TEST(JsonFuzz, RandomBytesAndMutations) {
    // The standard fixes the sequence of mt19937 for a given seed, so a failing input comes back
    // on the next run as long as the order of the draws below stays the same.
    std::mt19937 random(20240611);
    auto byte = [&] { return static_cast<char>(random() & 0xFF); };
    // Mostly JSON punctuation, so that the bytes get past the first token.
    const std::string alphabet = "{}[]\":,0123456789-+.eEtrufalsn \\/*\n\xe4\xb8\xad\xff\x01";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 40, '\0');
        for (char& c : text) c = i % 2 ? byte() : alphabet[random() % alphabet.size()];
        feed(text);
    }
    const std::string base = message;
    for (int i = 0; i < 5000; ++i) {
        std::string text = base;
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            // at may equal the size, which is valid for an insertion at the end. Overwriting and
            // erasing need an existing byte, so there the edit is skipped. The + 1 also avoids a
            // modulo by zero once the text is empty.
            std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0: if (at < text.size()) text[at] = byte(); break;
                case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                default: if (at < text.size()) text.erase(at, 1 + random() % 3); break;
            }
        }
        feed(text);
    }
}
