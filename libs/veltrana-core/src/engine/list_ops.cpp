#include "veltrana-core/engine/list_ops.hpp"

#include <algorithm>

namespace veltrana::core::shortcut {

std::vector<Candidate> to_candidates(std::vector<std::string> texts) {
    std::vector<Candidate> out;
    out.reserve(texts.size());
    for (std::string& text : texts) {
        Candidate c;
        c.text = std::move(text);
        c.kind = CandidateKind::Shortcut;
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace veltrana::core::shortcut

namespace veltrana::core::engine::query::phonetic {

std::vector<std::pair<std::size_t, std::string>> first_aux_codes(
    std::span<const Candidate> candidates, std::size_t first,
    std::span<const std::shared_ptr<const dictionary::aux_code_table::AuxCodeTable>> tables, std::string_view typed) {
    std::vector<std::pair<std::size_t, std::string>> out;
    if (tables.empty()) return out;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (const auto& table : tables) {
            if (table == nullptr) continue;
            if (auto code = table->code_with_prefix(candidates[i].text, typed)) {
                out.emplace_back(first + i, std::string(code->text()));
                break;
            }
        }
    }
    return out;
}

}  // namespace veltrana::core::engine::query::phonetic

namespace veltrana::core::email {

std::vector<std::pair<std::string, std::string_view>> matching_domains(std::span<const std::string_view> domains,
                                                                       std::string_view typed) {
    std::vector<std::pair<std::string, std::string_view>> out;
    for (std::string_view domain : domains) {
        if (domain.size() > typed.size() && domain.starts_with(typed)) {
            out.emplace_back(std::string(domain.substr(typed.size())), domain);
        }
    }
    return out;
}

}  // namespace veltrana::core::email

namespace veltrana::core::engine::commit {

std::vector<std::string> chain_suffixes(std::span<const std::string> words, std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    if (to <= from) return out;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        std::string joined;
        for (std::size_t k = std::min(i, words.size()); k < words.size(); ++k) joined += words[k];
        out.push_back(std::move(joined));
    }
    return out;
}

}  // namespace veltrana::core::engine::commit
