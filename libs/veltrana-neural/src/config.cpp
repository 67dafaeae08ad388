/*
 * Turns the two JSON texts of a character model, its sizes and its token list, into checked
 * structures, and maps text to ids with the result. Both parsers read a record field by field,
 * then require every field to be present, and hand failures back as values. A token's id is its
 * position in the list.
 */
#include "veltrana-neural/config.hpp"

#include "veltrana-base/json/read.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <array>

namespace veltrana::neural {

namespace json = base::json;

std::vector<std::uint32_t> CharVocab::encode(std::string_view text) const {
    std::vector<std::uint32_t> ids;
    // The byte count is an upper bound, since a scalar takes at least one byte.
    ids.reserve(text.size());
    for (char32_t c : base::text::scalars(text)) ids.push_back(id_of(c));
    return ids;
}

base::Result<ModelConfig, std::string> parse_model_config(std::string_view text) {
    static constexpr std::array<std::string_view, 5> fields = {"vocab_size", "n_layer", "n_embd", "n_head",
                                                                "context"};
    static constexpr json::RecordShape shape{"ModelConfig", fields, 5};
    ModelConfig config;
    auto read = json::read(text, [&](const json::Content& node) -> json::Read<ModelConfig> {
        // Same order as `fields`: the index of a matched name picks its slot, so reordering one
        // list without the other would swap sizes silently.
        std::uint64_t* slots[] = {&config.vocab_size, &config.n_layer, &config.n_embd, &config.n_head,
                                  &config.context};
        auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
            return json::assign(*slots[i], json::read_u64(v));
        });
        if (!seen) return base::err(std::move(seen).error());
        if (auto st = seen->require({0, 1, 2, 3, 4}); !st) return base::err(std::move(st).error());
        return config;
    });
    if (!read) return base::err(read.error().to_string());
    return std::move(*read);
}

base::Result<CharVocab, ModelError> parse_char_vocab(std::string_view text) {
    static constexpr std::array<std::string_view, 1> fields = {"tokens"};
    static constexpr json::RecordShape shape{"VocabFile", fields, 1};
    auto read = json::read(text, [&](const json::Content& node) -> json::Read<std::vector<std::string>> {
        std::vector<std::string> tokens;
        auto seen = json::read_record(node, shape, [&](std::size_t, const json::Content& v) -> json::Status {
            return json::assign(tokens, json::read_vec(v, json::read_string));
        });
        if (!seen) return base::err(std::move(seen).error());
        if (auto st = seen->require({0}); !st) return base::err(std::move(st).error());
        return tokens;
    });
    // The path stays empty here because only the text is known; the caller fills it in.
    if (!read) return base::err(ModelError::json({}, read.error().to_string()));
    CharVocab vocab;
    vocab.tokens = std::move(*read);
    // Ids are list positions: "a", "<sep>", "b" give a = 0, sep_id = 1, b = 2. Other tokens of
    // several characters keep their position but get no lookup entry. A repeated character maps to
    // its last position.
    for (std::size_t i = 0; i < vocab.tokens.size(); ++i) {
        const std::string& token = vocab.tokens[i];
        if (token.empty()) return base::err(ModelError::corrupt("empty vocab token"));
        auto id = static_cast<std::uint32_t>(i);
        if (auto c = base::text::single_scalar(token)) {
            vocab.char_ids.insert_or_assign(*c, id);
        } else if (token == "<sep>") {
            vocab.has_sep = true;
            vocab.sep_id = id;
        }
    }
    return vocab;
}

}  // namespace veltrana::neural
