/*
 * Gives the composing tests an engine whose log and user data end up in plain vectors. The Rig
 * shares those vectors with the recording sink and store, which it hands over to the engine, and
 * so can inspect them at any time while the engine works.
 */
#pragma once
// Recording collaborators and a small engine for the composing tests.

#include "veltrana-core/engine/engine.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::engine::test {

struct LogRecord {
    std::string kind;
    nlohmann::json fields;
};

// The engine owns the sink through a unique_ptr, so the records live in a shared vector that the
// test can reach as well.
class RecordingLog final : public InputLogSink {
public:
    explicit RecordingLog(std::shared_ptr<std::vector<LogRecord>> out) : out_(std::move(out)) {}
    void append(std::string_view kind, const nlohmann::json& fields) override {
        out_->push_back({std::string(kind), fields});
    }
    bool enabled() const override { return true; }

private:
    std::shared_ptr<std::vector<LogRecord>> out_;
};

struct StoreCalls {
    std::vector<std::string> english_words;
    std::vector<std::pair<std::string, std::string>> demoted;
};

class RecordingStore final : public UserDataStore {
public:
    explicit RecordingStore(std::shared_ptr<StoreCalls> calls) : calls_(std::move(calls)) {}
    void record_english_word(std::string_view word) override { calls_->english_words.emplace_back(word); }

private:
    std::shared_ptr<StoreCalls> calls_;
};

// Falls back to an empty dictionary if the text does not parse, without reporting it.
inline dictionary::Dictionary small_dictionary() {
    auto parsed = dictionary::Dictionary::parse_text(
        "你好\tni hao\t5000\n你\tni\t3000\n好\thao\t4000\n中国\tzhong guo\t6000\n中\tzhong\t3000\n国\tguo\t2500\n"
        "用\tyong\t900\n写\txie\t800\n");
    return parsed.ok() ? std::move(*parsed) : dictionary::Dictionary();
}

// The order of the members matters: log and store must come before engine, whose initializer
// passes them on.
struct Rig {
    std::shared_ptr<std::vector<LogRecord>> log = std::make_shared<std::vector<LogRecord>>();
    std::shared_ptr<StoreCalls> store = std::make_shared<StoreCalls>();
    Engine engine = Engine::create(small_dictionary())
                        .with_input_log(std::make_unique<RecordingLog>(log))
                        .with_user_data(std::make_unique<RecordingStore>(store));

    // Returns copies in the order of writing, so later records do not change an earlier result.
    std::vector<LogRecord> records(std::string_view kind) const {
        std::vector<LogRecord> out;
        for (const LogRecord& r : *log) {
            if (r.kind == kind) out.push_back(r);
        }
        return out;
    }
    // Sends one key per byte through type_char, so it fits ASCII keys only. The cast keeps a byte
    // above 127 from turning into a huge code point where char is signed.
    void type(std::string_view keys) {
        for (char c : keys) engine.type_char(static_cast<unsigned char>(c));
    }
};

}  // namespace veltrana::core::engine::test
