#pragma once
// The small controls of settings pages: the segmented control, the switch,
// the stepper, rows, links, labels and the progress bar. Each is a builder
// called on every frame; it reads hover, press and focus of its key from
// the interaction, registers its interactive nodes with the messages the
// caller prepared, and returns its node for the caller to place.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaline/interact/frame.hpp"
#include "tessaline/scene/content.hpp"
#include "tessaline/widgets/metrics.hpp"

namespace tessaline::widgets {

struct SegmentedOptions {
    std::vector<std::string> labels;
    std::size_t current = 0;
    bool disabled = false;
};
// One message per option, in display order.
Result<NodeId> segmented(ui::FrameScene& f, const SegmentedOptions& options, const UiMetrics& m,
                         std::string_view key, std::vector<ui::Message> messages);

// The key handler of the segmented control: Left and Right give the
// neighbouring option's message, without wrapping.
ui::Handler<const ui::KeyInput&> segmented_keys(std::vector<ui::Message> messages, std::size_t current);

Result<NodeId> switch_control(ui::FrameScene& f, bool on, bool disabled, const UiMetrics& m, std::string_view key,
                              ui::Message message);

struct StepperValue {
    std::string text;
    bool can_decrease = true;
    bool can_increase = true;
    bool disabled = false;
};
Result<NodeId> stepper(ui::FrameScene& f, const StepperValue& value, const UiMetrics& m, std::string_view key,
                       ui::Message decrease, ui::Message increase);
// Up gives the increase message, Down the decrease message, when present.
ui::Handler<const ui::KeyInput&> stepper_keys(std::optional<ui::Message> decrease, std::optional<ui::Message> increase);

Result<NodeId> spread_row(ui::FrameScene& f, const UiMetrics& m, const std::vector<NodeId>& children);

struct SelectionItem {
    std::string title;
    std::shared_ptr<const Icon> icon;
    bool selected = false;
    std::optional<NodeId> trailing;
};
Result<NodeId> selection_row(ui::FrameScene& f, const SelectionItem& item, const UiMetrics& m, std::uint64_t position,
                             ui::Message message);

struct LinkText {
    std::optional<float> size;
    std::string text;
};
Result<NodeId> link(ui::FrameScene& f, const LinkText& text, const UiMetrics& m, std::string_view key,
                    std::string_view detail, ui::Message message);

Result<NodeId> label(ui::FrameScene& f, const UiMetrics& m, std::string text, layout::Style style);

// A fraction 0..1 of the parent's width, filled in the accent colour.
Result<NodeId> progress_bar(ui::FrameScene& f, float fraction, const UiMetrics& m);

}  // namespace tessaline::widgets
