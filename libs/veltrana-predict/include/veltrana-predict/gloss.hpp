#pragma once
// Word glosses from the cloud: short dictionary-style equivalents in the
// learning language, with part of speech, for Chinese words no local
// glossary knows. Words are gathered for up to 1.5 seconds or 8 words, sent
// one request per language, and the checked senses handed back.

#include "veltrana-predict/batch.hpp"
#include "veltrana-predict/chat_client.hpp"
#include "veltrana-predict/suspension.hpp"

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/language/labels.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::predict::gloss {

using core::Language;

struct GlossRequest {
    Language language = Language::English;
    std::string word;
};

// A word, exactly as asked, with one or two senses in the language.
struct Gloss {
    std::string word;
    core::Translation translation;
};

inline constexpr std::uint32_t max_output_tokens = 600;
inline constexpr std::size_t batch_size = 8;
inline constexpr std::chrono::milliseconds window{1500};
inline constexpr std::size_t asked_limit = 4096;

// Seven lines; Chinese as the learning language is served as English.
std::string system_prompt(Language language);
// {"words":[…]}; none when a word cannot be encoded (not UTF-8).
std::optional<std::string> payload(const std::vector<std::string>& words);
ReplyFormat reply_format(Language language);
// Whether a cleaned sense has the shape the language's senses must have.
bool sense_fits(Language language, std::string_view text);
// Items matched to the words by their trimmed `w` (the first wins); senses
// cleaned, shape-checked, case-insensitively unique, at most two; kana
// readings for Japanese only. Unreadable replies give nothing.
std::vector<Gloss> parse_reply(std::string_view reply, Language language, const std::vector<std::string>& words);

using Clock = std::chrono::steady_clock;
using CompleteFn = std::function<base::Result<std::string, PredictError>(
    const std::string& system, const std::string& user, const ReplyFormat& format)>;
// False when the engine's end is gone: the rest of that reply is dropped.
using ResultFn = std::function<bool(Language, Gloss)>;

class GlossLoop {
public:
    GlossLoop(CompleteFn complete, ResultFn deliver) : complete_(std::move(complete)), deliver_(std::move(deliver)) {}

    // Starts a window at the first request of a batch.
    void open(Clock::time_point now) { deadline_ = now + window; }
    Clock::time_point deadline() const { return deadline_; }
    // False for a word already asked in that language; it joins no batch.
    bool offer(GlossRequest request);
    bool full() const { return batch_.size() >= batch_size; }
    // One request per language, in the order the languages came.
    void send(const std::function<Clock::time_point()>& now = Clock::now);
    void drop_batch() { batch_.clear(); }

    std::size_t asked_size() const { return asked_.size(); }
    Suspension& suspension() { return suspension_; }

private:
    CompleteFn complete_;
    ResultFn deliver_;
    Clock::time_point deadline_{};
    std::vector<GlossRequest> batch_;
    batch::AskedSet asked_{asked_limit};
    Suspension suspension_;
};

// The thread body: returns when the request channel is closed.
void run(base::channel::Receiver<GlossRequest> requests, GlossLoop& loop);

}  // namespace veltrana::predict::gloss
