#pragma once
// Small shared pieces of the data tool's commands.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/function_ref.hpp"

namespace veltrana::tools::data {

std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Prints "usage: veltrana-data " + the usage to standard error; returns 2.
int usage_error(std::string_view usage);

// Prints the formatted message and a line feed to standard error; returns 1.
[[gnu::format(printf, 1, 2)]] int fail(const char* format, ...);

// A decimal count; none for anything else.
std::optional<std::size_t> parse_count(std::string_view text);

// Every line of `text` that is not empty and does not begin with '#', split
// at TABs (a CR before the LF dropped). Lines are numbered from 1.
void for_each_tsv_row(std::string_view text,
                      base::FunctionRef<void(std::size_t, const std::vector<std::string_view>&)> row);

// "zhong1 guo2" -> {"zhong", "guo"}, {1, 2}; a syllable without a digit has
// tone 0 (not checked).
void split_toned(std::string_view pinyin, std::vector<std::string>& syllables, std::vector<int>& tones);

// The length of the syllables joined by single spaces.
std::size_t join_size(const std::vector<std::string>& syllables);

// Gathers the failures of a check command: each is printed at once as
// "<command>: <message>", and the command's exit code comes from the count.
class Checker {
public:
    explicit Checker(std::string command) : command_(std::move(command)) {}

    void fail(const std::string& message);
    // Records a failure unless `ok`; returns `ok`.
    bool expect(bool ok, const std::string& message);
    void at_least(std::size_t value, std::size_t minimum, const std::string& what);
    void equal(std::size_t value, std::size_t expected, const std::string& what);

    int failures() const { return failures_; }
    int result() const { return failures_ == 0 ? 0 : 1; }

private:
    std::string command_;
    int failures_ = 0;
};

}  // namespace veltrana::tools::data
