/*
 * Builds candidates from a text and a kind, and reads lists back as texts so that a test can
 * compare a whole order at once.
 */
#pragma once
// Candidate lists as the tests of this folder build and read them.

#include "veltrana-core/candidate/candidate.hpp"

#include <initializer_list>
#include <string>
#include <span>
#include <vector>

namespace veltrana::core::engine::query::test {

using Texts = std::vector<std::string>;

// The syllables stay empty; a test that needs them sets them afterwards.
inline Candidate make(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

inline std::vector<Candidate> list_of(std::initializer_list<const char*> texts,
                                      CandidateKind kind = CandidateKind::Chinese) {
    std::vector<Candidate> out;
    for (const char* t : texts) out.push_back(make(t, kind));
    return out;
}

// Copies the texts, so the result survives a later reordering.
inline Texts texts_of(std::span<const Candidate> candidates) {
    Texts out;
    for (const Candidate& c : candidates) out.push_back(c.text);
    return out;
}

}  // namespace veltrana::core::engine::query::test
