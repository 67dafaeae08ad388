#pragma once
// Small helpers shared by the tests of this group.

#include "veltrana-core/candidate/candidate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace veltrana::core::test {

inline std::vector<std::string> texts(std::span<const Candidate> candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.text);
    return out;
}

// The first candidate has this text, kind and syllables.
inline void expect_first(std::span<const Candidate> candidates, std::string_view text, CandidateKind kind,
                         const std::vector<std::string>& syllables) {
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].text, text);
    EXPECT_EQ(candidates[0].kind, kind);
    EXPECT_EQ(candidates[0].syllables, syllables);
}

}  // namespace veltrana::core::test
