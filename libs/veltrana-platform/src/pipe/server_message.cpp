#include "veltrana-platform/pipe/server_message.hpp"

#include "pipe/wire_text.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::pipe::protocol {

namespace json = base::json;

namespace {

constexpr std::string_view segment_kind_names[] = {"Typed", "Rest", "Corrected", "AuxCode"};
constexpr std::string_view candidate_kind_names[] = {"Chinese", "Code",    "English", "Cloud",    "Shortcut", "Custom",
                                                     "Emoji",   "Kaomoji", "Symbol",  "Sentence", "Generated"};
constexpr std::string_view language_names[] = {"Chinese", "English", "Japanese", "Spanish", "Vietnamese", "German"};
constexpr std::string_view part_of_speech_names[] = {"Noun",        "Verb",     "Adjective",   "Adverb",
                                                     "Pronoun",     "Preposition", "Conjunction", "Numeral",
                                                     "Measure",     "Particle", "Interjection", "Phrase"};
constexpr std::string_view key_outcome_names[] = {"Consumed", "Passthrough"};

// An out-of-range value never comes from the engine; writing it as the first
// name keeps the reply readable rather than reading past the table.
template <std::size_t N, class E>
std::string_view name_in(const std::string_view (&names)[N], E value) {
    const auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : names[0];
}

template <class E>
std::string_view config_word(E value) {
    return name_in(config::value_names::Words<E>::canonical, value);
}

void optional_text(json::Writer& w, const std::optional<std::string>& value) {
    if (value) {
        wire::text(w, *value);
    } else {
        w.null();
    }
}

void optional_bool(json::Writer& w, const std::optional<bool>& value) {
    if (value) {
        w.boolean(*value);
    } else {
        w.null();
    }
}

void segments(json::Writer& w, const std::vector<PreeditSegment>& list) {
    w.begin_array();
    for (const PreeditSegment& s : list) write_preedit_segment(w, s);
    w.end_array();
}

}  // namespace

std::uint64_t ServerMessage::session() const {
    return std::visit([](const auto& m) { return m.session; }, value);
}

std::string_view server_message_name(ServerMessageKind kind) { return name_in(server_message_names, kind); }
std::string_view segment_kind_name(SegmentKind kind) { return name_in(segment_kind_names, kind); }
std::string_view candidate_kind_name(CandidateKind kind) { return name_in(candidate_kind_names, kind); }
std::string_view language_name(Language language) { return name_in(language_names, language); }
std::string_view part_of_speech_name(PartOfSpeech part) { return name_in(part_of_speech_names, part); }
std::string_view key_outcome_name(KeyOutcome outcome) { return name_in(key_outcome_names, outcome); }
std::string_view preedit_mode_name(config::PreeditMode mode) { return config_word(mode); }
std::string_view layout_mode_name(config::LayoutMode mode) { return config_word(mode); }
std::string_view appearance_name(config::Appearance appearance) { return config_word(appearance); }
std::string_view third_input_name(config::ThirdInputMethod method) { return config_word(method); }

std::optional<std::string> shortcut_text(const Shortcut& shortcut) {
    // Anything but a Unicode scalar value cannot be written as a key, so it
    // counts as unset as no_character does.
    if (!shortcut.is_set() || !base::text::is_scalar(shortcut.character)) return std::nullopt;
    std::string out = config::key_spec::modifier_names(shortcut.modifiers);
    out += '+';
    base::text::append_utf8(out, shortcut.character);
    return out;
}

void write_shortcut(json::Writer& w, const Shortcut& shortcut) {
    if (auto text = shortcut_text(shortcut)) {
        w.string(*text);
    } else {
        w.null();
    }
}

void write_preedit_segment(json::Writer& w, const PreeditSegment& segment) {
    w.begin_object().key("text");
    wire::text(w, segment.text);
    w.key("kind").string(segment_kind_name(segment.kind)).end_object();
}

void write_range(json::Writer& w, const Range& range) {
    w.begin_object().key("start").integer(range.start).key("end").integer(range.end).end_object();
}

void write_sense(json::Writer& w, const Sense& sense) {
    w.begin_object().key("part_of_speech");
    if (sense.part_of_speech) {
        w.string(part_of_speech_name(*sense.part_of_speech));
    } else {
        w.null();
    }
    w.key("text");
    wire::text(w, sense.text);
    w.key("reading");
    optional_text(w, sense.reading);
    w.key("pronunciation");
    optional_text(w, sense.pronunciation);
    w.key("fresh").boolean(sense.fresh).end_object();
}

void write_translation(json::Writer& w, const Translation& translation) {
    w.begin_object().key("language").string(language_name(translation.language)).key("senses").begin_array();
    for (const Sense& s : translation.senses) write_sense(w, s);
    w.end_array().end_object();
}

void write_candidate_kind(json::Writer& w, const Candidate& candidate) {
    if (candidate.kind == CandidateKind::Custom) {
        w.begin_object().key("Custom").integer(candidate.custom_position).end_object();
    } else {
        w.string(candidate_kind_name(candidate.kind));
    }
}

void write_candidate(json::Writer& w, const Candidate& candidate) {
    w.begin_object().key("text");
    wire::text(w, candidate.text);
    w.key("kind");
    write_candidate_kind(w, candidate);
    w.key("syllables").begin_array();
    for (const std::string& s : candidate.syllables) wire::text(w, s);
    w.end_array().key("reading");
    optional_text(w, candidate.reading);
    w.key("translation");
    if (candidate.translation) {
        write_translation(w, *candidate.translation);
    } else {
        w.null();
    }
    w.key("aux_code");
    optional_text(w, candidate.aux_code);
    w.end_object();
}

void write_frame_record(json::Writer& w, const Frame& f) {
    w.begin_object().key("preedit");
    segments(w, f.preedit);
    w.key("preedit_mode").string(preedit_mode_name(f.preedit_mode));
    w.key("cursor").integer(f.cursor);
    w.key("window_preedit");
    if (f.window_preedit) {
        w.begin_array();
        segments(w, f.window_preedit->segments);
        w.integer(f.window_preedit->cursor).end_array();
    } else {
        w.null();
    }
    w.key("candidates").begin_object().key("items").begin_array();
    for (const Candidate& c : f.candidates.items) write_candidate(w, c);
    w.end_array().end_object();
    w.key("differs").begin_array();
    for (const auto& ranges : f.differs) {
        w.begin_array();
        for (const Range& r : ranges) write_range(w, r);
        w.end_array();
    }
    w.end_array();
    w.key("highlight").integer(f.highlight);
    w.key("page").integer(f.page);
    w.key("page_count").integer(f.page_count);
    w.key("layout").string(layout_mode_name(f.layout));
    w.key("columns").integer(f.columns);
    w.key("column_ems").begin_array();
    for (float em : f.column_ems) w.f32(em);
    w.end_array();
    w.key("theme").string(appearance_name(f.theme));
    w.key("aux_code_show").boolean(f.aux_code_show);
    w.key("translation_pos").boolean(f.translation_pos);
    w.key("english_reading_ipa").boolean(f.english_reading_ipa);
    w.key("sentence");
    optional_text(w, f.sentence);
    w.key("notice");
    optional_text(w, f.notice);
    w.key("symbol_panel").boolean(f.symbol_panel);
    w.key("panel_text_box").boolean(f.panel_text_box);
    w.end_object();
}

void write_input_settings(json::Writer& w, const InputSettings& s) {
    w.begin_object().key("toggle_punctuation");
    write_shortcut(w, s.toggle_punctuation);
    w.key("switch_mode").begin_array();
    for (const std::string& name : s.switch_mode.names()) w.string(name);
    w.end_array();
    w.key("english_mode").boolean(s.english_mode);
    w.key("double_shift_input").string(third_input_name(s.double_shift_input));
    w.key("shift_letter_compose").boolean(s.shift_letter_compose);
    w.key("restore_mode").boolean(s.restore_mode);
    w.key("toggle_traditional");
    write_shortcut(w, s.toggle_traditional);
    w.key("english_candidates").boolean(s.english_candidates);
    w.key("predict");
    write_shortcut(w, s.predict);
    w.key("show_english_pronunciation").boolean(s.show_english_pronunciation);
    w.key("single_chars");
    write_shortcut(w, s.single_chars);
    w.key("next_word");
    write_shortcut(w, s.next_word);
    w.end_object();
}

void write_indicator_state(json::Writer& w, const IndicatorState& s) {
    w.begin_object();
    w.key("full_width_punctuation").boolean(s.full_width_punctuation);
    w.key("english_full_width_punctuation").boolean(s.english_full_width_punctuation);
    w.key("status_bar").boolean(s.status_bar);
    w.key("update_available").boolean(s.update_available);
    w.key("symbol_panel").boolean(s.symbol_panel);
    w.end_object();
}

void write_caret_move(json::Writer& w, const CaretMove& caret) {
    w.begin_object();
    if (caret.kind == CaretMove::Kind::Skip) {
        w.key("Skip");
        wire::character(w, caret.character);
    } else {
        w.key("Back").integer(caret.count);
    }
    w.end_object();
}

void write_server_message(json::Writer& w, const ServerMessage& message) {
    w.begin_object().key(server_message_name(message.kind())).begin_object();
    w.key("session").integer(message.session());
    struct Fields {
        json::Writer& w;
        void operator()(const SessionOpened& m) const {
            w.key("input");
            write_input_settings(w, m.input);
        }
        void operator()(const KeyResult& m) const {
            w.key("outcome").string(key_outcome_name(m.outcome));
            w.key("commit");
            optional_text(w, m.commit);
            w.key("frame");
            write_frame_record(w, m.frame);
            w.key("english");
            optional_bool(w, m.english);
            w.key("caret");
            if (m.caret) {
                write_caret_move(w, *m.caret);
            } else {
                w.null();
            }
        }
        void operator()(const Committed& m) const {
            w.key("text");
            optional_text(w, m.text);
        }
        void operator()(const Update& m) const {
            w.key("frame");
            write_frame_record(w, m.frame);
            w.key("commit");
            optional_text(w, m.commit);
        }
        void operator()(const ModeSync& m) const {
            w.key("english");
            optional_bool(w, m.english);
            w.key("vietnamese");
            optional_bool(w, m.vietnamese);
            w.key("input");
            write_input_settings(w, m.input);
            w.key("indicator");
            write_indicator_state(w, m.indicator);
        }
        void operator()(const RequestSelection& m) const { w.key("request").integer(m.request); }
    };
    std::visit(Fields{w}, message.value);
    w.end_object().end_object();
}

void adapt_frame_to_protocol(Frame& frame, std::uint32_t protocol) {
    if (protocol > 8) return;
    auto retype = [](std::vector<PreeditSegment>& list) {
        for (PreeditSegment& s : list) {
            if (s.kind == SegmentKind::AuxCode) s.kind = SegmentKind::Typed;
        }
    };
    retype(frame.preedit);
    if (frame.window_preedit) retype(frame.window_preedit->segments);
    for (Candidate& c : frame.candidates.items) {
        if (c.kind == CandidateKind::Kaomoji || c.kind == CandidateKind::Symbol) c.kind = CandidateKind::Emoji;
    }
}

ReplyView view_of(const ServerMessage& message) {
    ReplyView view;
    view.kind = message.kind();
    if (const auto* r = std::get_if<KeyResult>(&message.value)) {
        view.commit = r->commit;
        view.passthrough = r->outcome == KeyOutcome::Passthrough;
    } else if (const auto* u = std::get_if<Update>(&message.value)) {
        view.commit = u->commit;
    } else if (const auto* c = std::get_if<Committed>(&message.value)) {
        view.commit = c->text;
    }
    return view;
}

}  // namespace veltrana::platform::pipe::protocol
