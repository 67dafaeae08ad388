#pragma once
// text_segment::segment as the choice ranking's segmenter, bound to one
// language model. The ranking's seam names no model, so whoever holds the
// engine's model makes one of these for the length of a ranking.

#include "veltrana-core/engine/query/choice_ranking.hpp"
#include "veltrana-core/sentence/text_segment.hpp"

namespace veltrana::core::sentence::text_segment {

class ModelSegmenter final : public engine::choice::Segmenter {
public:
    // The model must outlive the segmenter.
    explicit ModelSegmenter(const lm::LanguageModel& model) : model_(&model) {}
    std::optional<Runs> segment(std::string_view text) const override { return text_segment::segment(text, *model_); }

private:
    const lm::LanguageModel* model_;
};

}  // namespace veltrana::core::sentence::text_segment
