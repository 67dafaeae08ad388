#include "veltrana-core/engine/commit/resegment.hpp"

#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/engine/query/converting_core.hpp"
#include "veltrana-core/engine/query/english_tail.hpp"
#include "veltrana-core/engine/query/nine_key.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/nine_key/shape.hpp"
#include "veltrana-core/parser/parser.hpp"

namespace veltrana::core::engine::commit {

namespace {

using Segments = std::vector<sentence::viterbi::SentenceSegment>;

// The first sentence of a conversion of the spellings, or none.
std::optional<sentence::viterbi::Sentence> first_sentence(Engine& engine, const parser::SyllablePath& path,
                                                          bool typo) {
    const auto spellings = parser::syllable_spellings(path);
    auto sentences = query::converting::convert_sentence(engine, spellings, typo, false, 1);
    if (sentences.empty()) return std::nullopt;
    return std::move(sentences.front());
}

std::optional<Segments> matching(Engine& engine, const parser::SyllablePath& path, bool typo,
                                 std::string_view committed) {
    auto sentence = first_sentence(engine, path, typo);
    if (sentence && sentence->text == committed) return std::move(sentence->segments);
    return std::nullopt;
}

// The alternative sentence, among those a list offers beside the first
// (with or without the typo readings), that is the committed text: a user
// who corrects the first sentence teaches the chosen one as the first one
// would have been taught.
std::optional<Segments> alternative(Engine& engine, const parser::SyllablePath& path, bool typo,
                                    std::string_view committed) {
    const auto spellings = parser::syllable_spellings(path);
    const std::size_t count = engine.choice_worker ? query::converting::ranked_sentence_alternatives
                                                   : query::converting::sentence_alternatives;
    for (const bool variants : {typo, false}) {
        for (auto& sentence : query::converting::convert_sentence(engine, spellings, variants, false, count)) {
            if (sentence.text == committed) return std::move(sentence.segments);
        }
        if (!typo) break;
    }
    return std::nullopt;
}

// The first sentence, then the alternatives.
std::optional<Segments> matching_or_alternative(Engine& engine, const parser::SyllablePath& path, bool typo,
                                                std::string_view committed) {
    if (auto found = matching(engine, path, typo, committed)) return found;
    return alternative(engine, path, typo, committed);
}

}  // namespace

std::optional<Segments> resegment_sentence(Engine& engine, std::string_view committed) {
    const std::string& text = engine.composition.text();
    const std::size_t cursor = engine.composition.cursor();
    const std::string typed = text.substr(0, cursor == 0 ? text.size() : std::min(cursor, text.size()));
    if (typed.empty()) return std::nullopt;

    if (query::seams().nine_key_mode(engine)) {
        const auto segmentation = core::nine_key::segment(typed);
        auto sentence = query::nine_key::conversion::convert(engine, segmentation.paths);
        if (sentence && sentence->text == committed) return std::move(sentence->segments);
        return std::nullopt;
    }

    if (!engine.zhuyin && !engine.shuangpin_layout) {
        if (auto tail = query::split_english_tail(engine, typed); tail && tail->head_length < typed.size()) {
            const std::string_view head = std::string_view(typed).substr(0, tail->head_length);
            auto parsed = parser::parse_pinyin(head);
            if (parsed && !parsed.value().empty()) {
                auto sentence = first_sentence(engine, parsed.value().front(), true);
                if (sentence && sentence->text + tail->word == committed) {
                    Segments segments = std::move(sentence->segments);
                    segments.push_back({tail->word, {typed.substr(tail->head_length)}, false});
                    return segments;
                }
            }
        }
    }

    const auto readings = query::phonetic::parse_scheme_keys(engine, typed);
    if (!readings.empty()) {
        std::vector<parser::SyllablePath> paths;
        for (const query::SchemeReading& reading : readings) {
            auto path = query::reading_view::syllables(reading);
            if (path && !path->empty()) paths.push_back(std::move(*path));
        }
        // Every reading's first sentence before any alternative.
        for (const auto& path : paths) {
            if (auto found = matching(engine, path, true, committed)) return found;
        }
        for (const auto& path : paths) {
            if (auto found = alternative(engine, path, true, committed)) return found;
        }
        return std::nullopt;
    }

    if (auto corr = correcting::correct_spelling(engine, typed)) {
        return matching_or_alternative(engine, corr->syllables, false, committed);
    }
    auto parsed = parser::parse_pinyin(typed);
    if (!parsed) {
        if (parsed.error().kind != parser::PinyinParseError::Kind::NotSyllabic || typed.size() <= 1) {
            return std::nullopt;
        }
        for (std::size_t k = typed.size() - 1; k >= 2; --k) {
            parsed = parser::parse_pinyin(std::string_view(typed).substr(0, k));
            if (parsed) break;
        }
        if (!parsed) return std::nullopt;
    }
    if (parsed.value().empty()) return std::nullopt;
    return matching_or_alternative(engine, parsed.value().front(), true, committed);
}

}  // namespace veltrana::core::engine::commit
