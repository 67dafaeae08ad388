/*
 * Adapts the dictionary library's own types to the interfaces the rest of the platform uses. The
 * open and parse methods call the library and, through wrap, hand back an owned object behind its
 * interface or the failure as text. Word rules cross the border through a pair of converters that
 * are each other's inverse. One process-wide DictionaryKinds sits in an Installed holder, so
 * another implementation can be put in its place while callers keep the one they already fetched.
 */
#include "veltrana-platform/scheme/dictionary_kinds.hpp"

#include <string>
#include <utility>

#include "scheme/installed.hpp"
#include "veltrana-base/text/debug.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

namespace veltrana::platform::scheme {

using base::err;
namespace dict = veltrana::dictionary;
namespace file = format::file;

namespace {

// Real and Seam are named by the caller and T is deduced from the result, so one template serves
// the dictionaries, word lists and code tables. Real must be constructible from T, and its pointer
// must convert to Seam's.
template <class Real, class Seam, class T>
Opened<Seam> wrap(base::Result<T, dict::DictionaryError> r) {
    if (!r) return err(r.error().fmt());
    return std::make_unique<Real>(std::move(*r));
}

}  // namespace

ContainerMetadata to_container_metadata(const file::Metadata& m) {
    return {m.name, m.license, m.attribution, m.source, m.version, m.description, m.entries, m.generator};
}

// Folds the library's pair of flag and index into one signed number: index 2 from the start stays
// 2, while index 0 from the end becomes -1 and index 2 from the end becomes -3. The extra minus
// one keeps the last position apart from the first, which would both be 0 otherwise.
WordRule from_real_positions(const std::vector<dict::word_rules::RulePosition>& positions) {
    auto signed_index = [](bool from_end, std::size_t index) {
        return from_end ? -static_cast<int>(index) - 1 : static_cast<int>(index);
    };
    WordRule rule;
    for (const auto& p : positions) {
        rule.push_back({signed_index(p.char_from_end, p.char_index), signed_index(p.letter_from_end, p.letter_index)});
    }
    return rule;
}

std::vector<dict::word_rules::RulePosition> to_real_positions(const WordRule& rule) {
    // Undoes signed_index: -1 gives 0 and -3 gives 2, with the sign reported separately as the
    // from-end flag. Adding one before negating keeps even the lowest int in range.
    auto index = [](int i) { return static_cast<std::size_t>(i < 0 ? -(i + 1) : i); };
    std::vector<dict::word_rules::RulePosition> out;
    for (const auto& p : rule) out.push_back({p.character < 0, index(p.character), p.letter < 0, index(p.letter)});
    return out;
}

base::Result<std::string_view, std::string> RealContainer::text_section(std::string_view tag) const {
    auto number = file::tag_from_text(tag);
    if (!number) return err("no section " + base::text::debug_quote(tag));
    auto section = container_.section(*number);
    if (!section) return err(section.error().to_string());
    // The bytes lie in the container's mapping, which outlives the view.
    return section->as_slice();
}

void RealCodeTable::merge(const CodeTable& other) {
    // Only another RealCodeTable has a library table to merge; for any other implementation this
    // table stays as it was.
    if (const auto* real = dynamic_cast<const RealCodeTable*>(&other)) table_.merge(real->table_);
}

void RealAuxCodeTable::set_word_rules(WordRules rules) {
    std::vector<dict::word_rules::WordRule> real;
    // The library's form is built while rules is still intact, because the last step moves it into
    // rules_. Both members must describe the same rules, so change them together.
    for (const auto& [length, rule] : rules) real.push_back({length, to_real_positions(rule)});
    table_ = std::move(table_).with_word_rules(std::move(real));
    rules_ = std::move(rules);
}

bool DictionaryKinds::is_container_file(const std::filesystem::path& path) const {
    return file::is_container_file(path);
}

std::optional<std::string> DictionaryKinds::header_scheme(const std::filesystem::path& path) const {
    return dict::code_table::read_scheme_header(path);
}

std::optional<WordRule> DictionaryKinds::parse_word_rule(std::string_view text) const {
    auto positions = dict::word_rules::parse(text);
    if (!positions) return std::nullopt;
    return from_real_positions(*positions);
}

Opened<Dictionary> DictionaryKinds::open_dictionary(const std::filesystem::path& path) const {
    return wrap<RealDictionary, Dictionary>(dict::Dictionary::open_mapped(path));
}
Opened<Dictionary> DictionaryKinds::parse_dictionary(std::string_view text) const {
    return wrap<RealDictionary, Dictionary>(dict::Dictionary::parse_text(text));
}
Opened<WordList> DictionaryKinds::open_word_list(const std::filesystem::path& path) const {
    return wrap<RealWordList, WordList>(dict::word_list::WordList::open_mapped(path));
}
Opened<WordList> DictionaryKinds::parse_word_list(std::string_view text) const {
    return wrap<RealWordList, WordList>(dict::word_list::WordList::parse_text(text));
}
Opened<Container> DictionaryKinds::open_container(const std::filesystem::path& path, std::uint16_t kind) const {
    auto expected = file::data_kind_from_number(kind);
    // The number is checked before the file is touched, so an unknown kind fails with its own
    // message whether or not the path exists.
    if (!expected) return err("unknown data kind " + std::to_string(kind));
    auto container = file::Container::open(path, *expected);
    if (!container) return err(container.error().to_string());
    return std::make_unique<RealContainer>(std::move(*container));
}
Opened<CodeTable> DictionaryKinds::parse_code_table(std::string_view text) const {
    return wrap<RealCodeTable, CodeTable>(dict::code_table::CodeTable::parse_text(text));
}
Opened<AuxCodeTable> DictionaryKinds::open_aux_table(const std::filesystem::path& path) const {
    return wrap<RealAuxCodeTable, AuxCodeTable>(dict::aux_code_table::AuxCodeTable::open_mapped(path));
}
Opened<AuxCodeTable> DictionaryKinds::load_aux_table(std::string_view text) const {
    return wrap<RealAuxCodeTable, AuxCodeTable>(dict::aux_code_table::AuxCodeTable::load(text));
}

namespace {

Installed<DictionaryKinds>& installed_kinds() {
    // Built on the first call, with initialisation that is thread-safe by the language, so it does
    // not depend on the order in which static objects are set up.
    static Installed<DictionaryKinds> kinds;
    return kinds;
}

}  // namespace

std::shared_ptr<const DictionaryKinds> dictionary_kinds() { return installed_kinds().get(); }

std::shared_ptr<const DictionaryKinds> install_dictionary_kinds(std::shared_ptr<const DictionaryKinds> kinds) {
    return installed_kinds().install(std::move(kinds));
}

}  // namespace veltrana::platform::scheme
