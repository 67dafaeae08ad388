#pragma once
// Building a derived dictionary from rendered rows so that one row its
// parser refuses cannot keep every later build from succeeding: when the
// whole text fails, each row is tried alone, the rows refused alone are
// skipped (and reported), and the rest is built.

#include "veltrana-dictionary/error.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::learning::user_tables::detail {

// One rendered line (with its LF) and the name it is reported by.
struct RenderedRow {
    std::string key;
    std::string line;
};

// Appends one line of a dictionary text: the two texts and the frequency,
// TAB between them, LF after.
inline void append_dictionary_line(std::string& out, std::string_view first, std::string_view second,
                                   std::string_view frequency) {
    out += first;
    out += '\t';
    out += second;
    out += '\t';
    out += frequency;
    out += '\n';
}

struct SkippedRow {
    std::string key;
    std::string error;
};

template <class T>
struct BuildOutcome {
    base::Result<T, dictionary::DictionaryError> built;
    std::vector<SkippedRow> skipped;
};

// `parse` takes a whole text and returns base::Result<T, DictionaryError>.
template <class T, class Parse>
BuildOutcome<T> build_skipping_bad_rows(const std::vector<RenderedRow>& rows, Parse parse) {
    std::string text;
    for (const RenderedRow& row : rows) text += row.line;
    auto whole = parse(std::string_view(text));
    if (whole) return {std::move(whole), {}};

    // Rare: only rows that slipped past the recording rules get here, so the
    // cost of one small parse per row does not matter.
    std::vector<SkippedRow> skipped;
    std::string kept;
    for (const RenderedRow& row : rows) {
        auto alone = parse(std::string_view(row.line));
        if (alone) {
            kept += row.line;
        } else {
            skipped.push_back({row.key, alone.error().fmt()});
        }
    }
    if (skipped.empty()) return {std::move(whole), {}};
    return {parse(std::string_view(kept)), std::move(skipped)};
}

// build_skipping_bad_rows, warning with `skipped_message` about each row
// skipped and with `failed_message` when even the rest fails; none then.
template <class T, class Parse>
std::optional<T> build_or_warn(const std::vector<RenderedRow>& rows, Parse parse, std::string_view skipped_message,
                               std::string_view failed_message) {
    auto outcome = build_skipping_bad_rows<T>(rows, parse);
    for (const SkippedRow& s : outcome.skipped) {
        VLOG_WARN("veltrana_learning::frequency_learner::tables", skipped_message, base::log::debug_field("word", s.key),
                  base::log::field("error", s.error));
    }
    if (!outcome.built) {
        VLOG_WARN("veltrana_learning::frequency_learner::tables", failed_message,
                  base::log::field("error", outcome.built.error().fmt()));
        return std::nullopt;
    }
    return std::move(outcome.built).value();
}

}  // namespace veltrana::learning::user_tables::detail
