#pragma once
// What the table tests share: the contents of derived dictionaries as plain
// rows, so that a test compares what the engine would find.

#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace veltrana::learning::user_tables::test {

// (word, code, frequency) in entry order.
using CodeRow = std::tuple<std::string, std::string, std::uint32_t>;

inline std::vector<CodeRow> code_rows(const dictionary::code_table::CodeTable* table) {
    std::vector<CodeRow> out;
    if (table == nullptr) return out;
    for (const auto& e : table->entries()) out.emplace_back(e.word, e.code, e.frequency);
    return out;
}

// (word, key, frequency) in key order.
using DictRow = std::tuple<std::string, std::string, std::uint32_t>;

inline std::vector<DictRow> dictionary_rows(const dictionary::Dictionary* dict) {
    std::vector<DictRow> out;
    if (dict == nullptr) return out;
    for (const auto& e : dict->entries()) {
        out.emplace_back(std::string(dict->word_text(e.slot)), std::string(e.key), e.slot.frequency);
    }
    return out;
}

inline std::vector<DictRow> word_list_rows(const dictionary::word_list::WordList* list) {
    std::vector<DictRow> out;
    if (list == nullptr) return out;
    for (const auto& e : list->entries()) {
        out.emplace_back(std::string(list->entry_word(e)), std::string(list->entry_code(e)), e.frequency);
    }
    return out;
}

}  // namespace veltrana::learning::user_tables::test
