/*
 * Turns short texts and rows into the word lists shared by the English tests. A list that fails to
 * build is reported by EXPECT_TRUE and replaced by an empty one, so the test runs on without
 * reading a missing value. Many expected orders rest on these weights, so a changed row can break
 * tests in several files.
 */
#pragma once
// Small English word lists for the English tests. Frequencies are weights
// of the built-in list's kind: 1000 × (9 + log10 p).

#include "veltrana-dictionary/word_list.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace veltrana::core::test {

// By the formula above, 5000 means log10 p = −4.
inline constexpr std::string_view builtin_words =
    "hello\t\t5000\n"
    "hellos\t\t1000\n"
    "help\t\t4500\n"
    "helper\t\t4200\n"
    "hero\t\t4000\n"
    "held\t\t3000\n"
    "helm\t\t800\n"
    "hemp\t\t300\n"
    "hem\t\t100\n"
    "cello\t\t500\n"
    "jello\t\t100\n"
    "iPhone\t\t2000\n"
    "Github\t\t1500\n"
    "word\t\t3000\n"
    "words\t\t2000\n"
    "sword\t\t900\n"
    "ward\t\t400\n"
    "TV\t\t4000\n"
    "of\t\t7000\n"
    "man\t\t3000\n"
    "banana\t\t2500\n"
    "apple\t\t4000\n"
    "rare\t\t0\n";

// hello repeats a built-in word, GitHub differs from one only in capitals, and helix is found here
// alone.
inline constexpr std::string_view personal_words =
    "GitHub\t\t10\n"
    "hello\t\t10\n"
    "helix\t\t50\n";

inline dictionary::word_list::WordList english_list(std::string_view text) {
    auto list = dictionary::english_words::parse(text);
    EXPECT_TRUE(list.ok());
    return list.ok() ? std::move(*list) : dictionary::word_list::WordList();
}

inline dictionary::word_list::WordList pronunciation_list() {
    // The capital É survives because only ASCII letters are folded; hmm has an empty text, which
    // differs from having no entry.
    auto list = dictionary::word_list::WordList::from_rows(
        {{"hello", "həˈləʊ", 0}, {"hÉllo", "É kept", 0}, {"hmm", "", 0}}, "too long", "pronunciations");
    EXPECT_TRUE(list.ok());
    return list.ok() ? std::move(*list) : dictionary::word_list::WordList();
}

}  // namespace veltrana::core::test
