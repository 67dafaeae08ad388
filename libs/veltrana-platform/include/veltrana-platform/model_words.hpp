#pragma once
// The word list of the n-gram model is built from the model's source files
// and stamped with them, so that a stale list is never used with a newer model.

#include <filesystem>
#include <string>
#include <vector>

namespace veltrana::platform::model_words {

inline constexpr int stamp_version = 1;

// The model file with its extension replaced by "words.vt" (zh.ngram ->
// zh.words.vt; a name without an extension gets ".words.vt").
std::filesystem::path path(const std::filesystem::path& model);

// "v1" then, per file, "/<size>-<mtime in whole seconds since 1970 UTC>";
// a file without metadata gives 0-0, a time before 1970 gives 0 seconds.
std::string source_stamp(const std::vector<std::filesystem::path>& sources);

}  // namespace veltrana::platform::model_words
