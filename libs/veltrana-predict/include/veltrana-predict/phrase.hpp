#pragma once
// Whole-sentence translation for the vocabulary book's timeline: committed
// Chinese texts are gathered for up to 5 seconds or 10 texts, sent one
// request per language, and the checked translations handed back.

#include "veltrana-predict/batch.hpp"
#include "veltrana-predict/chat_client.hpp"
#include "veltrana-predict/suspension.hpp"

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-core/language/labels.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::predict::phrase {

using core::Language;

struct PhraseRequest {
    Language language = Language::English;
    std::string text;
};

struct PhraseTranslation {
    std::string text;
    std::string translation;
    std::optional<std::string> reading;
    Language language = Language::English;

    friend bool operator==(const PhraseTranslation&, const PhraseTranslation&) = default;
};

inline constexpr std::uint32_t max_output_tokens = 1200;
inline constexpr std::size_t batch_size = 10;
inline constexpr std::chrono::seconds window{5};
inline constexpr std::size_t seen_limit = 4096;

std::string system_prompt(Language language);
// {"texts":[…]}; none when a text cannot be encoded (not UTF-8).
std::optional<std::string> payload(const std::vector<std::string>& texts);
ReplyFormat reply_format(Language language);
// Items matched to the texts sent by `w`; translations trimmed, unquoted,
// at most 200 characters and on one line; kana readings for Japanese.
std::vector<PhraseTranslation> parse_reply(std::string_view reply, Language language,
                                           const std::vector<std::string>& texts);

using Clock = std::chrono::steady_clock;
using CompleteFn = std::function<base::Result<std::string, PredictError>(
    const std::string& system, const std::string& user, const ReplyFormat& format)>;
using ResultFn = std::function<bool(PhraseTranslation)>;

class PhraseLoop {
public:
    PhraseLoop(CompleteFn complete, ResultFn deliver) : complete_(std::move(complete)), deliver_(std::move(deliver)) {}

    // Starts a window at the first request of a batch.
    void open(Clock::time_point now) { deadline_ = now + window; }
    Clock::time_point deadline() const { return deadline_; }
    // False for a text already asked in that language.
    bool offer(PhraseRequest request);
    bool full() const { return batch_.size() >= batch_size; }
    // One request per language, in the order the languages came.
    void send(const std::function<Clock::time_point()>& now = Clock::now);
    void drop_batch() { batch_.clear(); }

    std::size_t seen_size() const { return seen_.size(); }
    Suspension& suspension() { return suspension_; }

private:
    CompleteFn complete_;
    ResultFn deliver_;
    Clock::time_point deadline_{};
    std::vector<PhraseRequest> batch_;
    batch::AskedSet seen_{seen_limit};
    Suspension suspension_;
};

// The thread body: returns when the request channel is closed.
void run(base::channel::Receiver<PhraseRequest> requests, PhraseLoop& loop);

}  // namespace veltrana::predict::phrase
