#pragma once
// The per-commit start of the hourly usage counters: how many Han
// characters and English words a committed text holds.

#include <array>
#include <cstdint>
#include <string_view>

namespace veltrana::core::usage {

// The ten counters of one hour (or one commit), in the column order of the
// hourly usage file.
struct Counters {
    std::uint64_t han_chars = 0;        // 汉字
    std::uint64_t chinese_words = 0;    // 中文词
    std::uint64_t english_words = 0;    // 英文词
    std::uint64_t commits = 0;          // 上屏
    std::uint64_t picks = 0;            // 选词
    std::uint64_t first_picks = 0;      // 首选
    std::uint64_t deletions = 0;        // 删过
    std::uint64_t typed_han_chars = 0;  // 打出汉字
    std::uint64_t keys = 0;             // 键数
    std::uint64_t typing_ms = 0;        // 打字毫秒

    static constexpr std::array<std::string_view, 10> column_names{
        "汉字", "中文词", "英文词", "上屏", "选词", "首选", "删过", "打出汉字", "键数", "打字毫秒"};

    // The counters in column order.
    std::array<std::uint64_t, 10> values() const {
        return {han_chars, chinese_words, english_words, commits,  picks,
                first_picks, deletions,   typed_han_chars, keys, typing_ms};
    }
    // All ten are zero; such an hour is not written.
    bool is_empty() const;

    friend bool operator==(const Counters&, const Counters&) = default;
};

// 汉字 and 英文词 of the text, 上屏 1, everything else 0.
Counters count_committed_text(std::string_view text);

}  // namespace veltrana::core::usage
