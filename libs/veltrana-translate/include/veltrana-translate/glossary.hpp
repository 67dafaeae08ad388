#pragma once
// A glossary translates words into one learning language: read whole from
// its text form, or a container file (data kind 3) validated once and then
// read record by record where a lookup needs it.
//
// Text line syntax (shared by shipped text glossaries and personal files):
// word TAB sense [TAB sense]; a sense is "[label. ]text[|reading]"; blank
// lines and lines starting with "#" are skipped.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/language/labels.hpp"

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

namespace veltrana::translate {

using core::Language;
using core::Sense;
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

// How many words a container glossary remembers with what they gave: the
// same candidates are shown again key after key and line after line, and
// each is read from the file once while it stays among these. Nearly every
// other word is new whatever the bound, so the bound stays small.
inline constexpr std::size_t remembered_words = 128;

// "zh", "en", "ja", "es", "vi", "de".
std::string_view language_code(Language language);

// <folder>/glossaries/glossary-<code>.vt
std::filesystem::path glossary_path(const std::filesystem::path& folder, Language language);

// One sense field, already trimmed and not empty.
Sense parse_sense_field(std::string_view field);

// A translation of at most max_senses senses.
Translation make_translation(Language language, std::vector<Sense> senses);

using Entries = std::unordered_map<std::string, Translation>;

}  // namespace glossary

// The simplest translator: it has no entries of the user's own, so edits
// are dropped and saving does nothing.
class Glossary final : public core::engine::Translator {
public:
    explicit Glossary(Language language) : language_(language) {}

    // What opening a container checks. Records: its sections, every entry
    // and sense span and the hash index, for a file nothing else vouches
    // for. Sections: the container and its sections only, for a file whose
    // checksum the installation's manifest has just confirmed to be the
    // data build's. Lookups check every read either way.
    enum class Checks : std::uint8_t { Records, Sections };

    // A data line without a sense fails the whole build.
    static base::Result<Glossary, GlossaryError> from_tsv(Language language, std::string_view text);
    // A container: its sections, every entry and sense span and the hash
    // index are checked before anything is looked up. The file stays open;
    // lookups read it where they need, and remember the last few words.
    static base::Result<Glossary, GlossaryError> open_mapped(Language language, const std::filesystem::path& path,
                                                             Checks checks = Checks::Records);
    // A container when the file starts with the container magic, else text.
    static base::Result<Glossary, GlossaryError> open_file(Language language, const std::filesystem::path& path,
                                                           Checks checks = Checks::Records);

    // Exact, byte for byte.
    std::optional<Translation> lookup(std::string_view word) const override;
    std::size_t entry_count() const;
    Language glossary_language() const { return language_; }
    std::optional<Language> language() const override { return language_; }

    struct Stored;

private:
    Language language_;
    glossary::Entries entries_;
    std::shared_ptr<const Stored> stored_;
};

}  // namespace veltrana::translate
