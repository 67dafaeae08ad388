/*
 * Turns a frame's candidates into the labels, texts and coloured annotation spans to be drawn.
 * build_candidate_items() walks them in order, numbers each one within its row and lets
 * build_candidate_item() make the entry; it then adds the differing ranges and clears labels that
 * a grid should not show.
 */
#include "ui/candidates/render_data.hpp"

#include "dispatch/wire.hpp"

#include "veltrana-core/language/labels.hpp"

namespace veltrana::server::ui::candidates {

namespace protocol = platform::pipe::protocol;
using Kind = AnnotationSpan::Kind;

CandidateRenderItem build_candidate_item(std::uint64_t display_number, const protocol::Candidate& candidate,
                                         bool show_aux, bool show_part_of_speech, bool reading_after) {
    CandidateRenderItem item;
    if (show_aux && candidate.aux_code) item.aux = "[" + *candidate.aux_code + "]";
    std::optional<std::string> held;
    if (candidate.reading) {
        // Only an English reading with reading_after set is held back until after the senses; any
        // other reading leads the annotation.
        if (candidate.kind == protocol::CandidateKind::English && reading_after) {
            held = *candidate.reading;
        } else {
            item.annotation.push_back({*candidate.reading, Kind::Plain});
        }
    }
    if (candidate.translation) {
        for (const protocol::Sense& sense : candidate.translation->senses) {
            // The separator depends on what is already there, so the first sense gets none unless
            // a reading precedes it.
            if (!item.annotation.empty()) item.annotation.push_back({" \u00B7 ", Kind::Separator});
            if (show_part_of_speech && sense.part_of_speech) {
                item.annotation.push_back(
                    {std::string(core::language::label(dispatch::from_wire(*sense.part_of_speech))) + " ",
                     Kind::PartOfSpeech});
            }
            item.annotation.push_back({sense.text, sense.fresh ? Kind::Fresh : Kind::Plain});
            if (sense.reading) item.annotation.push_back({"(" + *sense.reading + ")", Kind::Reading});
            if (sense.pronunciation) item.annotation.push_back({" " + *sense.pronunciation, Kind::Reading});
        }
    }
    if (held) {
        if (!item.annotation.empty()) item.annotation.push_back({" ", Kind::Separator});
        item.annotation.push_back({*held, Kind::Reading});
    }
    item.label = std::to_string(display_number + 1);
    item.text = candidate.text;
    item.cloud = candidate.kind == protocol::CandidateKind::Cloud;
    return item;
}

std::vector<CandidateRenderItem> build_candidate_items(const Frame& frame) {
    std::vector<CandidateRenderItem> items;
    const auto& candidates = frame.candidates.items;
    items.reserve(candidates.size());
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        // Zero columns means a plain list and must not reach the modulo. With 4 columns, index 6
        // gets number 2 and so the label 3.
        const std::uint64_t number = frame.columns == 0 ? j : j % frame.columns;
        CandidateRenderItem item = build_candidate_item(number, candidates[j], frame.aux_code_show,
                                                        frame.translation_pos, frame.english_reading_ipa);
        // differs may be shorter than the candidate list; the candidates past its end keep no
        // ranges.
        if (j < frame.differs.size()) item.differs = frame.differs[j];
        if (frame.columns > 0) {
            // With 4 columns and highlight 5, the highlighted row is 1, so indexes 4 to 7 keep
            // their labels.
            const bool highlighted_row = j / frame.columns == frame.highlight / frame.columns;
            if (!highlighted_row || item.text.empty()) item.label.clear();
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace veltrana::server::ui::candidates
