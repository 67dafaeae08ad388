#pragma once
// The Vietnamese word list and the Vietnamese-to-Chinese glossary the
// Vietnamese input reads (the user's own entries over the shipped ones).

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-translate/layered_translator.hpp"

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

using translate::Glossary;
using translate::GlossaryError;
using translate::LayeredTranslator;
using translate::PersonalGlossary;
namespace glossary = translate::glossary;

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
