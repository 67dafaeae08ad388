/*
 * Translates batches of Chinese phrases through a chat service. PhraseLoop::offer collects
 * requests and refuses repeats; send empties the batch and gives batch::send_groups the callbacks
 * that ask for one language's texts and handle the answer. The prompt, the schema and parse_reply
 * share one shape, an items array with w, t and, for Japanese, r, so a change to one has to reach
 * the others. An unreadable reply gives an empty list instead of an error, while an unfit
 * translation is dropped on its own.
 */
#include "veltrana-predict/phrase.hpp"

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#define LOG_TARGET "veltrana_predict::gloss::phrase::worker"

namespace veltrana::predict::phrase {

namespace json = base::json;
namespace log = base::log;
using base::text::trim;

namespace {

// The result is set into a Chinese prompt, hence the Chinese names. Chinese shares the case of
// English, so a request with that language asks for an English translation. The last return covers
// a value outside the enumeration.
std::string_view language_name(Language language) {
    switch (language) {
        case Language::Japanese: return "日文";
        case Language::Spanish: return "西班牙文";
        case Language::Vietnamese: return "越南文";
        case Language::German: return "德文";
        case Language::Chinese:
        case Language::English: return "英文";
    }
    return "英文";
}

std::string code(Language language) { return std::string(core::engine::prediction::language_code(language)); }

// One item as the service wrote it, before the checks in parse_reply: w is the source text copied
// back, t its translation and r the reading, which may be absent.
struct RawItem {
    std::string w;
    std::string t;
    std::optional<std::string> r;
};

json::Read<RawItem> read_item(const json::Content& node) {
    static constexpr std::string_view fields[] = {"w", "t", "r"};
    static constexpr json::RecordShape shape{"PhraseItem", fields, 2};
    RawItem out;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        // The case numbers are positions in the fields array, as are the indices given to require
        // below, so the three must be changed together.
        switch (i) {
            case 0: return json::assign(out.w, json::read_string(v));
            case 1: return json::assign(out.t, json::read_string(v));
            default: return json::assign(out.r, json::read_optional(v, json::read_string));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return out;
}

json::Read<std::vector<RawItem>> read_items(const json::Content& node) {
    static constexpr std::string_view fields[] = {"items"};
    static constexpr json::RecordShape shape{"PhraseReply", fields, 1};
    std::vector<RawItem> out;
    auto seen = json::read_record(node, shape, [&](std::size_t, const json::Content& v) -> json::Status {
        return json::assign(out, json::read_vec(v, read_item));
    });
    if (!seen) return base::err(std::move(seen).error());
    // A reply without items is an error, whereas an empty array is a valid reply that holds no
    // translations.
    if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
    return out;
}

// Strips quotes from either end until none is left, whatever their order or nesting. For “"hello"”
// the first pass removes the curly pair, the second the straight pair, and the third changes
// nothing and ends the loop. The result is a view into the caller's text.
std::string_view strip_quotes(std::string_view t) {
    static constexpr std::string_view quotes[] = {"\"", "\u201C", "\u201D", "\u300C", "\u300D"};
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view q : quotes) {
            if (t.starts_with(q)) {
                t.remove_prefix(q.size());
                changed = true;
            }
            if (t.ends_with(q)) {
                t.remove_suffix(q.size());
                changed = true;
            }
        }
    }
    return t;
}

}  // namespace

std::string system_prompt(Language language) {
    std::string out = "你是翻译。下面是用户用输入法打出的一段段中文，供语言学习者对照复习。把每段翻成最自然、地道的";
    out += language_name(language);
    out += "：\n- 短语就译成短语，句子就译成句子，不要扩写，不要解释，不要加引号；\n"
           "- 网络用语、口语照口语译；专名照惯用写法；\n";
    // The reading is requested under the same condition by which reply_format makes r required and
    // parse_reply reads it.
    if (language == Language::Japanese) out += "每条另给 r：t 的完整读音，只用平假名，外来语用片假名。\n";
    // The demand to copy w unchanged matters most: parse_reply finds the text an item belongs to
    // by comparing w, not by its position.
    out += "输出严格的 JSON：{\"items\":[{\"w\":\"收购以后\",\"t\":\"after the acquisition\"}]}。\n"
           "items 与输入一一对应、顺序一致，w 必须原样照抄输入的中文。";
    return out;
}

std::optional<std::string> payload(const std::vector<std::string>& texts) {
    std::string out;
    json::Writer w(out);
    w.begin_object().key("texts").begin_array();
    for (const std::string& text : texts) {
        // One invalid text rejects the whole payload, so send reports an encode error for that
        // group instead of sending a part of it.
        if (!base::text::is_valid_utf8(text)) return std::nullopt;
        w.string(text);
    }
    w.end_array().end_object();
    return out;
}

ReplyFormat reply_format(Language language) {
    using nlohmann::json;
    json properties = {{"w", {{"type", "string"}}}, {"t", {{"type", "string"}}}};
    json required = {"w", "t"};
    // The field has to enter both lists: since other properties are forbidden, a required r that
    // is missing from properties could not be satisfied.
    if (language == Language::Japanese) {
        properties["r"] = {{"type", "string"}};
        required.push_back("r");
    }
    const json item = {{"type", "object"}, {"properties", properties}, {"required", required},
                       {"additionalProperties", false}};
    return {"phrase_translation",
            json{{"type", "object"},
                 {"properties", {{"items", {{"type", "array"}, {"items", item}}}}},
                 {"required", {"items"}},
                 {"additionalProperties", false}}};
}

std::vector<PhraseTranslation> parse_reply(std::string_view reply, Language language,
                                           const std::vector<std::string>& texts) {
    std::string_view body = trim(reply);
    // Unwraps a Markdown code fence. The first line goes too, as it may hold a language tag:
    // "```json", a line with the object and "```" leave just the object. The minimum of 6 keeps
    // the opening and closing marks from overlapping. A fence without a line break leaves an empty
    // body.
    if (body.size() >= 6 && body.starts_with("```") && body.ends_with("```")) {
        std::string_view inner = body.substr(3, body.size() - 6);
        const std::size_t lf = inner.find('\n');
        inner = lf == std::string_view::npos ? std::string_view() : inner.substr(lf + 1);
        body = trim(inner);
    }
    auto content = json::parse(body);
    if (!content) return {};
    auto items = read_items(*content);
    if (!items) return {};
    std::vector<PhraseTranslation> out;
    for (const RawItem& item : *items) {
        const std::string w(trim(item.w));
        bool asked = false;
        for (const std::string& text : texts) asked = asked || text == w;
        if (!asked) continue;
        bool done = false;
        // The search covers accepted results, not items read, so a first answer that was rejected
        // leaves room for a later one with the same w.
        for (const PhraseTranslation& p : out) done = done || p.text == w;
        if (done) continue;
        const std::string t(trim(strip_quotes(trim(item.t))));
        // Drops a translation that is empty, merely echoes the source, spans lines or is too long.
        // Length is counted in code points, not bytes: 200 pass, 201 do not.
        if (t.empty() || t == w || t.find('\n') != std::string::npos || base::text::decode_utf32(t).size() > 200) {
            continue;
        }
        std::optional<std::string> reading;
        if (language == Language::Japanese && item.r) {
            const std::string r(trim(*item.r));
            // A reading with anything but kana is left out, yet the translation itself is kept.
            if (!r.empty() && batch::all_kana(r)) reading = r;
        }
        out.push_back(PhraseTranslation{w, t, std::move(reading), language});
    }
    return out;
}

bool PhraseLoop::offer(PhraseRequest request) {
    // The insert reads the text, so it must run before the request is moved. A language and text
    // already in the set leave the batch unchanged.
    if (!seen_.insert(request.language, request.text)) return false;
    batch_.push_back(std::move(request));
    return true;
}

void PhraseLoop::send(const std::function<Clock::time_point()>& now) {
    std::vector<PhraseRequest> taken = std::move(batch_);
    // A moved-from vector has unspecified contents; clearing it makes sure the next offer starts
    // an empty batch.
    batch_.clear();
    batch::send_groups(
        batch::by_language(taken, &PhraseRequest::text), seen_, suspension_, "整段翻译", now,
        [&](Language language, const std::vector<std::string>& texts) -> base::Result<std::string, PredictError> {
            // Never a request with a broken or empty user message.
            auto user = payload(texts);
            if (!user) return base::err(PredictError::encode("a text is not UTF-8"));
            return complete_(system_prompt(language), *user, reply_format(language));
        },
        [](Language language, std::size_t asked, const std::string& error) {
            VLOG_WARN(LOG_TARGET, "整段翻译失败", log::field("language", code(language)), log::field("asked", asked),
                      log::field("error", error));
        },
        [&](Language language, const std::vector<std::string>& texts, const std::string& reply, std::int64_t ms) {
            auto results = parse_reply(reply, language, texts);
            VLOG_INFO(LOG_TARGET, "整段翻译完成", log::field("language", code(language)),
                      log::field("asked", texts.size()), log::field("translated", results.size()),
                      log::field("elapsed_ms", ms));
            for (PhraseTranslation& result : results) {
                // A false result means the receiver did not take the translation, so the rest of
                // this reply is not tried.
                if (!deliver_(std::move(result))) break;
            }
        });
}

void run(base::channel::Receiver<PhraseRequest> requests, PhraseLoop& loop) { batch::run(std::move(requests), loop); }

}  // namespace veltrana::predict::phrase
