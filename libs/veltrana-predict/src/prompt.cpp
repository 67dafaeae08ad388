/*
 * Builds the messages for the four prediction tasks and turns the service's answer into a
 * Prediction. predict ties the steps together: request.task selects the payload, the system prompt
 * and the reply schema, the client makes the call, and read_reply filters the answer against the
 * same request. A failed call comes back as an error, but a reply that cannot be read gives an
 * empty Prediction. The functions keep no state between calls and work from their arguments alone.
 */
#include "veltrana-predict/prompt.hpp"

#include "prompt_texts.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/prediction/request.hpp"
#include "veltrana-core/language/labels.hpp"

namespace veltrana::predict {

namespace json = base::json;
namespace log = base::log;
using base::text::trim;

namespace prompt {

std::string_view task_name(PromptTask task) {
    switch (task) {
        case PromptTask::Compose: return "Compose";
        case PromptTask::CandidateTranslation: return "CandidateTranslation";
        case PromptTask::Question: return "Question";
        case PromptTask::Translate: return "Translate";
    }
    return "Compose";
}

std::string_view system_prompt(PromptTask task) {
    switch (task) {
        case PromptTask::Compose: return texts::compose;
        case PromptTask::CandidateTranslation: return texts::candidate_translation;
        case PromptTask::Question: return texts::question;
        case PromptTask::Translate: return texts::translate;
    }
    // Reached just for a value outside the enumeration, which is treated as Compose, as in
    // task_name.
    return texts::compose;
}

namespace {

std::string target_code(const PredictRequest& request) {
    // Without a target the code is an empty string. It is sent as it is in target_language, and it
    // matches none of the codes for which read_reply lowers the first letter.
    if (!request.target_language) return "";
    return std::string(core::engine::prediction::language_code(*request.target_language));
}

}  // namespace

std::string build_payload(const PredictRequest& r) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    switch (r.task) {
        case PromptTask::Compose:
            w.key("letters").string(r.letters);
            w.key("pinyin").string(r.pinyin);
            // Sends the number of syllables, not their spelling: a request with "ni" and "hao"
            // gives 2.
            w.key("syllables").integer(static_cast<std::uint64_t>(r.syllables.size()));
            w.key("before").string(r.before);
            w.key("after").string(r.after);
            // A missing sentence is written as an empty string, so the key is present in the
            // payload either way.
            w.key("local_sentence").string(r.local_sentence.value_or(""));
            w.key("local_candidates").begin_array();
            for (const std::string& c : r.local_candidates) w.string(c);
            w.end_array();
            w.key("max_items").integer(r.max_items);
            w.key("want_sentence").boolean(r.want_sentence);
            break;
        case PromptTask::Question:
            w.key("letters").string(r.letters);
            w.key("pinyin").string(r.pinyin);
            // The question has no field of its own in the request: it travels in local_sentence,
            // which Compose sends under that name.
            w.key("question").string(r.local_sentence.value_or(""));
            w.key("max_items").integer(r.max_items);
            break;
        // Both translation tasks send the same payload. They differ in the system prompt and in
        // how read_reply treats the sentence.
        case PromptTask::CandidateTranslation:
        case PromptTask::Translate:
            w.key("text").string(r.text);
            w.key("target_language").string(target_code(r));
            break;
    }
    w.end_object();
    return out;
}

ReplyFormat reply_format(PromptTask task) {
    using nlohmann::json;
    const json word = {{"type", "object"},
                       {"properties", {{"text", {{"type", "string"}}}, {"pinyin", {{"type", "string"}}}}},
                       {"required", {"text", "pinyin"}},
                       {"additionalProperties", false}};
    const json words = {{"type", "array"}, {"items", word}};
    // Closes an object to further properties, so a new reply field must be added to the properties
    // here as well as to read_raw.
    auto object = [](json properties, json required) {
        return json{{"type", "object"},
                    {"properties", std::move(properties)},
                    {"required", std::move(required)},
                    {"additionalProperties", false}};
    };
    // Leaving pos out of the required list lets a reply omit it; read_reply then gives the
    // sentence without a label.
    const json translation = object({{"sentence", {{"type", "string"}}}, {"pos", {{"type", "string"}}}}, {"sentence"});
    switch (task) {
        case PromptTask::Compose:
            // The sentence is required but may be null, so the service can say that it has none
            // without dropping the key.
            return {"compose",
                    object({{"words", words}, {"sentence", {{"type", {"string", "null"}}}}}, {"words", "sentence"})};
        case PromptTask::CandidateTranslation: return {"candidate_translation", translation};
        case PromptTask::Question: return {"question", object({{"answers", words}}, {"answers"})};
        case PromptTask::Translate: return {"translate", translation};
    }
    return {"compose", json::object()};
}

namespace {

struct RawWord {
    std::string text;
    std::string pinyin;
};

// Holds the fields of the replies to all tasks at once. Those a reply leaves out stay empty, and
// read_reply looks at the ones its task uses.
struct RawReply {
    std::vector<RawWord> words;
    std::optional<std::string> pos;
    std::optional<std::string> sentence;
    std::vector<RawWord> answers;
};

json::Read<RawWord> read_word(const json::Content& node) {
    static constexpr std::string_view fields[] = {"text", "pinyin"};
    static constexpr json::RecordShape shape{"RawWord", fields, 0};
    RawWord out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        return json::assign(i == 0 ? out.text : out.pinyin, json::read_string(v));
    });
    // Nothing is required here, so a missing text or pinyin stays an empty string. read_reply
    // decides what that means: an empty text is dropped, while an empty pinyin drops the word in
    // Compose but not in Question.
    if (!seen) return base::err(std::move(seen).error());
    return out;
}

json::Read<RawReply> read_raw(const json::Content& node) {
    static constexpr std::string_view fields[] = {"words", "pos", "sentence", "answers"};
    static constexpr json::RecordShape shape{"RawReply", fields, 0};
    RawReply out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        // The case numbers follow the order of the fields array; moving a name there without its
        // case would put values into the wrong member.
        switch (i) {
            case 0: return json::assign(out.words, json::read_vec(v, read_word));
            case 1: return json::assign(out.pos, json::read_optional(v, json::read_string));
            case 2: return json::assign(out.sentence, json::read_optional(v, json::read_string));
            default: return json::assign(out.answers, json::read_vec(v, read_word));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    return out;
}

// Split at Unicode white space and apostrophes, ASCII lowered.
std::vector<std::string> syllables_of(std::string_view pinyin) {
    // Empty pieces are not stored, so "Xi'an  shi" with two spaces gives "xi", "an" and "shi". A
    // text of separators alone gives an empty list, which makes Compose drop the word.
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < pinyin.size();) {
        const base::text::Decoded d = base::text::decode_utf8(pinyin, i);
        // A decoded length of 0 still advances by one byte; otherwise the loop would never end.
        const std::string_view one = pinyin.substr(i, d.length == 0 ? 1 : d.length);
        i += one.size();
        if (d.scalar == U'\'' || base::text::is_white_space(d.scalar)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += base::text::to_ascii_lower(one);
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// Cuts the text into one view per code point, with a step of at least one byte so that the loop
// ends. The views point into the argument, which must outlive them.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t w = std::max<std::size_t>(1, base::text::decode_utf8(text, i).length);
        out.push_back(text.substr(i, w));
        i += w;
    }
    return out;
}

// The sentence without the end of `before` it repeats at its start.
std::string without_overlap(std::string_view before, std::string_view sentence) {
    const auto b = characters(before);
    const auto s = characters(sentence);
    // Tries the longest overlap first, so the whole repeated part is removed. With before "我今天想去"
    // and sentence "想去北京", k = 4 and k = 3 do not match, k = 2 matches "想去", and "北京" is returned.
    // If either side is empty, k starts at 0 and the sentence comes back unchanged.
    for (std::size_t k = std::min(b.size(), s.size()); k >= 1; --k) {
        bool same = true;
        for (std::size_t i = 0; i < k && same; ++i) same = b[b.size() - k + i] == s[i];
        if (same) {
            // The match is counted in code points but substr needs bytes: the two characters of
            // "想去" take 3 bytes each in UTF-8, so the cut is at 6. A sentence that is wholly
            // repeated leaves an empty string, which read_reply discards.
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < k; ++i) bytes += s[i].size();
            return std::string(base::text::trim_start(sentence.substr(bytes)));
        }
    }
    return std::string(sentence);
}

// Lowers the first code point and copies the rest, so "Bank account" becomes "bank account".
std::string lower_first(std::string_view text) {
    if (text.empty()) return {};
    const base::text::Decoded d = base::text::decode_utf8(text, 0);
    return base::text::full_lower(d.scalar) + std::string(text.substr(std::max<std::size_t>(1, d.length)));
}

}  // namespace

Prediction read_reply(std::string_view reply, const PredictRequest& request) {
    auto content = json::parse(trim(reply));
    if (!content) return {};
    auto raw = read_raw(*content);
    if (!raw) return {};
    Prediction out;
    // The first local candidate, which Compose must not offer again. With no candidates it is
    // empty, and an empty optional compares unequal to any string, so nothing is filtered out.
    const std::optional<std::string> first =
        request.local_candidates.empty() ? std::nullopt : std::optional<std::string>(request.local_candidates.front());
    switch (request.task) {
        case PromptTask::Compose: {
            for (const RawWord& w : raw->words) {
                // The limit counts accepted words, not words read: with max_items 2, the usable
                // words A, A, B give A and B. A limit of 0 gives none.
                if (out.words.size() >= request.max_items) break;
                const std::string text(trim(w.text));
                if (text.empty()) continue;
                auto syllables = syllables_of(w.pinyin);
                // A word needs at least one syllable to be kept in this task.
                if (syllables.empty() || text == first) continue;
                bool seen = false;
                for (const PredictedWord& taken : out.words) seen = seen || taken.text == text;
                if (seen) continue;
                out.words.push_back(PredictedWord{text, std::move(syllables), std::nullopt});
            }
            if (request.want_sentence && raw->sentence) {
                // The overlap is removed before the comparison with the first candidate, so what
                // is compared is the text that would really be returned.
                std::string sentence = without_overlap(request.before, trim(*raw->sentence));
                if (!sentence.empty() && sentence != first) out.sentence = std::move(sentence);
            }
            break;
        }
        case PromptTask::Question:
            for (const RawWord& w : raw->answers) {
                if (out.words.size() >= request.max_items) break;
                const std::string text(trim(w.text));
                if (text.empty()) continue;
                bool seen = false;
                for (const PredictedWord& taken : out.words) seen = seen || taken.text == text;
                if (seen) continue;
                const std::string pinyin(trim(w.pinyin));
                // An answer has no syllable list. Its pinyin is kept as one string, and an empty
                // one becomes no value.
                out.words.push_back(
                    PredictedWord{text, {}, pinyin.empty() ? std::nullopt : std::optional<std::string>(pinyin)});
            }
            break;
        case PromptTask::CandidateTranslation: {
            if (!raw->sentence) break;
            std::string sentence(trim(*raw->sentence));
            if (sentence.empty()) break;
            const std::string code = target_code(request);
            // This comes before the label is put in front; afterwards it would change the label's
            // first letter and not the sentence's. Other languages keep the service's case, among
            // them German, whose nouns are written with a capital.
            if (code == "en" || code == "es" || code == "vi") sentence = lower_first(sentence);
            if (raw->pos) {
                if (auto part = core::language::parse_part_of_speech(*raw->pos)) {
                    // The label and the sentence share one string with a tab between them, so a
                    // reader of this result has to split there. A part of speech that is not
                    // recognised leaves the plain sentence, without a tab.
                    sentence = std::string(core::language::label(*part)) + '\t' + sentence;
                }
            }
            out.sentence = std::move(sentence);
            break;
        }
        case PromptTask::Translate: {
            if (!raw->sentence) break;
            // A full translation keeps its case, and a pos in the reply is ignored.
            std::string sentence(trim(*raw->sentence));
            if (!sentence.empty()) out.sentence = std::move(sentence);
            break;
        }
    }
    return out;
}

}  // namespace prompt

namespace chat_client {

base::Result<Prediction, PredictError> predict(const ChatClient& client, const PredictRequest& request) {
    const std::string payload = prompt::build_payload(request);
    // What was typed stays out of the log: its size only.
    VLOG_DEBUG("veltrana_predict::chat_client", "联想请求", log::field("sequence", request.sequence),
               log::field("user_bytes", payload.size()));
    // The prompt and the schema must come from the same task as the payload, because read_reply
    // picks the fields to read by that task too.
    auto reply = client.complete(prompt::system_prompt(request.task), payload, prompt::max_output_tokens,
                                 prompt::reply_format(request.task));
    if (!reply) return base::err(std::move(reply).error());
    return prompt::read_reply(*reply, request);
}

}  // namespace chat_client

}  // namespace veltrana::predict
