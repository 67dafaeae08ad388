/*
 * Turns the text fields of the card into a changed phrase list and writes that list to the
 * configuration file. open fills app.phrase_editor and three text fields from app.config; save
 * reads them back, lets apply build the new list, rewrites the file, then reloads the app and
 * closes the card. A failure before the reload returns early, so the card and its typed text stay.
 * apply and parse_weight touch no app state.
 */
#include "settings/phrase_editor.hpp"

#include <charconv>

#include "settings/config.hpp"
#include "settings/text.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::settings::phrase_editor {

namespace {

std::vector<CustomPhrase> current_phrases(const App& app) {
    return platform::config::phrases::custom_phrases(app.config);
}

}  // namespace

base::Result<std::vector<CustomPhrase>, std::string> apply(const PhraseOrigin& origin,
                                                          std::span<const CustomPhrase> current,
                                                          std::optional<CustomPhrase> edit) {
    std::vector<CustomPhrase> out(current.begin(), current.end());
    if (!origin.index) {
        if (edit) out.push_back(std::move(*edit));
        return out;
    }
    const std::size_t i = *origin.index;
    // The bounds test comes before out[i], because the list may have shrunk since the card opened.
    // With index 2 and an earlier entry deleted meanwhile, out[2] is normally another phrase or
    // past the end, and the change is refused.
    if (!origin.snapshot || i >= out.size() || !(out[i] == *origin.snapshot)) {
        return base::err(text("phrases.changed_elsewhere"));
    }
    if (edit) {
        out[i] = std::move(*edit);
    } else {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

std::optional<std::uint32_t> parse_weight(std::string_view typed) {
    std::string_view digits = base::text::trim(typed);
    // " +12 " becomes 12. Only one sign is taken off, so "++5" still has a plus here and the digit
    // loop rejects it, as it does "-3".
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports a number too large for 32 bits through ec; a merely large one, such as
    // 1000, parses and is stopped by the range test below.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value < custom_phrase::min_weight || value > custom_phrase::max_weight) return std::nullopt;
    return value;
}

void open(App& app, std::optional<std::size_t> index) {
    const std::vector<CustomPhrase> phrases = current_phrases(app);
    PhraseEditor editor;
    // An index past the end opens a blank card, like no index at all, so saving it appends a
    // phrase.
    if (index && *index < phrases.size()) {
        const CustomPhrase& p = phrases[*index];
        editor.index = index;
        editor.snapshot = p;
        editor.enabled = p.enabled;
        app.text_fields[TextFieldId::PhraseCode] = config::single_line_state(p.code);
        app.text_fields[TextFieldId::PhraseWeight] = config::single_line_state(std::to_string(p.weight));
        app.text_fields[TextFieldId::PhraseText] = config::multiline_state(p.text);
    } else {
        app.text_fields[TextFieldId::PhraseCode] = config::single_line_state("");
        app.text_fields[TextFieldId::PhraseWeight] = config::single_line_state("10");
        app.text_fields[TextFieldId::PhraseText] = config::multiline_state("");
    }
    app.phrase_editor = std::move(editor);
}

void save(App& app, bool remove) {
    if (!app.phrase_editor) return;
    PhraseEditor& card = *app.phrase_editor;
    auto fail = [&](std::string why) {
        if (!app.phrase_editor) return;
        app.phrase_editor->error = std::move(why);
        app.phrase_editor->delete_armed = false;
    };
    std::optional<CustomPhrase> edit;
    // A deletion skips the fields, so a bad weight in the card can't block it; edit stays empty,
    // which apply reads as erase.
    if (!remove) {
        auto weight = parse_weight(app.field_text(TextFieldId::PhraseWeight));
        if (!weight) {
            // The engine's own text, the one its list check gives for a bad weight.
            const std::string min = std::to_string(custom_phrase::min_weight);
            const std::string max = std::to_string(custom_phrase::max_weight);
            return fail(platform::catalog::text_with_args("phrases.weight", {{"min", min}, {"max", max}}));
        }
        edit = CustomPhrase{std::string(base::text::trim(app.field_text(TextFieldId::PhraseCode))),
                            app.field_text(TextFieldId::PhraseText), *weight, card.enabled};
    }
    auto list = apply(PhraseOrigin{card.index, card.snapshot}, current_phrases(app), std::move(edit));
    if (!list) return fail(std::move(list).error());
    auto written = platform::config::phrases::rewrite(app.config_path, *list);
    if (!written) return fail(std::move(written).error());
    config::reload(app);
    close(app);
}

void close(App& app) {
    app.phrase_editor.reset();
    app.text_fields.erase(TextFieldId::PhraseCode);
    app.text_fields.erase(TextFieldId::PhraseWeight);
    app.text_fields.erase(TextFieldId::PhraseText);
}

// An empty result means success. The list is written as given, without apply's comparison.
std::optional<std::string> save_phrases(App& app, std::span<const CustomPhrase> phrases) {
    auto written = platform::config::phrases::rewrite(app.config_path, phrases);
    if (!written) return std::move(written).error();
    config::reload(app);
    return std::nullopt;
}

}  // namespace veltrana::settings::phrase_editor
