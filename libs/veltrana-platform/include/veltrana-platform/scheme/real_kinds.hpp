#pragma once
// The dictionary library's kinds behind the catalogues' interfaces: what the
// default DictionaryKinds hands out. The engine reaches the real object
// through get() after a dynamic_cast, e.g.
//   if (auto* t = dynamic_cast<const scheme::RealCodeTable*>(loaded.table.get())) t->get().lookup(...);
// since an installed set of kinds may hand out other implementations.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-format/file.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"

namespace veltrana::platform::scheme {

ContainerMetadata to_container_metadata(const format::file::Metadata& metadata);

// The seam's rule positions (-1 the last) and the dictionary library's
// (counted from the end, 0 the last), both ways.
WordRule from_real_positions(const std::vector<dictionary::word_rules::RulePosition>& positions);
std::vector<dictionary::word_rules::RulePosition> to_real_positions(const WordRule& rule);

class RealContainer final : public Container {
public:
    explicit RealContainer(format::file::Container container)
        : container_(std::move(container)), metadata_(to_container_metadata(container_.metadata())) {}

    const ContainerMetadata& metadata() const override { return metadata_; }
    // A tag other than four bytes names no section.
    base::Result<std::string_view, std::string> text_section(std::string_view tag) const override;

    const format::file::Container& get() const { return container_; }

private:
    format::file::Container container_;
    ContainerMetadata metadata_;
};

class RealDictionary final : public Dictionary {
public:
    explicit RealDictionary(dictionary::Dictionary dictionary) : dictionary_(std::move(dictionary)) {
        if (dictionary_.metadata()) metadata_ = to_container_metadata(*dictionary_.metadata());
    }

    std::size_t slot_count() const override { return dictionary_.slot_count(); }
    const ContainerMetadata* metadata() const override { return metadata_ ? &*metadata_ : nullptr; }

    const dictionary::Dictionary& get() const { return dictionary_; }
    // The engine sets the per-dictionary flags (exact_only, base_disabled).
    dictionary::Dictionary& get() { return dictionary_; }

private:
    dictionary::Dictionary dictionary_;
    std::optional<ContainerMetadata> metadata_;
};

class RealWordList final : public WordList {
public:
    explicit RealWordList(dictionary::word_list::WordList list) : list_(std::move(list)) {}

    std::size_t entry_count() const override { return list_.entry_count(); }

    const dictionary::word_list::WordList& get() const { return list_; }

private:
    dictionary::word_list::WordList list_;
};

class RealCodeTable final : public CodeTable {
public:
    explicit RealCodeTable(dictionary::code_table::CodeTable table) : table_(std::move(table)) {}

    std::size_t entry_count() const override { return table_.size(); }
    std::size_t full_code_len() const override { return table_.full_code_len(); }
    // A table of another implementation has no rows to give; it is left out.
    void merge(const CodeTable& other) override;

    const dictionary::code_table::CodeTable& get() const { return table_; }

private:
    dictionary::code_table::CodeTable table_;
};

class RealAuxCodeTable final : public AuxCodeTable {
public:
    explicit RealAuxCodeTable(dictionary::aux_code_table::AuxCodeTable table) : table_(std::move(table)) {}

    std::size_t entry_count() const override { return table_.len(); }
    const WordRules& word_rules() const override { return rules_; }
    // Also hands the rules to the table, which derives codes with them.
    void set_word_rules(WordRules rules) override;

    const dictionary::aux_code_table::AuxCodeTable& get() const { return table_; }

private:
    dictionary::aux_code_table::AuxCodeTable table_;
    WordRules rules_;
};

}  // namespace veltrana::platform::scheme
