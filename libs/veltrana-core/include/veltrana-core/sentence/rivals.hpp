#pragma once
// Homophones the following word decides. 得 (must; or linking a verb to its
// complement) and the possessive 的 share "de", and after a pronoun the
// model's prior for 的 is so much larger that even a verb after 得 (我得去
// 看看) rarely outweighs it, although the verb follows 的 far worse than 得.
// 有 (have) and 又 (again) share "you" the same way: 又 leads into a verb or
// an adjective, 有 into a noun. The search adds a share of how much better
// the word after one of them follows it than its rival: the word after, not
// the word before, says which one was meant.

#include "veltrana-lm/language_model.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace veltrana::core::sentence::rivals {

// The homophone `word` is weighed against; none for a word without one.
std::optional<std::string_view> rival_of(std::string_view word);

// The bonus, a natural log, for `word` after `older`, `previous`: the
// weighted amount by which `model` scores `word` better after `previous`
// than after its rival in the same context; 0 where it scores it no better,
// where it knows either reading not, or where `previous` has no rival.
double following_bonus(const lm::LanguageModel& model, std::optional<std::string_view> older, std::string_view previous,
                       std::string_view word);
// following_bonus of each of `words` after the same two words, added to
// out[i]; nothing is added where `previous` has no rival.
void add_following_bonuses(const lm::LanguageModel& model, std::optional<std::string_view> older,
                           std::string_view previous, std::span<const std::string_view> words, std::span<double> out);
// The same from the scores (natural logs, none where the model does not
// know the word) of each word after `previous` and after its rival.
void add_bonuses(std::span<const std::optional<double>> after_previous,
                 std::span<const std::optional<double>> after_rival, std::span<double> out);

}  // namespace veltrana::core::sentence::rivals
