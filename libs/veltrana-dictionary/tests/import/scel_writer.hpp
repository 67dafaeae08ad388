#pragma once
// Writes Sogou cell dictionaries (".scel") in the layout the importer reads:
// the signature and layout byte, the syllable table at 0x1544 and the word
// groups at 0x2628 ("D") or 0x26C4 ("E"), little-endian, texts in UTF-16LE.
// The tests build their files with it, from a word list or byte by byte when
// a file must be damaged in one place.

#include "veltrana-base/text/utf16.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::dictionary::import::testing {

class ScelWriter {
public:
    explicit ScelWriter(unsigned char layout = 0x44) : layout_(layout) {}

    // A syllable of the table under `index`.
    ScelWriter& syllable(std::uint16_t index, std::string_view text) {
        syllables_ += u16(index);
        const std::string units = utf16(text);
        syllables_ += u16(static_cast<std::uint16_t>(units.size()));
        syllables_ += units;
        return *this;
    }
    // Raw bytes in the syllable table (a damaged entry).
    ScelWriter& raw_syllable_bytes(std::string_view bytes) {
        syllables_ += bytes;
        return *this;
    }
    // One word group: the reading's syllable indices and its words.
    ScelWriter& group(const std::vector<std::uint16_t>& indices, const std::vector<std::string>& words) {
        groups_ += u16(static_cast<std::uint16_t>(words.size()));
        groups_ += u16(static_cast<std::uint16_t>(2 * indices.size()));
        for (std::uint16_t i : indices) groups_ += u16(i);
        for (const std::string& w : words) {
            const std::string units = utf16(w);
            groups_ += u16(static_cast<std::uint16_t>(units.size()));
            groups_ += units;
            // Sogou's extra block: its length (10) and a rank, never read.
            groups_ += u16(10);
            groups_ += std::string(10, '\x01');
        }
        return *this;
    }
    // Raw bytes among the word groups (a damaged group).
    ScelWriter& raw_group_bytes(std::string_view bytes) {
        groups_ += bytes;
        return *this;
    }

    std::string bytes() const {
        const std::size_t groups_at = layout_ == 0x45 ? 0x26C4 : 0x2628;
        std::string out("\x40\x15\x00\x00", 4);
        out += static_cast<char>(layout_);
        out.resize(0x1540, '\0');
        out += u32(0);
        out += syllables_;
        if (out.size() > groups_at) throw std::length_error("syllable table runs into the word groups");
        out.resize(groups_at, '\0');
        out += groups_;
        return out;
    }

    // The file of a word list: each (reading, word) pair, readings of
    // syllables separated by spaces, grouped by reading in order of first use.
    static std::string from_word_list(const std::vector<std::pair<std::string, std::string>>& list,
                                      unsigned char layout = 0x44) {
        ScelWriter w(layout);
        std::vector<std::string> syllables;
        std::vector<std::pair<std::vector<std::uint16_t>, std::vector<std::string>>> groups;
        std::vector<std::string> readings;
        for (const auto& [reading, word] : list) {
            std::vector<std::uint16_t> indices;
            for (std::size_t start = 0; start <= reading.size();) {
                std::size_t end = std::min(reading.find(' ', start), reading.size());
                std::string s = reading.substr(start, end - start);
                auto it = std::find(syllables.begin(), syllables.end(), s);
                if (it == syllables.end()) {
                    syllables.push_back(s);
                    it = syllables.end() - 1;
                }
                indices.push_back(static_cast<std::uint16_t>(it - syllables.begin()));
                start = end + 1;
            }
            auto g = std::find(readings.begin(), readings.end(), reading);
            if (g == readings.end()) {
                readings.push_back(reading);
                groups.push_back({indices, {}});
                g = readings.end() - 1;
            }
            groups[static_cast<std::size_t>(g - readings.begin())].second.push_back(word);
        }
        for (std::size_t i = 0; i < syllables.size(); ++i) w.syllable(static_cast<std::uint16_t>(i), syllables[i]);
        for (const auto& [indices, words] : groups) w.group(indices, words);
        return w.bytes();
    }

    static std::string u16(std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    }
    static std::string u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v & 0xFFFF)) + u16(static_cast<std::uint16_t>(v >> 16));
    }
    static std::string utf16(std::string_view text) {
        std::string out;
        for (char16_t c : base::text::utf8_to_utf16(text)) out += u16(static_cast<std::uint16_t>(c));
        return out;
    }

private:
    unsigned char layout_;
    std::string syllables_;
    std::string groups_;
};

}  // namespace veltrana::dictionary::import::testing
