/*
 * Converts engine replies to JSON and back, and offers small helpers that downgrade, summarise or
 * query them. On the wire a reply is an object with one member, named after its kind, whose value
 * is a record that starts with the session. Decoding first tries a strict pass over tokens for the
 * two frequent replies; when that gives up, the text is parsed again into a tree, and that second
 * reader produces the error messages. The writer and both readers share the enum name tables, but
 * each reader has its own field lists and required sets, which have to change together.
 */
#include "veltrana-platform/pipe/server_message.hpp"

#include <initializer_list>
#include <iterator>
#include <limits>
#include <span>

#include "pipe/wire_text.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/json/tokens.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::pipe::protocol {

namespace json = base::json;

namespace {

// In this table and the enum tables after it, a name's position is its enumerator's value: name_in
// indexes by it when writing, and the readers cast the index back. "Corrected" at index 2
// therefore stands for the enumerator with value 2, and an entry added in the middle shifts the
// meaning of those behind it.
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
    // The index is unsigned, so the single comparison with N below covers both ends of the range.
    const auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : names[0];
}

template <class E>
std::string_view config_word(E value) {
    // Configuration enums take their words from the table the config code defines, and
    // config_words hands the same table to the readers, so both directions agree on spelling.
    return name_in(config::value_names::Words<E>::canonical, value);
}

// An absent value is written as an explicit null instead of leaving the member out, so the key is
// present either way. An empty string is still a value and is written as text.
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

// Works without a case per kind because each alternative of the variant has a session member; a
// new alternative without one would not compile here.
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

// Produces the text form that write_shortcut sends and read_shortcut_value parses: modifier names,
// a plus sign, then the character in UTF-8. A result of nullopt means there is no shortcut, which
// goes out as null.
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

// Custom is the one kind that carries data, so it becomes an object such as {"Custom":3}, while
// the others are plain strings such as "Emoji". Both candidate readers depend on this difference.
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
    // An absent translation is null; one that is present but has no senses is still an object,
    // with an empty senses array.
    if (candidate.translation) {
        write_translation(w, *candidate.translation);
    } else {
        w.null();
    }
    w.key("aux_code");
    optional_text(w, candidate.aux_code);
    w.end_object();
}

// Writes every field on every call, with null for the absent optional ones. The readers look
// members up by name, so the order here is free, but a renamed key must be renamed in the field
// lists of read_frame_value and take_frame as well, or it would be skipped there as unknown.
void write_frame_record(json::Writer& w, const Frame& f) {
    w.begin_object().key("preedit");
    segments(w, f.preedit);
    w.key("preedit_mode").string(preedit_mode_name(f.preedit_mode));
    w.key("cursor").integer(f.cursor);
    w.key("window_preedit");
    // The window preedit goes out as a two-element array, [segments, cursor], not as an object.
    // Both readers insist on exactly two elements in this order.
    if (f.window_preedit) {
        w.begin_array();
        segments(w, f.window_preedit->segments);
        w.integer(f.window_preedit->cursor).end_array();
    } else {
        w.null();
    }
    // The candidate list is wrapped in an object with the single member "items", so the array sits
    // one level deeper than the other lists of the frame.
    w.key("candidates").begin_object().key("items").begin_array();
    for (const Candidate& c : f.candidates.items) write_candidate(w, c);
    w.end_array().end_object();
    // A list of lists: each inner array holds the ranges of one entry. An entry without ranges
    // still writes an empty array, which keeps the positions of the later entries.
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
    // Written as an array of names even when there is just one. The reader also accepts a single
    // string, but this writer does not produce that form.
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

// Only the member that belongs to the kind is written: {"Skip": character} or {"Back": count}. The
// other field of the struct is ignored, so its value does not matter.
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

// Opens two nested objects, the outer one holding just the message name. The session is written
// before the visitor runs, so it comes first for each kind and the visitor adds only the fields
// that differ.
void write_server_message(json::Writer& w, const ServerMessage& message) {
    w.begin_object().key(server_message_name(message.kind())).begin_object();
    w.key("session").integer(message.session());
    // Holds a reference to the writer, so the fields land inside the object opened above. There is
    // one overload per alternative, and a new message kind does not compile until it gets its own.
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
    // The first end closes the record and the second closes the outer object around it.
    w.end_object().end_object();
}

// Rewrites the frame in place for a peer that speaks protocol 8 or lower, replacing kinds with
// older ones: for protocol 8 an AuxCode segment becomes Typed and a Kaomoji or Symbol candidate
// becomes Emoji, while protocol 9 leaves the frame alone. The original kinds are lost, so a frame
// that also goes to a newer peer has to be copied first, and the call belongs before the frame is
// written.
void adapt_frame_to_protocol(Frame& frame, std::uint32_t protocol) {
    if (protocol > 8) return;
    auto retype = [](std::vector<PreeditSegment>& list) {
        for (PreeditSegment& s : list) {
            if (s.kind == SegmentKind::AuxCode) s.kind = SegmentKind::Typed;
        }
    };
    retype(frame.preedit);
    // The window preedit carries its own segment list, which needs the same change as the inline
    // one.
    if (frame.window_preedit) retype(frame.window_preedit->segments);
    for (Candidate& c : frame.candidates.items) {
        if (c.kind == CandidateKind::Kaomoji || c.kind == CandidateKind::Symbol) c.kind = CandidateKind::Emoji;
    }
}

// Picks out the commit text and the passthrough flag without the caller having to know the kind.
// Only KeyResult sets passthrough; SessionOpened, ModeSync and RequestSelection leave both at the
// defaults of ReplyView.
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


// ---- reading ------------------------------------------------------------------

namespace {

using base::err;
using json::Content;
using json::Status;

// The order matters to read_caret_move, which takes index 0 as the variant with a count and treats
// the other as the one with a character.
constexpr std::string_view caret_move_names[] = {"Back", "Skip"};
// These words count only when switch_mode is a single string. Inside an array they go to the key
// parser like other names. The comparison is exact, case included.
constexpr std::string_view switch_off_words[] = {"off", "disabled", "none"};

template <class E>
std::span<const std::string_view> config_words() {
    return config::value_names::Words<E>::canonical;
}

// One record of a reply. Unlike the engine's own reader of client messages,
// the positional (array) form is refused: the engine never writes it, and a
// reply in that form would be a peer that speaks some other protocol.
template <std::size_t N, class F>
Status read_object(const Content& node, std::string_view name, const std::string_view (&fields)[N],
                   std::initializer_list<std::size_t> required, F&& read_field) {
    // Checked before the fields so that a wrong type is reported as such and not as a list of
    // absent members.
    if (!node.is_object()) return err(json::type_error(node, "struct " + std::string(name)));
    const json::RecordShape shape{name, std::span<const std::string_view>(fields, N), 0};
    // The callback gets a member's index in `fields`, not its position in the text. The switch
    // statements in the callers are numbered by that array, so reordering a field list means
    // renumbering the cases and the required list with it.
    auto seen = json::read_record(node, shape, read_field);
    if (!seen) return err(std::move(seen).error());
    // Runs last because only now is it known which fields appeared. A faulty value is therefore
    // reported ahead of an absent required field.
    return seen->require(required);
}

template <class E>
Status read_word(E& out, const Content& node) {
    return json::assign(out, json::read_enum<E>(node, config_words<E>()));
}

// The writer sends a width that is not finite as null; it reads back as NaN
// rather than costing the whole reply.
json::Read<float> read_width(const Content& node) {
    if (node.is_null()) return std::numeric_limits<float>::quiet_NaN();
    return json::read_f32(node);
}

// Null means no shortcut, matching what write_shortcut sends for an unset one. A string that does
// not parse is an error placed at this node and does not quietly become unset.
json::Read<Shortcut> read_shortcut_value(const Content& node) {
    if (node.is_null()) return Shortcut{};
    auto text = json::read_str(node);
    if (!text) return err(std::move(text).error());
    auto key = config::key_spec::parse_shortcut_key(*text);
    if (!key) return err(json::error_at(node, std::move(key).error()));
    // The step through unsigned char stops sign extension: where char is signed, a byte 0xE9 holds
    // -23 and would widen to 0xFFFFFFE9, whereas this gives 0xE9.
    return Shortcut{static_cast<char32_t>(static_cast<unsigned char>(key->key)), key->modifiers};
}

// Accepts three spellings: an array of key names, one key name, or one of the off words. An empty
// array and an off word both give a set with no key added.
json::Read<config::SwitchKeys> read_switch_keys(const Content& node) {
    config::SwitchKeys keys;
    // The parser receives the keys gathered so far and returns the extended set, so names add up
    // across an array. The set is replaced only after a successful parse, and the error points at
    // the element that failed, not at the whole array.
    auto add = [&keys](const Content& at, std::string_view name) -> Status {
        auto added = config::switch_key::parse(keys, name);
        if (!added) return err(json::error_at(at, std::move(added).error()));
        keys = *added;
        return {};
    };
    if (node.is_array()) {
        Status st = json::read_seq(node, [&](std::size_t, const Content& element) -> Status {
            auto name = json::read_str(element);
            if (!name) return err(std::move(name).error());
            return add(element, *name);
        });
        if (!st) return err(std::move(st).error());
        return keys;
    }
    // Off words are tested before the key parser sees the string, because they stand for the whole
    // setting and not for a key.
    if (const std::string* name = node.as_string()) {
        for (std::string_view off : switch_off_words) {
            if (*name == off) return keys;
        }
        if (Status st = add(node, *name); !st) return err(std::move(st).error());
        return keys;
    }
    return err(json::type_error(node, config::switch_keys_expected));
}

// Clears `out` before reading, so earlier contents do not show through and an absent field ends at
// its default. Only switch_mode and english_mode (indexes 1 and 2) must be present. After a
// failure `out` may be partly filled, so callers drop it.
Status read_input_settings(const Content& node, InputSettings& out) {
    static constexpr std::string_view fields[] = {
        "toggle_punctuation", "switch_mode",        "english_mode",   "double_shift_input",
        "shift_letter_compose", "restore_mode",     "toggle_traditional", "english_candidates",
        "predict",            "show_english_pronunciation", "single_chars", "next_word",
    };
    out = InputSettings{};
    out.english_candidates = true;  // the one field whose default is on
    return read_object(node, "InputSettings", fields, {1, 2}, [&](std::size_t i, const Content& v) -> Status {
        switch (i) {
            case 0: return json::assign(out.toggle_punctuation, read_shortcut_value(v));
            case 1: return json::assign(out.switch_mode, read_switch_keys(v));
            case 2: return json::assign(out.english_mode, json::read_bool(v));
            case 3: return read_word(out.double_shift_input, v);
            case 4: return json::assign(out.shift_letter_compose, json::read_bool(v));
            case 5: return json::assign(out.restore_mode, json::read_bool(v));
            case 6: return json::assign(out.toggle_traditional, read_shortcut_value(v));
            case 7: return json::assign(out.english_candidates, json::read_bool(v));
            case 8: return json::assign(out.predict, read_shortcut_value(v));
            case 9: return json::assign(out.show_english_pronunciation, json::read_bool(v));
            case 10: return json::assign(out.single_chars, read_shortcut_value(v));
            default: return json::assign(out.next_word, read_shortcut_value(v));
        }
    });
}

// Gives the reader above the value-returning form that json::assign takes. On failure the
// half-filled local is discarded and the caller's settings are not handed partial data.
json::Read<InputSettings> read_input_settings_value(const Content& node) {
    InputSettings out;
    if (Status st = read_input_settings(node, out); !st) return err(std::move(st).error());
    return out;
}

// No field is required, and `out` is not reset: an absent flag keeps the value it came in with.
// The one caller passes the indicator of a freshly made ModeSync.
Status read_indicator_state(const Content& node, IndicatorState& out) {
    static constexpr std::string_view fields[] = {"full_width_punctuation", "english_full_width_punctuation",
                                                  "status_bar", "update_available", "symbol_panel"};
    return read_object(node, "IndicatorState", fields, {}, [&](std::size_t i, const Content& v) {
        // The pointers follow the order of `fields`, since the field index picks the target.
        // Swapping two entries in only one of the lists would store flags under each other's names
        // without an error.
        bool* targets[] = {&out.full_width_punctuation, &out.english_full_width_punctuation, &out.status_bar,
                           &out.update_available, &out.symbol_panel};
        return json::assign(*targets[i], json::read_bool(v));
    });
}

json::Read<PreeditSegment> read_segment(const Content& node) {
    static constexpr std::string_view fields[] = {"text", "kind"};
    PreeditSegment out;
    // Both fields are required. A segment without a kind is refused, because guessing one would
    // change how inline_composition_text treats its text.
    Status st = read_object(node, "PreeditSegment", fields, {0, 1}, [&](std::size_t i, const Content& v) {
        if (i == 0) return json::assign(out.text, json::read_string(v));
        return json::assign(out.kind, json::read_enum<SegmentKind>(v, segment_kind_names));
    });
    if (!st) return err(std::move(st).error());
    return out;
}

json::Read<std::vector<PreeditSegment>> read_segments(const Content& node) {
    return json::read_vec(node, read_segment);
}

// A pair [segments, cursor], as a tuple is written.
json::Read<std::optional<WindowPreedit>> read_window_preedit(const Content& node) {
    static constexpr std::string_view expected_pair = "a tuple of size 2";
    if (node.is_null()) return std::optional<WindowPreedit>();
    if (!node.is_array()) return err(json::type_error(node, expected_pair));
    auto items = node.items();
    WindowPreedit out;
    // The elements are read before the length is judged, so a bad element is reported at its own
    // place. An array of three whose first two are valid fails afterwards on its length, and an
    // empty array fails with length 0.
    if (!items.empty()) {
        if (Status st = json::assign(out.segments, read_segments(items[0])); !st) return err(std::move(st).error());
    }
    if (items.size() > 1) {
        if (Status st = json::assign(out.cursor, json::read_u64(items[1])); !st) return err(std::move(st).error());
    }
    if (items.size() != 2) {
        return err(json::Error(base::serde::invalid_length(items.size(), expected_pair), node.end()));
    }
    return std::optional<WindowPreedit>(std::move(out));
}

json::Read<Sense> read_sense(const Content& node) {
    static constexpr std::string_view fields[] = {"part_of_speech", "text", "reading", "pronunciation", "fresh"};
    Sense out;
    // Only text (index 1) is required. The optional fields accept null as well as absence, and
    // both leave them without a value.
    Status st = read_object(node, "Sense", fields, {1}, [&](std::size_t i, const Content& v) -> Status {
        switch (i) {
            case 0:
                return json::assign(out.part_of_speech, json::read_optional(v, [](const Content& c) {
                                        return json::read_enum<PartOfSpeech>(c, part_of_speech_names);
                                    }));
            case 1: return json::assign(out.text, json::read_string(v));
            case 2: return json::assign(out.reading, json::read_optional(v, json::read_string));
            case 3: return json::assign(out.pronunciation, json::read_optional(v, json::read_string));
            default: return json::assign(out.fresh, json::read_bool(v));
        }
    });
    if (!st) return err(std::move(st).error());
    return out;
}

json::Read<Translation> read_translation(const Content& node) {
    static constexpr std::string_view fields[] = {"language", "senses"};
    Translation out;
    // Both fields are required, but senses may be an empty array. The language must match an entry
    // of language_names exactly; an unknown one fails the whole reply.
    Status st = read_object(node, "Translation", fields, {0, 1}, [&](std::size_t i, const Content& v) {
        if (i == 0) return json::assign(out.language, json::read_enum<Language>(v, language_names));
        return json::assign(out.senses, json::read_vec(v, read_sense));
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// Fills two fields of the candidate at once, which is why it takes the candidate itself and is not
// wrapped in json::assign like the neighbouring fields.
Status read_candidate_kind(const Content& node, Candidate& out) {
    auto variant = json::read_variant(node, candidate_kind_names);
    if (!variant) return err(std::move(variant).error());
    out.kind = static_cast<CandidateKind>(variant->index);
    // Reset first, so a kind other than Custom does not keep a position from earlier.
    out.custom_position = 0;
    // A kind without data goes through unit_variant, which settles whether the form given fits
    // such a variant. Only Custom continues to the number.
    if (out.kind != CandidateKind::Custom) return json::unit_variant(*variant);
    auto data = json::variant_data(*variant);
    if (!data) return err(std::move(data).error());
    return json::assign(out.custom_position, json::read_u64(**data));
}

json::Read<Candidate> read_candidate(const Content& node) {
    static constexpr std::string_view fields[] = {"text", "kind", "syllables", "reading", "translation", "aux_code"};
    Candidate out;
    // Text, kind and syllables (indexes 0 to 2) must be present, though syllables may be empty.
    // These match the 0b111 mask in take_candidate.
    Status st = read_object(node, "Candidate", fields, {0, 1, 2}, [&](std::size_t i, const Content& v) -> Status {
        switch (i) {
            case 0: return json::assign(out.text, json::read_string(v));
            case 1: return read_candidate_kind(v, out);
            case 2: return json::assign(out.syllables, json::read_vec(v, json::read_string));
            case 3: return json::assign(out.reading, json::read_optional(v, json::read_string));
            case 4: return json::assign(out.translation, json::read_optional(v, read_translation));
            default: return json::assign(out.aux_code, json::read_optional(v, json::read_string));
        }
    });
    if (!st) return err(std::move(st).error());
    return out;
}

// Unwraps the object that write_frame_record puts around the candidate array; a bare array is
// refused.
Status read_candidate_list(const Content& node, CandidateList& out) {
    static constexpr std::string_view fields[] = {"items"};
    return read_object(node, "CandidateList", fields, {0}, [&](std::size_t, const Content& v) {
        return json::assign(out.items, json::read_vec(v, read_candidate));
    });
}

// The one record that refuses members it does not know.
json::Read<Range> read_range(const Content& node) {
    static constexpr std::string_view fields[] = {"start", "end"};
    if (!node.is_object()) return err(json::type_error(node, "struct Range"));
    Range out;
    // Does by hand what read_object does for other records, because an unknown key has to end in
    // an error here and not be passed over.
    json::FieldSet seen(fields, node.end());
    for (const json::Member& m : node.members()) {
        std::size_t field = 0;
        while (field < std::size(fields) && fields[field] != m.key) ++field;
        if (field == std::size(fields)) {
            return err(json::Error(base::serde::unknown_field(m.key, fields), m.key_position));
        }
        // Marking comes before the value is read, so a second "start" is reported as a duplicate
        // even if its value is faulty too.
        if (!seen.mark(field)) return err(json::Error(base::serde::duplicate_field(m.key), m.key_position));
        Status st = json::assign(field == 0 ? out.start : out.end, json::read_u64(m.value));
        if (!st) return err(std::move(st).error());
    }
    if (Status st = seen.require({0, 1}); !st) return err(std::move(st).error());
    return out;
}

// The required indexes are preedit, cursor, candidates, highlight, page, page_count, layout and
// theme. take_frame holds the same set as a bit mask, and the two must stay equal: a looser mask
// there would let the fast path accept a frame that this reader refuses.
Status read_frame_value(const Content& node, Frame& out) {
    static constexpr std::string_view fields[] = {
        "preedit",       "preedit_mode",    "cursor",              "window_preedit", "candidates",
        "differs",       "highlight",       "page",                "page_count",     "layout",
        "columns",       "column_ems",      "theme",               "aux_code_show",  "translation_pos",
        "english_reading_ipa", "sentence",  "notice",              "symbol_panel",   "panel_text_box",
    };
    // A full reset makes the optional fields fall back to the defaults of Frame when they are
    // absent, whatever `out` held before.
    out = Frame{};
    return read_object(node, "Frame", fields, {0, 2, 4, 6, 7, 8, 9, 12},
                       [&](std::size_t i, const Content& v) -> Status {
                           switch (i) {
                               case 0: return json::assign(out.preedit, read_segments(v));
                               case 1: return read_word(out.preedit_mode, v);
                               case 2: return json::assign(out.cursor, json::read_u64(v));
                               case 3: return json::assign(out.window_preedit, read_window_preedit(v));
                               case 4: return read_candidate_list(v, out.candidates);
                               case 5:
                                   // Each inner array is read as a vector of its own, so an empty
                                   // one stays in place and the outer positions are kept.
                                   return json::assign(out.differs, json::read_vec(v, [](const Content& c) {
                                                           return json::read_vec(c, read_range);
                                                       }));
                               case 6: return json::assign(out.highlight, json::read_u64(v));
                               case 7: return json::assign(out.page, json::read_u64(v));
                               case 8: return json::assign(out.page_count, json::read_u64(v));
                               case 9: return read_word(out.layout, v);
                               case 10: return json::assign(out.columns, json::read_u64(v));
                               case 11: return json::assign(out.column_ems, json::read_vec(v, read_width));
                               case 12: return read_word(out.theme, v);
                               case 13: return json::assign(out.aux_code_show, json::read_bool(v));
                               case 14: return json::assign(out.translation_pos, json::read_bool(v));
                               case 15: return json::assign(out.english_reading_ipa, json::read_bool(v));
                               case 16: return json::assign(out.sentence, json::read_optional(v, json::read_string));
                               case 17: return json::assign(out.notice, json::read_optional(v, json::read_string));
                               case 18: return json::assign(out.symbol_panel, json::read_bool(v));
                               default: return json::assign(out.panel_text_box, json::read_bool(v));
                           }
                       });
}

// Both variants carry data, so a bare string such as "Back" has none to give and ends in an error.
// Back takes a number that fits 32 bits, Skip a single character.
json::Read<CaretMove> read_caret_move(const Content& node) {
    auto variant = json::read_variant(node, caret_move_names);
    if (!variant) return err(std::move(variant).error());
    auto data = json::variant_data(*variant);
    if (!data) return err(std::move(data).error());
    if (variant->index == 0) {
        auto count = json::read_u32(**data);
        if (!count) return err(std::move(count).error());
        return CaretMove::back(*count);
    }
    auto character = json::read_char(**data);
    if (!character) return err(std::move(character).error());
    return CaretMove::skip(*character);
}

Status read_session(std::uint64_t& out, const Content& v) { return json::assign(out, json::read_u64(v)); }

// Has one block per kind with the same pattern: a field list, an empty message, a read that fills
// it, and `done` to wrap it. Optional fields that are absent keep the value the message was made
// with.
json::Read<ServerMessage> read_reply(ServerMessageKind kind, const Content& node) {
    using K = ServerMessageKind;
    const std::string_view name = server_message_name(kind);
    // Joins the two outcomes: a failed status becomes the returned error and the partly read
    // message is thrown away; otherwise the message moves into the result.
    auto done = [](Status st, auto&& message) -> json::Read<ServerMessage> {
        if (!st) return err(std::move(st).error());
        return ServerMessage{std::move(message)};
    };
    switch (kind) {
        case K::SessionOpened: {
            static constexpr std::string_view fields[] = {"session", "input"};
            SessionOpened m;
            auto st = read_object(node, name, fields, {0, 1}, [&](std::size_t i, const Content& v) {
                return i == 0 ? read_session(m.session, v) : read_input_settings(v, m.input);
            });
            return done(std::move(st), std::move(m));
        }
        case K::KeyResult: {
            static constexpr std::string_view fields[] = {"session", "outcome", "commit", "frame", "english", "caret"};
            KeyResult m;
            // Session, outcome and frame are required. Commit, english and caret may be absent or
            // null, with the same result, although this code's own writer sends them as null.
            auto st = read_object(node, name, fields, {0, 1, 3}, [&](std::size_t i, const Content& v) -> Status {
                switch (i) {
                    case 0: return read_session(m.session, v);
                    case 1: return json::assign(m.outcome, json::read_enum<KeyOutcome>(v, key_outcome_names));
                    case 2: return json::assign(m.commit, json::read_optional(v, json::read_string));
                    case 3: return read_frame_value(v, m.frame);
                    case 4: return json::assign(m.english, json::read_optional(v, json::read_bool));
                    default: return json::assign(m.caret, json::read_optional(v, read_caret_move));
                }
            });
            return done(std::move(st), std::move(m));
        }
        case K::Committed: {
            static constexpr std::string_view fields[] = {"session", "text"};
            Committed m;
            // Only the session is required, so a reply without text reads the same as one with a
            // null text.
            auto st = read_object(node, name, fields, {0}, [&](std::size_t i, const Content& v) {
                return i == 0 ? read_session(m.session, v)
                              : json::assign(m.text, json::read_optional(v, json::read_string));
            });
            return done(std::move(st), std::move(m));
        }
        case K::Update: {
            static constexpr std::string_view fields[] = {"session", "frame", "commit"};
            Update m;
            auto st = read_object(node, name, fields, {0, 1}, [&](std::size_t i, const Content& v) -> Status {
                switch (i) {
                    case 0: return read_session(m.session, v);
                    case 1: return read_frame_value(v, m.frame);
                    default: return json::assign(m.commit, json::read_optional(v, json::read_string));
                }
            });
            return done(std::move(st), std::move(m));
        }
        case K::ModeSync: {
            static constexpr std::string_view fields[] = {"session", "english", "vietnamese", "input", "indicator"};
            ModeSync m;
            // Set before reading because `input` is optional in this message. When present it
            // replaces these defaults as a whole, and fields it omits then take the defaults of
            // read_input_settings: show_english_pronunciation, say, does not come from here.
            m.input = default_input_settings();
            auto st = read_object(node, name, fields, {0}, [&](std::size_t i, const Content& v) -> Status {
                switch (i) {
                    case 0: return read_session(m.session, v);
                    case 1: return json::assign(m.english, json::read_optional(v, json::read_bool));
                    case 2: return json::assign(m.vietnamese, json::read_optional(v, json::read_bool));
                    case 3: return json::assign(m.input, read_input_settings_value(v));
                    default: return read_indicator_state(v, m.indicator);
                }
            });
            return done(std::move(st), std::move(m));
        }
        case K::RequestSelection: {
            static constexpr std::string_view fields[] = {"session", "request"};
            RequestSelection m;
            auto st = read_object(node, name, fields, {0, 1}, [&](std::size_t i, const Content& v) {
                return i == 0 ? read_session(m.session, v) : json::assign(m.request, json::read_u64(v));
            });
            return done(std::move(st), std::move(m));
        }
    }
    // Reached only when `kind` matches none of the cases above.
    return err(json::error_at(node, "unknown message kind"));
}

// ---- the replies of every key, read from tokens -----------------------------
//
// KeyResult and Update come with every key and every poll. They are read
// here straight from the JSON tokens; any other message, and anything in
// these that is not the plain form the engine writes (a fault, a caret move,
// a field given twice, a variant in its map form), is left to the reader
// above, which reads the same values from the same text and says what is
// wrong and where.

using json::Token;
using json::TokenCursor;
using TK = Token::Kind;

// Deep enough for every reply the engine writes; deeper text goes to the
// reader above, whose own cap decides.
constexpr std::size_t token_depth = 16;

// One record: its members in any order, those that name no field passed
// over, each field at most once, the `required` ones (a bit per field) all
// there.
template <std::size_t N, class F>
bool take_record(TokenCursor& in, const std::string_view (&fields)[N], std::uint32_t required, F&& read_field) {
    // Each field owns one bit of the 32-bit `seen` mask, so a record with more fields would shift
    // past its end.
    static_assert(N <= 32);
    if (!in.take(TK::BeginObject)) return false;
    std::uint32_t seen = 0;
    // Relies on a take of the wrong kind leaving the cursor where it is, so the same token can be
    // tried as an end and then as a key. If the tokens run out, the key is null and the loop
    // stops.
    while (!in.take(TK::EndObject)) {
        const Token* key = in.take(TK::Key);
        if (key == nullptr) return false;
        std::size_t field = 0;
        while (field < N && fields[field] != key->text) ++field;
        if (field == N) {
            // The value has to be skipped whole, nested content included; otherwise its first
            // token would be taken for the next key.
            if (!in.skip_value()) return false;
            continue;
        }
        const std::uint32_t bit = std::uint32_t{1} << field;
        // A repeated field is refused before its value is read. Nothing is reported here: false
        // only sends the text to the tree reader, which words the error.
        if ((seen & bit) != 0 || !read_field(field)) return false;
        seen |= bit;
    }
    // With required 0b1011, seen 0b1111 passes because extra bits are masked off, while seen
    // 0b0011 fails because bit 3 is not set.
    return (seen & required) == required;
}

template <class F>
bool take_array(TokenCursor& in, F&& read_element) {
    if (!in.take(TK::BeginArray)) return false;
    while (!in.take(TK::EndArray)) {
        // The end check stops the loop on an array that is never closed, even if the element
        // reader were to accept an exhausted cursor.
        if (in.at_end() || !read_element()) return false;
    }
    return true;
}

// `out` is written only after a name matched, so a failure leaves it unchanged. The index is cast
// straight to the enum and needs the table to be in enum order.
template <class E, std::size_t N>
bool take_enum(TokenCursor& in, const std::string_view (&names)[N], E& out) {
    std::size_t i = 0;
    if (!in.read_name(names, i)) return false;
    out = static_cast<E>(i);
    return true;
}

// Does the same for configuration enums, with the word table chosen by the type of `out`.
template <class E>
bool take_word(TokenCursor& in, E& out) {
    std::size_t i = 0;
    if (!in.read_name(config_words<E>(), i)) return false;
    out = static_cast<E>(i);
    return true;
}

// Null counts as a successful read without a value; false from this function means that the token
// was neither null nor a boolean.
bool take_optional_bool(TokenCursor& in, std::optional<bool>& out) {
    if (in.take(TK::Null)) {
        out.reset();
        return true;
    }
    bool value = false;
    if (!in.read_bool(value)) return false;
    out = value;
    return true;
}

bool take_segments(TokenCursor& in, std::vector<PreeditSegment>& out) {
    static constexpr std::string_view fields[] = {"text", "kind"};
    out.clear();
    return take_array(in, [&] {
        // The reference stays valid while the record is read, because the vector grows again only
        // for the next element. A failed read leaves a half-filled element behind, which does no
        // harm since the whole message is then discarded.
        PreeditSegment& s = out.emplace_back();
        return take_record(in, fields, 0b11, [&](std::size_t i) {
            return i == 0 ? in.read_string(s.text) : take_enum(in, segment_kind_names, s.kind);
        });
    });
}

// Accepts the plain name or the one-member object form. Unlike read_candidate_kind it does not
// reset custom_position, and relies on being given a newly made candidate.
bool take_candidate_kind(TokenCursor& in, Candidate& out) {
    std::size_t i = 0;
    if (in.read_name(candidate_kind_names, i)) {
        out.kind = static_cast<CandidateKind>(i);
        // "Custom" as a bare string lacks its number, so it is refused here and the tree reader
        // reports it.
        return out.kind != CandidateKind::Custom;
    }
    if (!in.take(TK::BeginObject)) return false;
    const Token* key = in.take(TK::Key);
    if (key == nullptr) return false;
    while (i < std::size(candidate_kind_names) && candidate_kind_names[i] != key->text) ++i;
    if (i == std::size(candidate_kind_names)) return false;
    out.kind = static_cast<CandidateKind>(i);
    // Custom must be followed by an unsigned number, as in {"Custom":3}. For the other kinds the
    // object form passes only with null, as in {"Emoji":null}. The closing brace checked next
    // rules out a second member.
    const bool read = out.kind == CandidateKind::Custom ? in.read_u64(out.custom_position) : bool(in.take(TK::Null));
    return read && in.take(TK::EndObject);
}

bool take_sense(TokenCursor& in, Sense& out) {
    static constexpr std::string_view fields[] = {"part_of_speech", "text", "reading", "pronunciation", "fresh"};
    // The mask 0b10 is bit 1, text, the only required field of a sense, as in read_sense.
    return take_record(in, fields, 0b10, [&](std::size_t i) {
        switch (i) {
            case 0: {
                if (in.take(TK::Null)) {
                    out.part_of_speech.reset();
                    return true;
                }
                // Read into a local first, so the optional receives a value only once the name has
                // matched.
                PartOfSpeech part{};
                if (!take_enum(in, part_of_speech_names, part)) return false;
                out.part_of_speech = part;
                return true;
            }
            case 1: return in.read_string(out.text);
            case 2: return in.read_optional_string(out.reading);
            case 3: return in.read_optional_string(out.pronunciation);
            default: return in.read_bool(out.fresh);
        }
    });
}

bool take_translation(TokenCursor& in, std::optional<Translation>& out) {
    static constexpr std::string_view fields[] = {"language", "senses"};
    if (in.take(TK::Null)) {
        out.reset();
        return true;
    }
    // The value is created before it is read so that the fields can be filled in place. If reading
    // fails, the optional holds a partial translation, and the false result keeps it from being
    // used.
    Translation& t = out.emplace();
    return take_record(in, fields, 0b11, [&](std::size_t i) {
        if (i == 0) return take_enum(in, language_names, t.language);
        t.senses.clear();
        return take_array(in, [&] { return take_sense(in, t.senses.emplace_back()); });
    });
}

bool take_candidate(TokenCursor& in, Candidate& out) {
    static constexpr std::string_view fields[] = {"text", "kind", "syllables", "reading", "translation", "aux_code"};
    // The mask 0b111 demands text, kind and syllables, the first three fields.
    return take_record(in, fields, 0b111, [&](std::size_t i) {
        switch (i) {
            case 0: return in.read_string(out.text);
            case 1: return take_candidate_kind(in, out);
            case 2:
                // Lists are cleared before they are filled because the elements are appended to
                // whatever is already there.
                out.syllables.clear();
                return take_array(in, [&] { return in.read_string(out.syllables.emplace_back()); });
            case 3: return in.read_optional_string(out.reading);
            case 4: return take_translation(in, out.translation);
            default: return in.read_optional_string(out.aux_code);
        }
    });
}

bool take_range(TokenCursor& in, Range& out) {
    // Unknown members are refused here, so they go to the reader above.
    if (!in.take(TK::BeginObject)) return false;
    // A range has just two fields, so two flags replace the bit mask of take_record. The order of
    // "start" and "end" in the text is free.
    bool seen[2] = {false, false};
    while (!in.take(TK::EndObject)) {
        const Token* key = in.take(TK::Key);
        if (key == nullptr) return false;
        // The value 2 stands for a key that is neither name. It is tested first on the next line,
        // which keeps it from being used as an index into `seen`.
        const std::size_t field = key->text == "start" ? 0 : key->text == "end" ? 1 : 2;
        if (field == 2 || seen[field]) return false;
        seen[field] = true;
        if (!in.read_u64(field == 0 ? out.start : out.end)) return false;
    }
    return seen[0] && seen[1];
}

// Turns the number token back into a Content value so that read_f32 does the conversion here as in
// read_width. Both readers then give the same float for the same text and refuse the same numbers.
bool take_width(TokenCursor& in, float& out) {
    json::Content number;
    if (in.take(TK::Null)) {
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    // The tokenizer splits numbers into three kinds, and a width can arrive as any of them: 2 is
    // an unsigned token, while 2.5 is a float.
    if (const Token* t = in.take(TK::Unsigned)) {
        number = json::Content(t->unsigned_value);
    } else if (const Token* t = in.take(TK::Signed)) {
        number = json::Content::signed_integer(t->signed_value);
    } else if (const Token* t = in.take(TK::Float)) {
        number = json::Content(json::Float{t->float_value, true});
    } else {
        return false;
    }
    auto width = json::read_f32(number);
    if (!width) return false;
    out = *width;
    return true;
}

bool take_frame(TokenCursor& in, Frame& out) {
    static constexpr std::string_view fields[] = {
        "preedit",       "preedit_mode",    "cursor",              "window_preedit", "candidates",
        "differs",       "highlight",       "page",                "page_count",     "layout",
        "columns",       "column_ems",      "theme",               "aux_code_show",  "translation_pos",
        "english_reading_ipa", "sentence",  "notice",              "symbol_panel",   "panel_text_box",
    };
    // The wrapper object around the candidates has only this field, so its mask below is simply 1.
    static constexpr std::string_view list_fields[] = {"items"};
    // preedit, cursor, candidates, highlight, page, page_count, layout, theme
    constexpr std::uint32_t required = 1u << 0 | 1u << 2 | 1u << 4 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 12;
    // Starts from the defaults, as read_frame_value does, so optional fields that are absent come
    // out the same on either path.
    out = Frame{};
    return take_record(in, fields, required, [&](std::size_t i) -> bool {
        switch (i) {
            case 0: return take_segments(in, out.preedit);
            case 1: return take_word(in, out.preedit_mode);
            case 2: return in.read_u64(out.cursor);
            case 3: {
                if (in.take(TK::Null)) {
                    out.window_preedit.reset();
                    return true;
                }
                // Built aside and moved into the frame only when the whole pair has been read. A
                // third element makes the take of EndArray fail, and so does not pass as a pair.
                WindowPreedit w;
                if (!in.take(TK::BeginArray) || !take_segments(in, w.segments) || !in.read_u64(w.cursor) ||
                    !in.take(TK::EndArray)) {
                    return false;
                }
                out.window_preedit = std::move(w);
                return true;
            }
            case 4:
                // Unknown members next to "items" are skipped and a second "items" is refused,
                // just as for other records read by take_record.
                return take_record(in, list_fields, 1, [&](std::size_t) {
                    out.candidates.items.clear();
                    return take_array(in, [&] { return take_candidate(in, out.candidates.items.emplace_back()); });
                });
            case 5:
                out.differs.clear();
                return take_array(in, [&] {
                    // The inner vector is added before its ranges are read, so an entry with none
                    // still occupies its position in `differs`.
                    auto& ranges = out.differs.emplace_back();
                    return take_array(in, [&] { return take_range(in, ranges.emplace_back()); });
                });
            case 6: return in.read_u64(out.highlight);
            case 7: return in.read_u64(out.page);
            case 8: return in.read_u64(out.page_count);
            case 9: return take_word(in, out.layout);
            case 10: return in.read_u64(out.columns);
            case 11:
                out.column_ems.clear();
                return take_array(in, [&] { return take_width(in, out.column_ems.emplace_back()); });
            case 12: return take_word(in, out.theme);
            case 13: return in.read_bool(out.aux_code_show);
            case 14: return in.read_bool(out.translation_pos);
            case 15: return in.read_bool(out.english_reading_ipa);
            case 16: return in.read_optional_string(out.sentence);
            case 17: return in.read_optional_string(out.notice);
            case 18: return in.read_bool(out.symbol_panel);
            default: return in.read_bool(out.panel_text_box);
        }
    });
}

// Returns nullopt both for a message kind it does not handle and for text it cannot take. The two
// are not told apart, because the caller does the same thing in either case.
std::optional<ServerMessage> take_reply(TokenCursor& in) {
    if (!in.take(TK::BeginObject)) return std::nullopt;
    const Token* name = in.take(TK::Key);
    if (name == nullptr) return std::nullopt;
    std::optional<ServerMessage> out;
    if (name->text == server_message_name(ServerMessageKind::KeyResult)) {
        static constexpr std::string_view fields[] = {"session", "outcome", "commit", "frame", "english", "caret"};
        KeyResult m;
        // The mask 0b1011 stands for session, outcome and frame, matching the {0, 1, 3} list in
        // read_reply.
        const bool read = take_record(in, fields, 0b1011, [&](std::size_t i) {
            switch (i) {
                case 0: return in.read_u64(m.session);
                case 1: return take_enum(in, key_outcome_names, m.outcome);
                case 2: return in.read_optional_string(m.commit);
                case 3: return take_frame(in, m.frame);
                case 4: return take_optional_bool(in, m.english);
                // Only a null caret is taken; a real caret move makes the record fail, and the
                // reply is then read through the tree.
                default: return bool(in.take(TK::Null));
            }
        });
        if (read) out.emplace(ServerMessage{std::move(m)});
    } else if (name->text == server_message_name(ServerMessageKind::Update)) {
        static constexpr std::string_view fields[] = {"session", "frame", "commit"};
        Update m;
        // The mask 0b011 requires session and frame; commit is optional, as in read_reply.
        const bool read = take_record(in, fields, 0b011, [&](std::size_t i) {
            switch (i) {
                case 0: return in.read_u64(m.session);
                case 1: return take_frame(in, m.frame);
                default: return in.read_optional_string(m.commit);
            }
        });
        if (read) out.emplace(ServerMessage{std::move(m)});
    }
    // Also refuses a second member after the message and anything behind the closing brace.
    // Without these checks the fast path would accept replies that read_server_message rejects.
    if (!out || !in.take(TK::EndObject) || !in.at_end()) return std::nullopt;
    return out;
}

std::optional<ServerMessage> decode_from_tokens(std::string_view body) {
    // Text that does not tokenize or nests beyond the depth limit gives up here without an error,
    // leaving the verdict to the full parse.
    auto tokens = json::read_tokens(body, token_depth);
    if (!tokens) return std::nullopt;
    TokenCursor in(*tokens);
    return take_reply(in);
}

}  // namespace

// Stands in for the settings when a ModeSync reply has no `input`. Shift as switch key, english
// mode and english candidates are on; the rest keeps the defaults of InputSettings.
InputSettings default_input_settings() {
    InputSettings s;
    s.switch_mode.shift = true;
    s.english_mode = true;
    s.english_candidates = true;
    return s;
}

// Expects an object with exactly one member, whose key selects the message kind. An empty object
// and an unknown kind get errors of their own.
json::Read<ServerMessage> read_server_message(const Content& node) {
    if (!node.is_object()) return err(json::type_error(node, json::expected::struct_variant));
    auto members = node.members();
    if (members.empty()) return err(json::value_error(node, json::expected::single_key_map));
    const json::Member& first = members.front();
    std::size_t kind = 0;
    while (kind < std::size(server_message_names) && server_message_names[kind] != first.key) ++kind;
    if (kind == std::size(server_message_names)) {
        return err(json::Error(base::serde::unknown_variant(first.key, server_message_names), first.key_position));
    }
    // The cast is sound because the index was just checked against server_message_names, which has
    // to follow the order of ServerMessageKind.
    auto message = read_reply(static_cast<ServerMessageKind>(kind), first.value);
    if (!message) return message;
    // Tested after the first member was read, so a fault inside the message is reported ahead of a
    // surplus member. The error names the second key and points at it.
    if (members.size() > 1) {
        return err(json::Error("unexpected member `" + members[1].key + "`, expected map with a single key",
                               members[1].key_position));
    }
    return message;
}

// A failed token pass is not an error in itself: the body is simply parsed again from the start,
// and the errors a caller sees come from that second path. Kinds other than KeyResult and Update
// are therefore scanned twice, an accepted cost since they do not come with each key.
json::Read<ServerMessage> decode_server_message(std::string_view body) {
    if (auto message = decode_from_tokens(body)) return std::move(*message);
    auto content = json::parse(body);
    if (!content) return err(std::move(content).error());
    return read_server_message(*content);
}

// In Window mode nothing is shown inline, so the result is empty whatever the segments hold.
// Otherwise the texts are joined in order without the Corrected ones: Typed "ni", Corrected "x"
// and Rest "hao" give "nihao".
std::string inline_composition_text(const Frame& frame) {
    std::string out;
    if (frame.preedit_mode == config::PreeditMode::Window) return out;
    for (const PreeditSegment& s : frame.preedit) {
        if (s.kind != SegmentKind::Corrected) out += s.text;
    }
    return out;
}

// An open symbol panel is enough on its own, even with no preedit and no candidates. The sentence,
// the notice and the window preedit do not count.
bool frame_is_active(const Frame& frame) {
    return !frame.preedit.empty() || !frame.candidates.items.empty() || frame.symbol_panel;
}

}  // namespace veltrana::platform::pipe::protocol
