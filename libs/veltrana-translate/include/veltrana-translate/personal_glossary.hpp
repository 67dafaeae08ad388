#pragma once
// The user's own translations of one learning language, kept in a text file
// in the glossary line syntax: what the user typed in the candidate editor
// and what the cloud gloss fallback wrote for words the shipped glossary
// lacks.

#include "veltrana-translate/glossary.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::translate {

// "user-glossary-<code>.tsv"
std::string personal_glossary_file(Language language);

class PersonalGlossary {
public:
    explicit PersonalGlossary(Language language) : language_(language) {}

    // Bad lines are skipped with a warning each.
    static PersonalGlossary load(Language language, std::string_view text);
    // A missing file: empty and bound to the path. A file that cannot be
    // read: warned, empty and unbound, so the file is never overwritten.
    static PersonalGlossary open(Language language, const std::filesystem::path& path);

    std::optional<Translation> get(std::string_view word) const;
    // Dropped when the language differs or there is no sense. Control
    // characters become spaces, so an entry (a cloud reply among them) can
    // never break the file's lines or fields.
    void set(std::string_view word, Translation translation);
    // Writes the whole file atomically when bound and changed; a failure
    // keeps the edits and the dirty mark for the next save.
    base::Result<void, GlossaryError> save();
    // The file text as save writes it. A "|" in a sense text is written as
    // "｜" (the line syntax has no escape, and a bar would start a reading).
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

}  // namespace veltrana::translate
