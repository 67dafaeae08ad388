#pragma once
// The Vietnamese word list and the Vietnamese-to-Chinese glossary the
// Vietnamese input reads, and the glossary machinery behind it (which the
// learning-language translator uses too): a glossary in its text or
// container form, the user's personal entries kept in a text file, and the
// two layered so that the user's entries win.
//
// Glossary line syntax (shared by shipped text glossaries and personal
// files): word TAB sense [TAB sense]; a sense is "[label. ]text[|reading]";
// blank lines and lines starting with "#" are skipped.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::server::dispatch {

using core::Language;
using core::Translation;

class GlossaryError {
public:
    enum class Kind : std::uint8_t { Io, Line, Format, Corrupt };

    GlossaryError() = default;

    static GlossaryError io(std::string cause) { return {Kind::Io, 0, std::move(cause)}; }
    static GlossaryError line(std::size_t number, std::string message) { return {Kind::Line, number, std::move(message)}; }
    static GlossaryError format(std::string cause) { return {Kind::Format, 0, std::move(cause)}; }
    static GlossaryError corrupt(std::string message) { return {Kind::Corrupt, 0, std::move(message)}; }

    Kind kind() const { return kind_; }
    std::size_t line_number() const { return line_; }
    // "failed to read glossary: ...", "line N: ...", "glossary file: ...",
    // "corrupt glossary file: ...".
    std::string to_string() const;

private:
    GlossaryError(Kind kind, std::size_t line, std::string message)
        : kind_(kind), line_(line), message_(std::move(message)) {}

    Kind kind_ = Kind::Io;
    std::size_t line_ = 0;
    std::string message_;
};

namespace glossary {

// At most this many senses are kept per word.
inline constexpr std::size_t max_senses = 2;

// One sense field, already trimmed and not empty.
core::Sense parse_sense_field(std::string_view field);

// A translation of at most max_senses senses.
Translation make_translation(Language language, std::vector<core::Sense> senses);

using Entries = std::unordered_map<std::string, Translation>;

}  // namespace glossary

// A glossary: read whole from its text form, or a container file (data
// kind 3) validated once and then read in place.
class Glossary {
public:
    explicit Glossary(Language language) : language_(language) {}

    // A data line without a sense fails the whole build.
    static base::Result<Glossary, GlossaryError> from_tsv(Language language, std::string_view text);
    // A container: its sections, every entry and sense span and the hash
    // index are checked before anything is looked up.
    static base::Result<Glossary, GlossaryError> open_mapped(Language language, const std::filesystem::path& path);
    // A container when the file starts with the container magic, else text.
    static base::Result<Glossary, GlossaryError> open_file(Language language, const std::filesystem::path& path);

    // Exact, byte for byte.
    std::optional<Translation> lookup(std::string_view word) const;
    std::size_t entry_count() const;
    Language language() const { return language_; }

    struct Mapped;

private:
    Language language_;
    glossary::Entries entries_;
    std::shared_ptr<const Mapped> mapped_;
};

// The user's own entries of one language. Unbound (no path) it lives in
// memory only and never writes.
class PersonalGlossary {
public:
    explicit PersonalGlossary(Language language) : language_(language) {}

    // Bad lines are skipped with a warning each.
    static PersonalGlossary load(Language language, std::string_view text);
    // A missing file: empty and bound to the path. A file that cannot be
    // read: warned, empty and unbound, so the file is never overwritten.
    static PersonalGlossary open(Language language, const std::filesystem::path& path);

    std::optional<Translation> get(std::string_view word) const;
    // Dropped when the language differs or there is no sense.
    void set(std::string_view word, Translation translation);
    // Writes the whole file atomically when bound and changed.
    base::Result<void, GlossaryError> save();
    // The file text as save writes it.
    std::string to_text() const;

    Language language() const { return language_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    bool dirty() const { return dirty_; }
    std::size_t entry_count() const { return entries_.size(); }

private:
    Language language_;
    std::optional<std::filesystem::path> path_;
    glossary::Entries entries_;
    bool dirty_ = false;
};

// The personal entries over a glossary.
class LayeredTranslator final : public core::engine::Translator {
public:
    LayeredTranslator(Glossary glossary, PersonalGlossary personal)
        : glossary_(std::move(glossary)), personal_(std::move(personal)) {}

    // The personal entry first, then the glossary's.
    std::optional<Translation> lookup(std::string_view word) const override;
    void set_personal(std::string_view word, Translation translation) { personal_.set(word, std::move(translation)); }
    // A failure is logged and dropped; the entries stay in memory.
    void save_personal();

    std::optional<Language> language() const override { return glossary_.language(); }
    void set_personal_entries(std::string_view key, Translation senses) override {
        set_personal(key, std::move(senses));
    }
    bool save_personal_entries() override;

    const Glossary& glossary() const { return glossary_; }
    const PersonalGlossary& personal() const { return personal_; }

private:
    Glossary glossary_;
    PersonalGlossary personal_;
};

// The Vietnamese-to-Chinese glossary with the user's own entries.
using VietnameseGlossary = LayeredTranslator;

// The Vietnamese word list the candidates are completed from.
class VietnameseWords {
public:
    explicit VietnameseWords(dictionary::word_list::WordList list) : list_(std::move(list)) {}

    // Up to `limit` words completing `display`, then, when room is left and
    // `converted` differs, completing `converted`; no word twice.
    std::vector<std::string> completions(std::string_view display, std::string_view converted,
                                         std::size_t limit) const;
    const dictionary::word_list::WordList& list() const { return list_; }

private:
    dictionary::word_list::WordList list_;
};

// The file of the user's Vietnamese-to-Chinese entries.
inline constexpr std::string_view vietnamese_personal_file = "user-glossary-input-vi-zh.tsv";

// Start-up: <resources>/data/generated/vietnamese.vt, or none when it is
// missing or cannot be read (warned).
std::optional<VietnameseWords> load_vietnamese_words(const std::filesystem::path& resources);
// Start-up: <resources>/data/generated/vietnamese-chinese.vt with the user's
// personal entries from the learning folder (in memory only without user
// folders); none when the glossary is missing or cannot be read (warned).
std::optional<VietnameseGlossary> load_vietnamese_glossary(const std::filesystem::path& resources,
                                                           const std::optional<platform::UserDirs>& dirs);

}  // namespace veltrana::server::dispatch
