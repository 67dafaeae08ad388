/*
 * Converts simplified text to a traditional variant with OpenCC and remembers the way back.
 * Converter::build opens the configuration for the variant; when the variant is Off or opening
 * fails, converter_ stays null and text passes through unchanged. convert_text and
 * convert_candidates store each changed text in a memo under its converted form, where
 * simplified_of and learning_text look it up. The memo is bounded, so the original of a text not
 * used for long can be lost.
 */
#include "veltrana-core/engine/traditional/converter.hpp"

#include "veltrana-base/log/log.hpp"

#include <opencc/SimpleConverter.hpp>

#include <exception>

namespace veltrana::core::engine::traditional {

namespace {

class OpenccConverter final : public TextConverter {
public:
    explicit OpenccConverter(const std::string& config) : converter_(config) {}
    // OpenCC throws on bytes that are not UTF-8; such a text is shown as it
    // is rather than ending the engine.
    std::string convert(std::string_view text) const override {
        try {
            return converter_.Convert(text.data(), text.size());
        } catch (const std::exception&) {
            return std::string(text);
        }
    }

private:
    opencc::SimpleConverter converter_;
};

std::string_view variant_name(Variant variant) {
    switch (variant) {
        case Variant::Off: return "off";
        case Variant::Taiwan: return "taiwan";
        case Variant::Hongkong: return "hongkong";
        case Variant::Standard: return "standard";
    }
    return "unknown";
}

}  // namespace

std::optional<std::string_view> config_name(Variant variant) {
    switch (variant) {
        case Variant::Taiwan: return "s2tw.json";
        case Variant::Hongkong: return "s2hk.json";
        case Variant::Standard: return "s2t.json";
        case Variant::Off: break;
    }
    return std::nullopt;
}

// OpenCC reports a configuration it cannot load by throwing, which is turned into an error value
// here so that build can carry on without conversion.
base::Result<std::shared_ptr<const TextConverter>, std::string> open_opencc(std::string_view config) {
    try {
        return std::shared_ptr<const TextConverter>(std::make_shared<OpenccConverter>(std::string(config)));
    } catch (const std::exception& e) {
        return base::err(std::string(e.what()));
    } catch (...) {
        return base::err(std::string("unknown OpenCC failure"));
    }
}

LruMemo::LruMemo(const LruMemo& other) : capacity_(other.capacity_) {
    // The index points into the list, so a copy rebuilds it over its own.
    for (auto it = other.order_.rbegin(); it != other.order_.rend(); ++it) store(it->first, it->second);
}

LruMemo& LruMemo::operator=(const LruMemo& other) {
    if (this != &other) {
        // The copy is finished before this memo changes, so an exception while copying leaves it
        // intact.
        LruMemo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Adds or refreshes an entry as the most recent. The index keys are views of the strings inside
// the list nodes; splicing relinks nodes without moving them, so views and iterators stay valid.
void LruMemo::store(std::string key, std::string value) {
    if (auto found = index_.find(std::string_view(key)); found != index_.end()) {
        // Only the value is replaced: the index views the key already in the node, which must
        // stay.
        found->second->second = std::move(value);
        order_.splice(order_.begin(), order_, found->second);
        return;
    }
    order_.emplace_front(std::move(key), std::move(value));
    index_.emplace(std::string_view(order_.front().first), order_.begin());
    while (order_.size() > capacity_) {
        // The index entry goes first, since its key views the string that pop_back destroys. With
        // capacity 0, a new entry is removed again at once.
        index_.erase(std::string_view(order_.back().first));
        order_.pop_back();
    }
}

// A hit counts as use and moves to the front, so even a lookup changes the memo.
std::optional<std::string> LruMemo::find(std::string_view key) {
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void LruMemo::clear() {
    // Cleared before the list, because its keys view strings the list owns.
    index_.clear();
    order_.clear();
}

Converter Converter::build(Variant variant) { return build(variant, open_opencc); }

Converter Converter::build(Variant variant, const TextConverterFactory& factory, std::size_t capacity) {
    Converter out;
    out.variant_ = variant;
    out.memo_.replace(LruMemo(capacity));
    const auto config = config_name(variant);
    if (!config) return out;
    auto made = factory ? factory(*config) : base::Result<std::shared_ptr<const TextConverter>, std::string>(
                                                 base::err(std::string("no converter factory")));
    // An error, a null converter and an empty factory all end in the log entry below, and the
    // result still carries the requested variant.
    if (made.ok() && made.value() != nullptr) {
        out.converter_ = std::move(made).value();
        return out;
    }
    const std::string error = made.ok() ? std::string("converter factory gave nothing") : made.error();
    VLOG_ERROR("veltrana_core::engine::traditional::converter", "简繁转换字典建不起来，按简体输出",
               base::log::field("error", std::string_view(error)), base::log::field("variant", variant_name(variant)));
    return out;
}

std::string Converter::convert_plain(std::string_view text) const {
    if (!converter_ || text.empty()) return std::string(text);
    return converter_->convert(text);
}

std::string Converter::convert_text(std::string_view text) const {
    std::string result = convert_plain(text);
    // Unchanged texts need no entry, since learning_text falls back to the text itself. If two
    // originals convert to the same text, the later one replaces the earlier.
    if (result != text) memo_.borrow()->store(result, std::string(text));
    return result;
}

void Converter::convert_candidates(std::vector<Candidate>& candidates) const {
    if (!converter_) return;
    for (Candidate& c : candidates) {
        // Custom phrases are shown exactly as their templates expanded them.
        if (c.kind == CandidateKind::Custom) continue;
        if ((c.kind == CandidateKind::Emoji || c.kind == CandidateKind::Kaomoji || c.kind == CandidateKind::Symbol) &&
            c.reading) {
            *c.reading = convert_plain(*c.reading);
        }
        if (c.translation && c.translation->language == Language::Chinese) {
            // Readings and senses go through convert_plain, so they take no memo space; only the
            // candidate's own text has to be traced back.
            for (Sense& sense : c.translation->senses) sense.text = convert_plain(sense.text);
        }
        std::string converted = convert_plain(c.text);
        if (converted == c.text) continue;
        // Stored while c.text still holds the original, which the next line overwrites.
        memo_.borrow()->store(converted, c.text);
        c.text = std::move(converted);
    }
}

std::optional<std::string> Converter::simplified_of(std::string_view text) const {
    if (!converter_) return std::nullopt;
    return memo_.borrow()->find(text);
}

std::string Converter::learning_text(std::string_view text) const {
    if (auto simplified = simplified_of(text)) return *std::move(simplified);
    return std::string(text);
}

}  // namespace veltrana::core::engine::traditional
