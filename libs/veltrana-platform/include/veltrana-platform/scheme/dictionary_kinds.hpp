#pragma once
// What the scheme catalogues, the extra dictionaries and the pronunciations
// need of the dictionary kinds: open or build a table, count it, read its
// descriptive record. The default set is the dictionary library's own kinds
// (see real_kinds.hpp for the objects it hands out); another set can be
// installed in their place, as the catalogue tests do with small fakes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/result.hpp"

namespace veltrana::platform::scheme {

inline constexpr std::uint16_t aux_code_table_kind = 7;
inline constexpr std::uint16_t code_table_kind = 8;

// The descriptive record of a container (its META section).
struct ContainerMetadata {
    std::string name;
    std::string license;
    std::string attribution;
    std::string source;
    std::string version;
    std::string description;
    std::uint64_t entries = 0;
    std::string generator;
};

// One position of a word-code rule: a character of the word and a letter of
// that character's code, each counted from the start (0, 1, ...) or from the
// end (-1 the last, -2 the one before, ...).
struct RulePosition {
    int character = 0;
    int letter = 0;

    friend bool operator==(const RulePosition&, const RulePosition&) = default;
};
using WordRule = std::vector<RulePosition>;
// (word length, rule): ascending by length, one rule per length.
using WordRules = std::vector<std::pair<std::size_t, WordRule>>;

class Container {
public:
    virtual ~Container() = default;
    virtual const ContainerMetadata& metadata() const = 0;
    // A text section by its four-letter tag; a failure when it is missing or
    // not UTF-8. The view lives as long as the container.
    virtual base::Result<std::string_view, std::string> text_section(std::string_view tag) const = 0;
};

class Dictionary {
public:
    virtual ~Dictionary() = default;
    virtual std::size_t slot_count() const = 0;
    // None for a dictionary without a META record (a text file, say).
    virtual const ContainerMetadata* metadata() const = 0;
};

class WordList {
public:
    virtual ~WordList() = default;
    virtual std::size_t entry_count() const = 0;
};

class CodeTable {
public:
    virtual ~CodeTable() = default;
    virtual std::size_t entry_count() const = 0;
    virtual std::size_t full_code_len() const = 0;
    // Adds the other table's rows; an empty table takes the other's full
    // code length. `other` comes from the same DictionaryKinds.
    virtual void merge(const CodeTable& other) = 0;
};

class AuxCodeTable {
public:
    virtual ~AuxCodeTable() = default;
    virtual std::size_t entry_count() const = 0;
    virtual const WordRules& word_rules() const = 0;
    virtual void set_word_rules(WordRules rules) = 0;
};

template <class T>
using Opened = base::Result<std::unique_ptr<T>, std::string>;

class DictionaryKinds {
public:
    virtual ~DictionaryKinds() = default;

    // Whether the file's first 8 bytes are the container magic "VELTRANA";
    // false when it cannot be opened or is shorter.
    virtual bool is_container_file(const std::filesystem::path& path) const;
    // The scheme id named by a code-words dictionary's first line: the rest of
    // a trimmed line beginning "# scheme:", trimmed (possibly empty); "wubi86"
    // for any other first line; none when the line cannot be read (the
    // default: dictionary::code_table::read_scheme_header).
    virtual std::optional<std::string> header_scheme(const std::filesystem::path& path) const;
    // A rule text, trimmed: pairs of a capital (A-T the 1st to 20th character,
    // U-Z the 6th-last to the last) and a small letter (a-t, u-z likewise for
    // the letters of that character's code). None for any other text.
    virtual std::optional<WordRule> parse_word_rule(std::string_view text) const;

    virtual Opened<Dictionary> open_dictionary(const std::filesystem::path& path) const;
    virtual Opened<Dictionary> parse_dictionary(std::string_view text) const;
    virtual Opened<WordList> open_word_list(const std::filesystem::path& path) const;
    virtual Opened<WordList> parse_word_list(std::string_view text) const;
    virtual Opened<Container> open_container(const std::filesystem::path& path, std::uint16_t kind) const;
    virtual Opened<CodeTable> parse_code_table(std::string_view text) const;
    // A kind-7 container, or the text form; both with no word rules.
    virtual Opened<AuxCodeTable> open_aux_table(const std::filesystem::path& path) const;
    virtual Opened<AuxCodeTable> load_aux_table(std::string_view text) const;
};

// The kinds in force; the default ones until another set is installed.
std::shared_ptr<const DictionaryKinds> dictionary_kinds();
// Installs a set (nullptr: the default again) and returns the previous one.
std::shared_ptr<const DictionaryKinds> install_dictionary_kinds(std::shared_ptr<const DictionaryKinds> kinds);

}  // namespace veltrana::platform::scheme
