#pragma once
// What the engine sends back to the text service, and the frame record that
// several replies carry. The engine writes these messages; the text service
// reads them with decode_server_message below. The text service decodes exactly this JSON, so every
// member name, member order, enumeration spelling and null rule is part of the
// protocol: members are always written, in the order declared here, absent
// values as null.
//
// The candidate and preedit records here are the wire form of the engine's
// own. The engine converts its records into these; the enumerations keep the
// engine's numbering so that the conversion is a plain cast.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltrana-base/json/content.hpp"
#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/candidate_menu.hpp"
#include "veltrana-platform/config/key_spec.hpp"
#include "veltrana-platform/config/values.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/messages.hpp"

namespace veltrana::platform::pipe::protocol {

// The highlight of a frame in which no candidate is highlighted.
inline constexpr std::uint64_t no_highlight = 18446744073709551615ULL;
// The character of a shortcut that is not set.
inline constexpr char32_t no_character = 0x110000;

enum class SegmentKind : std::uint8_t { Typed, Rest, Corrected, AuxCode };

struct PreeditSegment {
    std::string text;
    SegmentKind kind = SegmentKind::Typed;
    friend bool operator==(const PreeditSegment&, const PreeditSegment&) = default;
};

enum class Language : std::uint8_t { Chinese, English, Japanese, Spanish, Vietnamese, German };

enum class PartOfSpeech : std::uint8_t {
    Noun,
    Verb,
    Adjective,
    Adverb,
    Pronoun,
    Preposition,
    Conjunction,
    Numeral,
    Measure,
    Particle,
    Interjection,
    Phrase,
};

struct Sense {
    std::optional<PartOfSpeech> part_of_speech;
    std::string text;
    std::optional<std::string> reading;
    std::optional<std::string> pronunciation;
    bool fresh = false;
    friend bool operator==(const Sense&, const Sense&) = default;
};

struct Translation {
    Language language = Language::English;
    std::vector<Sense> senses;
    friend bool operator==(const Translation&, const Translation&) = default;
};

using CandidateKind = platform::CandidateKind;

struct Candidate {
    std::string text;
    CandidateKind kind = CandidateKind::Chinese;
    // The pinned position a Custom candidate carries with its kind; unused
    // for every other kind.
    std::uint64_t custom_position = 0;
    std::vector<std::string> syllables;
    std::optional<std::string> reading;
    std::optional<Translation> translation;
    std::optional<std::string> aux_code;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct CandidateList {
    std::vector<Candidate> items;
    friend bool operator==(const CandidateList&, const CandidateList&) = default;
};

// A half-open range of byte offsets into a candidate's text.
struct Range {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// The composition text the candidate window shows when it differs from the
// inline one.
struct WindowPreedit {
    std::vector<PreeditSegment> segments;
    std::uint64_t cursor = 0;
    friend bool operator==(const WindowPreedit&, const WindowPreedit&) = default;
};

// The render record of one composition state. A default frame is the empty
// one: nothing composed, nothing listed, every number 0.
struct Frame {
    std::vector<PreeditSegment> preedit;
    config::PreeditMode preedit_mode = config::PreeditMode::Both;
    std::uint64_t cursor = 0;  // in characters of the joined preedit
    std::optional<WindowPreedit> window_preedit;
    CandidateList candidates;
    std::vector<std::vector<Range>> differs;  // one list per candidate
    std::uint64_t highlight = 0;              // no_highlight when none is
    std::uint64_t page = 0;
    std::uint64_t page_count = 0;
    config::LayoutMode layout = config::LayoutMode::Vertical;
    std::uint64_t columns = 0;      // cells per row of a grid; 0 for a page
    std::vector<float> column_ems;  // grid column widths; not finite is null
    config::Appearance theme = config::Appearance::System;
    bool aux_code_show = false;
    bool translation_pos = false;
    bool english_reading_ipa = false;
    std::optional<std::string> sentence;
    std::optional<std::string> notice;
    bool symbol_panel = false;
    bool panel_text_box = false;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// A key with its modifiers; written "control+shift+T", a bare key "+T",
// and null while the character is no_character.
struct Shortcut {
    char32_t character = no_character;
    config::ShortcutModifiers modifiers;

    bool is_set() const { return character != no_character; }
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The key behaviour the text service applies by itself.
struct InputSettings {
    Shortcut toggle_punctuation;
    config::SwitchKeys switch_mode;
    bool english_mode = false;
    config::ThirdInputMethod double_shift_input = config::ThirdInputMethod::Off;
    bool shift_letter_compose = false;
    bool restore_mode = false;
    Shortcut toggle_traditional;
    bool english_candidates = false;
    Shortcut predict;  // unset while the cloud service is off
    bool show_english_pronunciation = false;
    Shortcut single_chars;
    Shortcut next_word;
    friend bool operator==(const InputSettings&, const InputSettings&) = default;
};

struct IndicatorState {
    bool full_width_punctuation = false;
    bool english_full_width_punctuation = false;
    bool status_bar = false;
    bool update_available = false;
    bool symbol_panel = false;
    friend bool operator==(const IndicatorState&, const IndicatorState&) = default;
};

enum class KeyOutcome : std::uint8_t { Consumed, Passthrough };

// What the text service does to the host's caret after applying a reply:
// move it back over `count` characters, or step over `character`.
struct CaretMove {
    enum class Kind : std::uint8_t { Back, Skip };
    Kind kind = Kind::Back;
    std::uint32_t count = 0;  // Back
    char32_t character = 0;   // Skip

    static CaretMove back(std::uint32_t count) { return {Kind::Back, count, 0}; }
    static CaretMove skip(char32_t character) { return {Kind::Skip, 0, character}; }
    friend bool operator==(const CaretMove&, const CaretMove&) = default;
};

struct SessionOpened {
    std::uint64_t session = 0;
    InputSettings input;
    friend bool operator==(const SessionOpened&, const SessionOpened&) = default;
};
struct KeyResult {
    std::uint64_t session = 0;
    KeyOutcome outcome = KeyOutcome::Consumed;
    std::optional<std::string> commit;
    Frame frame;
    std::optional<bool> english;  // this engine always leaves it absent
    std::optional<CaretMove> caret;
    friend bool operator==(const KeyResult&, const KeyResult&) = default;
};
struct Committed {
    std::uint64_t session = 0;
    std::optional<std::string> text;
    friend bool operator==(const Committed&, const Committed&) = default;
};
struct Update {
    std::uint64_t session = 0;
    Frame frame;
    std::optional<std::string> commit;
    friend bool operator==(const Update&, const Update&) = default;
};
struct ModeSync {
    std::uint64_t session = 0;
    std::optional<bool> english;
    std::optional<bool> vietnamese;
    InputSettings input;
    IndicatorState indicator;
    friend bool operator==(const ModeSync&, const ModeSync&) = default;
};
struct RequestSelection {
    std::uint64_t session = 0;
    std::uint64_t request = 0;
    friend bool operator==(const RequestSelection&, const RequestSelection&) = default;
};

// The alternatives stand in the order of ServerMessageKind.
struct ServerMessage {
    std::variant<SessionOpened, KeyResult, Committed, Update, ModeSync, RequestSelection> value;

    ServerMessageKind kind() const { return static_cast<ServerMessageKind>(value.index()); }
    std::uint64_t session() const;
    friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
};

inline constexpr std::string_view server_message_names[] = {"SessionOpened", "KeyResult", "Committed",
                                                            "Update",        "ModeSync",  "RequestSelection"};

// Names of the enumerations as the protocol spells them.
std::string_view server_message_name(ServerMessageKind kind);
std::string_view segment_kind_name(SegmentKind kind);
std::string_view candidate_kind_name(CandidateKind kind);
std::string_view language_name(Language language);
std::string_view part_of_speech_name(PartOfSpeech part);
std::string_view key_outcome_name(KeyOutcome outcome);
std::string_view preedit_mode_name(config::PreeditMode mode);
std::string_view layout_mode_name(config::LayoutMode mode);
std::string_view appearance_name(config::Appearance appearance);
std::string_view third_input_name(config::ThirdInputMethod method);
// "control+shift+T", "+T"; none for an unset shortcut.
std::optional<std::string> shortcut_text(const Shortcut& shortcut);

// Writers of the JSON text. Text that is not UTF-8 goes out with U+FFFD for
// its stray bytes, so that one bad string cannot make the reply unreadable.
void write_server_message(base::json::Writer& w, const ServerMessage& message);
void write_frame_record(base::json::Writer& w, const Frame& frame);
void write_input_settings(base::json::Writer& w, const InputSettings& settings);
void write_indicator_state(base::json::Writer& w, const IndicatorState& state);
void write_candidate(base::json::Writer& w, const Candidate& candidate);
void write_candidate_kind(base::json::Writer& w, const Candidate& candidate);
void write_translation(base::json::Writer& w, const Translation& translation);
void write_sense(base::json::Writer& w, const Sense& sense);
void write_range(base::json::Writer& w, const Range& range);
void write_preedit_segment(base::json::Writer& w, const PreeditSegment& segment);
void write_caret_move(base::json::Writer& w, const CaretMove& caret);
void write_shortcut(base::json::Writer& w, const Shortcut& shortcut);

// A client of protocol 8 or older knows neither AuxCode segments nor Kaomoji
// and Symbol candidates: they become Typed and Emoji in what it is sent.
void adapt_frame_to_protocol(Frame& frame, std::uint32_t protocol);

// The view that the composition log reads.
ReplyView view_of(const ServerMessage& message);

// ---- reading, on the text service's side -----------------------------------
//
// Strict: every record must be an object; members that name no field are
// skipped (a Range excepted, which refuses them), a field given twice or a
// missing required field fails the whole message, absent fields with a default
// take it, and null stands only where a field can be none. Unit variants read
// as "Name" or {"Name":null}; Custom, Back and Skip only as {"Name":value}.
// Nesting is capped by the JSON reader. Errors carry the reader's position.

// The key settings a session has before the engine has sent its own: Shift
// alone switches modes, English mode and English candidates on, every
// shortcut unset, the rest off. Also what a ModeSync without `input` carries.
InputSettings default_input_settings();

// One message from a frame body: exactly one JSON value, white space after it
// allowed; nothing of a message that fails is returned.
base::Result<ServerMessage, base::json::Error> decode_server_message(std::string_view body);
// The same from content already parsed.
base::Result<ServerMessage, base::json::Error> read_server_message(const base::json::Content& node);

// The text that goes into the host document for a frame: nothing while the
// composition is shown in the candidate window only, else every segment that
// is not a correction, joined.
std::string inline_composition_text(const Frame& frame);
// Something composed, something listed, or the symbol panel open.
bool frame_is_active(const Frame& frame);

}  // namespace veltrana::platform::pipe::protocol

namespace veltrana::platform::pipe {

template <>
struct MessageCodec<protocol::ServerMessage> {
    static base::Result<protocol::ServerMessage, base::json::Error> decode(std::string_view body) {
        return protocol::decode_server_message(body);
    }
    static void encode(const protocol::ServerMessage& message, std::string& out) {
        base::json::Writer w(out);
        protocol::write_server_message(w, message);
    }
};

}  // namespace veltrana::platform::pipe
