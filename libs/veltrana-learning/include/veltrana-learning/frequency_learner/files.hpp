#pragma once
// The eleven learning files of the folder "learning": their paths, reading
// them all at start-up and the day stamps taken from them.

#include "veltrana-learning/frequency_learner/learner_impl.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace veltrana::learning::frequency_learner {

// The siblings of "user.tsv".
std::filesystem::path user_days_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_code_words_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_words_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_ngram_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_choices_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_english_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_english_days_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_typos_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_typos_days_path(const std::filesystem::path& user_tsv);
std::filesystem::path user_demoted_path(const std::filesystem::path& user_tsv);

// The eleven learning files, in the order they are read.
inline constexpr std::array<std::string_view, 11> learning_file_names = {
    "user.tsv",         "user-days.tsv",         "user-code-words.tsv", "user-words.tsv",
    "user-ngram.tsv",   "user-choices.tsv",      "user-english.tsv",    "user-english-days.tsv",
    "user-typos.tsv",   "user-typos-days.tsv",   "user-demoted.tsv",
};

// The file's bytes and identity; empty, without identity, when nothing lies
// at the path. An error when something does but cannot be read: a pipe, a
// device, a file larger than record_file::table_max_bytes.
base::Result<SyncedFile, LearningFileError> read_synced(const std::filesystem::path& path);

// Warns "学习数据里有格式不对的行，已跳过" when `skipped` is not 0.
void warn_skipped_lines(const std::filesystem::path& path, std::uint64_t skipped);

// Reads every learning file of `folder` into a new learner that saves there.
// Missing files leave their tables empty. When a file cannot be read the
// whole load is dropped, the failure logged, and an empty learner without a
// path returned, so that no file of the folder is overwritten in this run.
FrequencyLearner load_learning_files(const std::filesystem::path& folder);

}  // namespace veltrana::learning::frequency_learner

namespace veltrana::learning {

// The day number of the file's last write; today's when it cannot be read
// or lies before 1970.
std::uint64_t file_day(const std::filesystem::path& path);

}  // namespace veltrana::learning
