/*
 * Lays out two cards: switches and steppers for prediction, then the service's text fields and a
 * connection test. The step functions do the arithmetic apart from any widget, turning a stored
 * number into its text and an optional next value each way; an empty one switches off that side of
 * the stepper. The row functions pair those results with messages that carry the new value.
 * Switches and steppers read the predict configuration, whereas text fields show the drafts held
 * in the page state, so a field needs a draft before it can appear.
 */
#include "view/pages/cloud/page.hpp"

#include <algorithm>
#include <limits>

#include "tessaline/widgets/controls.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"
#include "veltrana-platform/config/predict.hpp"
#include "view/parts/fields.hpp"
#include "view/parts/rows.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::cloud {

namespace controls = parts::controls;

namespace {

// All in milliseconds. Both bounds are inclusive: stepping can land on lo or hi but not beyond
// them.
struct Timing {
    std::uint64_t step;
    std::uint64_t lo;
    std::uint64_t hi;
};

// Any key but min_interval_ms gets the range 100 to 10000. A new timing key with other limits
// needs its own branch.
Timing timing_of(std::string_view key) {
    if (key == "min_interval_ms") return {1000, 1000, 60000};
    return {100, 100, 10000};
}

// The key names both the configuration entry and the texts: "sentence" uses "cloud.sentence" and
// "cloud.sentence_info". "automatic" is the exception, with texts under "cloud.auto" while the
// message still writes "automatic".
Result<NodeId> predict_switch(ui::FrameScene& f, const Look& look, std::string_view key, bool on, bool disabled,
                              const Messages& messages) {
    const std::string title_key = "cloud." + std::string(key == "automatic" ? "auto" : key);
    const std::string info_key = title_key + "_info";
    return parts::keyed_switch_row(f, look, title_key, info_key, "predict", key, on, disabled, messages);
}

Result<NodeId> prediction_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    const auto& p = state.config.predict;
    // Disables every row of this card except the enabled switch, which has to stay usable to turn
    // prediction on again.
    const bool off = !p.enabled;
    std::vector<NodeId> rows;
    VIEW_TRY_NODE(enabled, predict_switch(f, look, "enabled", p.enabled, false, messages));
    rows.push_back(*enabled);
    VIEW_TRY_NODE(automatic, predict_switch(f, look, "automatic", p.automatic, off, messages));
    rows.push_back(*automatic);
    // Needs both switches. With prediction on and automatic off, this row is disabled while the
    // interval row below still works.
    VIEW_TRY_NODE(pause, timing_row(f, look, "debounce_ms", p.debounce_ms, off || !p.automatic, messages));
    rows.push_back(*pause);
    VIEW_TRY_NODE(interval, timing_row(f, look, "min_interval_ms", p.min_interval_ms, off, messages));
    rows.push_back(*interval);

    const Steps slots = slot_steps(p.slots);
    // The widget takes a message for each side even where no step exists. The fallbacks repeat the
    // end value: at 0 the minus message carries 0, and at 4 the plus message carries 4.
    VIEW_TRY_NODE(stepper, tessaline::widgets::stepper(
                               f, {slots.text, slots.minus.has_value(), slots.plus.has_value(), off}, look.m, "slots",
                               messages.set_number("predict", "slots", slots.minus.value_or(0)),
                               messages.set_number("predict", "slots", slots.plus.value_or(4))));
    parts::RowSpec words;
    words.title = own("cloud.cloud_words");
    words.info = own("cloud.cloud_words_info");
    words.control = *stepper;
    VIEW_TRY_NODE(words_row, parts::row(f, look, std::move(words)));
    rows.push_back(*words_row);

    VIEW_TRY_NODE(sentence, predict_switch(f, look, "sentence", p.sentence, off, messages));
    rows.push_back(*sentence);
    VIEW_TRY_NODE(translation,
                  predict_switch(f, look, "vocabulary_translation", p.vocabulary_translation, off, messages));
    rows.push_back(*translation);
    return parts::card(f, look, rows);
}

Result<NodeId> service_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    std::vector<NodeId> rows;
    VIEW_TRY_NODE(url, text_field_row(f, look, state, TextFieldId::CloudBaseUrl, own("cloud.base_url"), std::nullopt,
                                      std::string(platform::config::predict::default_base_url), messages));
    rows.push_back(*url);
    VIEW_TRY_NODE(model, text_field_row(f, look, state, TextFieldId::CloudModel, own("cloud.model"), std::nullopt,
                                        std::string(platform::config::predict::default_model), messages));
    rows.push_back(*model);
    // The placeholder only tells whether a key resolves; the key's text is not put there. The
    // lookup runs each time the card is built.
    VIEW_TRY_NODE(key, text_field_row(f, look, state, TextFieldId::CloudApiKey, own("cloud.api_key"),
                                      own("cloud.api_key_info"),
                                      own(key_resolves(state.config.predict) ? "cloud.api_key_set" : "cloud.api_key_unset"),
                                      messages));
    rows.push_back(*key);

    // state.testing picks the label and also sets the button's last flag, so both change together
    // when a test starts or ends.
    VIEW_TRY_NODE(test, controls::button(f, look,
                                         {own(state.testing ? "cloud.testing" : "cloud.test"), false, state.testing},
                                         ui::key::derive(f.seed, "test-cloud"), messages.test_cloud()));
    parts::RowSpec connection;
    connection.title = own("cloud.connection");
    connection.info = own("cloud.connection_info");
    connection.control = *test;
    VIEW_TRY_NODE(connection_row, parts::row_with_notice(f, look, std::move(connection), "cloud", state.notice));
    rows.push_back(*connection_row);
    return parts::card(f, look, rows);
}

}  // namespace

std::string timing_key(std::string_view key) { return "predict-timing-" + std::string(key); }

// The text shows the stored value as it is, even outside the range; only the steps are clamped. A
// debounce of 250 gives 150 and 350.
Steps timing_steps(std::string_view key, std::uint64_t value) {
    const Timing t = timing_of(key);
    Steps out;
    out.text = text_with("cloud.milliseconds", {{"n", value}});
    // Clamping brings stray values back: a debounce of 150 steps down to 50 and is raised to 100,
    // and a stored 20000 steps down to 19900 and is cut to 10000.
    if (value > t.lo) {
        // Keeps the unsigned subtraction from wrapping. In both present timings lo equals step, so
        // value > lo already ensures this; the check matters once a timing has lo below step.
        const std::uint64_t down = value > t.step ? value - t.step : 0;
        out.minus = static_cast<std::int64_t>(std::max(t.lo, std::min(t.hi, down)));
    }
    if (value < t.hi) {
        // Saturates instead of wrapping, which would only come into play with a hi close to the
        // type's maximum. From 9950 the debounce goes to 10050 and is then cut to 10000.
        const std::uint64_t up =
            value > std::numeric_limits<std::uint64_t>::max() - t.step ? std::numeric_limits<std::uint64_t>::max()
                                                                        : value + t.step;
        out.plus = static_cast<std::int64_t>(std::min(t.hi, up));
    }
    return out;
}

// Stored counts above 4 are treated as 4: a stored 9 shows 4, steps down to 3 and offers no plus.
// Zero has its own text and no minus.
Steps slot_steps(std::uint64_t slots) {
    const std::uint64_t shown = std::min<std::uint64_t>(slots, 4);
    Steps out;
    out.text = shown == 0 ? own("cloud.slots_none") : text_with("cloud.slots", {{"n", shown}});
    if (shown > 0) out.minus = static_cast<std::int64_t>(shown - 1);
    if (shown < 4) out.plus = static_cast<std::int64_t>(shown + 1);
    return out;
}

// A key that resolves to an empty string counts as unset, just like one that does not resolve.
bool key_resolves(const platform::config::PredictConfig& predict) {
    const auto key = predict.resolve_api_key();
    return key && !key->empty();
}

Result<NodeId> timing_row(ui::FrameScene& f, const Look& look, std::string_view key, std::uint64_t value,
                          bool disabled, const Messages& messages) {
    const Steps steps = timing_steps(key, value);
    const Timing t = timing_of(key);
    const std::string config_key(key);
    // At an end of the range the missing step is replaced by that bound, so at a debounce of 100
    // the minus message carries 100 and its flag is false.
    VIEW_TRY_NODE(stepper,
                  tessaline::widgets::stepper(
                      f, {steps.text, steps.minus.has_value(), steps.plus.has_value(), disabled}, look.m,
                      timing_key(key),
                      messages.set_number("predict", config_key, steps.minus.value_or(static_cast<std::int64_t>(t.lo))),
                      messages.set_number("predict", config_key, steps.plus.value_or(static_cast<std::int64_t>(t.hi)))));
    // Any key other than debounce_ms gets the interval texts, whereas timing_of() gives unknown
    // keys the debounce range. A new key has to be handled in both places.
    const bool pause = key == "debounce_ms";
    parts::RowSpec spec;
    spec.title = own(pause ? "cloud.debounce" : "cloud.min_interval");
    spec.info = own(pause ? "cloud.debounce_info" : "cloud.min_interval_info");
    spec.control = *stepper;
    return parts::row(f, look, std::move(spec));
}

Result<NodeId> text_field_row(ui::FrameScene& f, const Look& look, const PageState& state, TextFieldId field,
                              std::string label, std::optional<std::string> info, std::string placeholder,
                              const Messages& messages) {
    parts::RowSpec spec;
    spec.title = std::move(label);
    spec.info = std::move(info);
    // Without a draft for this field the row keeps its title and info but has no input.
    if (const auto draft = state.fields.find(field); draft != state.fields.end()) {
        tessaline::text_field::TextFieldOptions options;
        // Points at the draft inside state.fields, not at a copy.
        options.state = &draft->second;
        options.width = 260;
        options.rows = 1;
        options.max_rows = 1;
        options.secret = field == TextFieldId::CloudApiKey;
        options.placeholder = std::move(placeholder);
        // The callback keeps this pointer, so the Messages object must live for as long as the
        // callback can be run.
        const Messages* m = &messages;
        // The number of the field completes the shared id "field" and so tells the inputs apart.
        VIEW_TRY_NODE(input, tessaline::text_field::text_field(
                                 f, options, look.m, "field", static_cast<std::uint64_t>(field),
                                 messages.commit_field(field), messages.reset_field(field),
                                 [m, field](tessaline::text_field::TextEdit edit) {
                                     return m->edit_field(field, std::move(edit));
                                 }));
        spec.control = *input;
    }
    return parts::row(f, look, std::move(spec));
}

// Nodes are created in the order they are shown, each heading right before its card.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    VIEW_TRY_NODE(prediction_head, parts::section(f, look, own("cloud.section_prediction")));
    out.push_back(*prediction_head);
    VIEW_TRY_NODE(prediction, prediction_card(f, look, state, messages));
    out.push_back(*prediction);
    VIEW_TRY_NODE(service_head, parts::section(f, look, own("cloud.section_service")));
    out.push_back(*service_head);
    VIEW_TRY_NODE(service, service_card(f, look, state, messages));
    out.push_back(*service);
    return out;
}

}  // namespace veltrana::settings::view::pages::cloud
