#include "veltrana-predict/gloss.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/prediction/request.hpp"


#define LOG_TARGET "veltrana_predict::gloss::worker"

namespace veltrana::predict::gloss {

namespace json = base::json;
namespace log = base::log;
using base::text::trim;

namespace {

// Chinese as the learning language is asked and checked as English.
Language asked_as(Language language) { return language == Language::Chinese ? Language::English : language; }

std::string code(Language language) { return std::string(core::engine::prediction::language_code(language)); }

struct RawSense {
    std::string t;
    std::optional<std::string> r;
};

struct RawItem {
    std::string w;
    std::optional<std::string> pos;
    std::vector<RawSense> senses;
};

json::Read<RawSense> read_sense(const json::Content& node) {
    static constexpr std::string_view fields[] = {"t", "r"};
    static constexpr json::RecordShape shape{"GlossSense", fields, 2};
    RawSense out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(out.t, json::read_string(v));
        return json::assign(out.r, json::read_optional(v, json::read_string));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<RawItem> read_item(const json::Content& node) {
    static constexpr std::string_view fields[] = {"w", "pos", "senses"};
    static constexpr json::RecordShape shape{"GlossItem", fields, 3};
    RawItem out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(out.w, json::read_string(v));
            case 1: return json::assign(out.pos, json::read_optional(v, json::read_string));
            default: return json::assign(out.senses, json::read_vec(v, read_sense));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return out;
}

// An absent list of items is an empty one.
json::Read<std::vector<RawItem>> read_items(const json::Content& node) {
    static constexpr std::string_view fields[] = {"items"};
    static constexpr json::RecordShape shape{"GlossReply", fields, 1};
    std::vector<RawItem> out;
    auto seen = json::read_record(node, shape, [&](std::size_t, const json::Content& v) -> json::Status {
        return json::assign(out, json::read_vec(v, read_item));
    });
    if (!seen) return base::err(std::move(seen).error());
    return out;
}

// Trimmed, then trailing separators and full stops (Latin and Chinese)
// removed one by one, then trimmed again.
std::string_view clean_sense(std::string_view t) {
    static constexpr std::string_view trailing[] = {",", ".", ";", "。", "，", "；"};
    t = trim(t);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view mark : trailing) {
            if (t.ends_with(mark)) {
                t.remove_suffix(mark.size());
                changed = true;
                break;
            }
        }
    }
    return trim(t);
}

std::size_t word_count(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (char32_t c : base::text::scalars(text)) {
        const bool space = base::text::is_white_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

bool plain_latin(char32_t c) {
    return (c < 0x80 && base::text::is_ascii_letter(c)) || (c >= U'0' && c <= U'9') || c == U' ' || c == U'\'' ||
           c == U'-' || c == U'.' || c == U'/';
}

bool accented_latin(char32_t c) {
    return ((c >= 0x00C0 && c <= 0x024F) || (c >= 0x1E00 && c <= 0x1EFF)) && base::text::is_alphabetic(c);
}

}  // namespace

std::string system_prompt(Language language) {
    struct Lines {
        std::string_view first, senses, names, example;
    };
    static constexpr std::string_view common_names =
        "- 人名地名等专名照译；多义词只取最常用的义项；网络用语、方言也要给最接近的说法；没有把握也要给最可能的答案，不要留空。";
    Lines lines;
    switch (asked_as(language)) {
        case Language::Japanese:
            lines = {"你是汉日词典编纂者。给每个中文词写最简短的日文对应词，供拼音输入法在候选词旁边一行显示，所以只要词、不要解释。",
                     "- senses：1 到 2 条最贴切的日文对应词，按常用度排；每条给 t（通常写法，汉字假名混写）和 r（t 的完整读音，只用平假名，外来语用片假名）；サ変动词写成「〜する」；不要解释。",
                     "- 人名地名等专名照译（日文用惯用写法）；多义词只取最常用的义项；网络用语、方言也要给最接近的说法；没有把握也要给最可能的答案，不要留空。",
                     "输出严格的 JSON：{\"items\":[{\"w\":\"开发\",\"pos\":\"v.\",\"senses\":[{\"t\":\"開発する\",\"r\":\"かいはつする\"}]}]}。"};
            break;
        case Language::Spanish:
            lines = {"你是汉西词典编纂者。给每个中文词写最简短的西班牙文对应词，供拼音输入法在候选词旁边一行显示，所以只要词、不要解释。",
                     "- senses：1 到 2 条最贴切的西班牙文对应词，按常用度排；每条不超过 3 个西班牙文单词；动词用原形（不定式），名词用单数，形容词用阳性单数；不要括号、不要解释、不要例句。",
                     common_names,
                     "输出严格的 JSON：{\"items\":[{\"w\":\"开发\",\"pos\":\"v.\",\"senses\":[{\"t\":\"desarrollar\"},{\"t\":\"explotar\"}]}]}。"};
            break;
        case Language::Vietnamese:
            lines = {"你是汉越词典编纂者。给每个中文词写最简短的越南文对应词，供拼音输入法在候选词旁边一行显示，所以只要词、不要解释。",
                     "- senses：1 到 2 条最贴切的越南文对应词，按常用度排；每条不超过 4 个越南文单词；动词用原形，名词用单数或最常用形式；使用越南语变音符；不要括号、不要解释、不要例句。",
                     "- 人名地名等专名照译或用越南语常用写法；多义词只取最常用的义项；网络用语、方言也要给最接近的说法；没有把握也要给最可能的答案，不要留空。",
                     "输出严格的 JSON：{\"items\":[{\"w\":\"开发\",\"pos\":\"v.\",\"senses\":[{\"t\":\"phát triển\"},{\"t\":\"khai thác\"}]}]}。"};
            break;
        case Language::German:
            lines = {"你是汉德词典编纂者。给每个中文词写最简短的德文对应词，供拼音输入法在候选词旁边一行显示，所以只要词、不要解释。",
                     "- senses：1 到 2 条最贴切的德文对应词，按常用度排；每条不超过 3 个德语单词；名词必须带冠词 der/die/das 且首字母大写、用单数，动词用不定式；不要括号、不要解释、不要例句。",
                     common_names,
                     "输出严格的 JSON：{\"items\":[{\"w\":\"房子\",\"pos\":\"n.\",\"senses\":[{\"t\":\"das Haus\"}]}]}。"};
            break;
        case Language::Chinese:
        case Language::English:
            lines = {"你是汉英词典编纂者。给每个中文词写最简短的英文对应词，供拼音输入法在候选词旁边一行显示，所以只要词、不要解释。",
                     "- senses：1 到 2 条最贴切的英文对应词，按常用度排；每条不超过 3 个英文单词；动词用原形，名词用单数；不要括号、不要解释、不要例句。",
                     common_names,
                     "输出严格的 JSON：{\"items\":[{\"w\":\"开发\",\"pos\":\"v.\",\"senses\":[{\"t\":\"develop\"},{\"t\":\"exploit\"}]}]}。"};
            break;
    }
    std::string out(lines.first);
    out += "\n规则：\n";
    out += "- pos：这个中文词最主要的词性，只能是 n. v. adj. adv. pron. prep. conj. num. m. part. int. phr. 之一（m. 量词，part. 助词，phr. 短语或成语）。\n";
    out += lines.senses;
    out += '\n';
    out += lines.names;
    out += '\n';
    out += lines.example;
    out += "\nitems 与输入的词一一对应、顺序一致、每个词恰好一项，w 必须原样照抄输入的词。";
    return out;
}

std::optional<std::string> payload(const std::vector<std::string>& words) {
    std::string out;
    out.reserve(128);
    json::Writer w(out);
    w.begin_object().key("words").begin_array();
    for (const std::string& word : words) {
        if (!base::text::is_valid_utf8(word)) return std::nullopt;
        w.string(word);
    }
    w.end_array().end_object();
    return out;
}

ReplyFormat reply_format(Language language) {
    using nlohmann::json;
    auto object = [](json properties, json required) {
        return json{{"type", "object"},
                    {"properties", std::move(properties)},
                    {"required", std::move(required)},
                    {"additionalProperties", false}};
    };
    const json text = {{"type", "string"}};
    const bool ja = asked_as(language) == Language::Japanese;
    const json sense = ja ? object({{"t", text}, {"r", text}}, {"t", "r"}) : object({{"t", text}}, {"t"});
    const json item = object({{"w", text}, {"pos", text}, {"senses", {{"type", "array"}, {"items", sense}}}},
                             {"w", "pos", "senses"});
    return {"gloss", object({{"items", {{"type", "array"}, {"items", item}}}}, {"items"})};
}

bool sense_fits(Language language, std::string_view text) {
    const std::u32string chars = base::text::decode_utf32(text);
    switch (asked_as(language)) {
        case Language::Japanese:
            // A control character could break the line the personal
            // glossary stores it on.
            for (char32_t c : chars) {
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
                if (c == U'(' || c == U',' || c == U'、' || c == U'（' || c == U'，') return false;
            }
            return chars.size() <= 16;
        case Language::Chinese:
        case Language::English:
            if (text.size() > 40 || word_count(text) > 4) return false;
            for (char32_t c : chars) {
                if (!plain_latin(c)) return false;
            }
            return true;
        case Language::Spanish:
        case Language::Vietnamese:
        case Language::German: {
            const Language l = asked_as(language);
            const std::size_t max_chars = l == Language::Spanish ? 32 : l == Language::Vietnamese ? 36 : 40;
            const std::size_t max_words = l == Language::Vietnamese ? 5 : 4;
            if (chars.size() > max_chars || word_count(text) > max_words) return false;
            for (char32_t c : chars) {
                if (!plain_latin(c) && !accented_latin(c)) return false;
            }
            return true;
        }
    }
    return false;
}

std::vector<Gloss> parse_reply(std::string_view reply, Language language, const std::vector<std::string>& words) {
    auto content = json::parse(trim(reply));
    if (!content) return {};
    auto items = read_items(*content);
    if (!items) return {};
    const bool ja = asked_as(language) == Language::Japanese;
    std::vector<Gloss> out;
    for (const RawItem& item : *items) {
        const std::string w(trim(item.w));
        if (std::find(words.begin(), words.end(), w) == words.end()) continue;
        if (std::any_of(out.begin(), out.end(), [&](const Gloss& g) { return g.word == w; })) continue;
        std::optional<core::PartOfSpeech> pos;
        if (item.pos) {
            if (auto parsed = core::language::parse_part_of_speech(trim(*item.pos))) pos = *parsed;
        }
        core::Translation translation{language, {}};
        for (const RawSense& raw : item.senses) {
            if (translation.senses.size() == 2) break;
            const std::string_view t = clean_sense(raw.t);
            if (t.empty() || !sense_fits(language, t)) continue;
            if (std::any_of(translation.senses.begin(), translation.senses.end(),
                            [&](const core::Sense& s) { return base::text::eq_ignore_ascii_case(s.text, t); })) {
                continue;
            }
            core::Sense sense;
            sense.part_of_speech = pos;
            sense.text = std::string(t);
            if (ja && raw.r) {
                const std::string_view r = trim(*raw.r);
                if (!r.empty() && batch::all_kana(r)) sense.reading = std::string(r);
            }
            translation.senses.push_back(std::move(sense));
        }
        if (!translation.senses.empty()) out.push_back(Gloss{w, std::move(translation)});
    }
    return out;
}

bool GlossLoop::offer(GlossRequest request) {
    if (!asked_.insert(request.language, request.word)) return false;
    batch_.push_back(std::move(request));
    return true;
}

void GlossLoop::send(const std::function<Clock::time_point()>& now) {
    std::vector<GlossRequest> taken = std::move(batch_);
    batch_.clear();
    batch::send_groups(
        batch::by_language(taken, &GlossRequest::word), asked_, suspension_, "释义兜底", now,
        [&](Language language, const std::vector<std::string>& words) -> base::Result<std::string, PredictError> {
            // Never a request with a broken or empty user message.
            auto user = payload(words);
            if (!user) return base::err(PredictError::encode("a word is not UTF-8"));
            return complete_(system_prompt(language), *user, reply_format(language));
        },
        [](Language language, std::size_t asked, const std::string& error) {
            VLOG_WARN(LOG_TARGET, "释义兜底失败", log::field("language", code(language)), log::field("asked", asked),
                      log::field("error", error));
        },
        [&](Language language, const std::vector<std::string>& words, const std::string& reply, std::int64_t ms) {
            auto results = parse_reply(reply, language, words);
            VLOG_INFO(LOG_TARGET, "释义兜底完成", log::field("language", code(language)),
                      log::field("asked", words.size()), log::field("filled", results.size()),
                      log::field("elapsed_ms", ms));
            for (Gloss& result : results) {
                if (!deliver_(language, std::move(result))) break;
            }
        });
}

void run(base::channel::Receiver<GlossRequest> requests, GlossLoop& loop) { batch::run(std::move(requests), loop); }

}  // namespace veltrana::predict::gloss
