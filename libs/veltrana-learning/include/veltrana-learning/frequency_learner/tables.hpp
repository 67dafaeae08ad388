#pragma once
// The writers of the learning files: one file each, replaced whole through a
// temporary file beside it, so that a reader sees the old file or the new
// one and never a mix.

#include "veltrana-learning/frequency_learner/learning_file_error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::learning::frequency_learner::tables {

// The header lines, without their LF. Some carry the two characters "\t",
// others real TABs, as the files have always been written.
inline constexpr std::string_view user_frequencies_header = "# 岚栖用户词频：词\\t选择次数";
inline constexpr std::string_view user_days_header = "# 岚栖用户词频最近使用日：词\\t天数（unix 天）";
inline constexpr std::string_view code_words_header = "# 岚栖形码用户词：方案\\t词\\t编码";
inline constexpr std::string_view user_words_header = "# 岚栖用户词：词\\t拼音\\t词频，与主词库同格式";
inline constexpr std::string_view ngram_header = "# 岚栖个人 n-gram：前词\t后词\t次数，句首用 <s>";
inline constexpr std::string_view input_choices_header = "# 岚栖按输入串记的选择：输入串\t词\t次数";
inline constexpr std::string_view english_header = "# 岚栖个人英文词：词\\t次数";
inline constexpr std::string_view english_days_header = "# 岚栖个人英文词最近使用日：词\\t天数（unix 天）";
inline constexpr std::string_view typos_header = "# 岚栖个人敲错表：敲的\t要的\t次数";
inline constexpr std::string_view typo_days_header = "# 岚栖个人敲错表最近使用日：敲的\t要的\t天数（unix 天）";
inline constexpr std::string_view demoted_header = "# 岚栖候选降权：输入串\t词\t降了几次";

// Rows borrow the tables' strings.
struct CountRow {
    std::string_view text;
    std::uint64_t value = 0;  // a count, or a day
};
struct PairRow {
    std::string_view first;
    std::string_view second;
    std::uint64_t value = 0;
};
struct CodeWordRow {
    std::string_view scheme;
    std::string_view word;
    std::string_view code;
};
struct UserWordRow {
    std::string_view word;
    std::string_view pinyin;
};

// The text the file now holds, which the learner keeps to tell later what
// another engine changed in the file since.
using WriteResult = base::Result<std::string, LearningFileError>;

WriteResult write_user_frequencies(const std::filesystem::path& path, std::span<const CountRow> rows);
WriteResult write_user_days(const std::filesystem::path& path, std::span<const CountRow> rows);
WriteResult write_code_words(const std::filesystem::path& path, std::span<const CodeWordRow> rows);
WriteResult write_user_words(const std::filesystem::path& path, std::span<const UserWordRow> rows);
WriteResult write_english(const std::filesystem::path& path, std::span<const CountRow> rows);
WriteResult write_english_days(const std::filesystem::path& path, std::span<const CountRow> rows);
WriteResult write_typos(const std::filesystem::path& path, std::span<const PairRow> rows);
WriteResult write_typo_days(const std::filesystem::path& path, std::span<const PairRow> rows);
WriteResult write_input_choices(const std::filesystem::path& path, std::span<const PairRow> rows);
WriteResult write_demoted(const std::filesystem::path& path, std::span<const PairRow> rows);
// `text` is the n-gram's own rendering of its rows.
WriteResult write_ngram(const std::filesystem::path& path, std::string_view text);

}  // namespace veltrana::learning::frequency_learner::tables
