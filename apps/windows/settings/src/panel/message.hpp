#pragma once
// One user action or job answer of the legacy settings window. The kind's
// number is its place in the list below (0 to 90); the payload is the
// control's new value. Pages build messages, Settings::update applies them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "veltrana-update/state.hpp"

namespace veltrana::panel {

enum class Msg : std::uint8_t {
    // 0: navigation
    Section,
    // 1-24: general page
    LearningLanguage, TranslationPos, PageSize, Scheme, ShuangpinRawPreedit, Code, TraditionalVariant, Emoji,
    Kaomoji, Symbols, EnglishCandidates, EnglishInChinese, ChineseFirst, ShiftLetter, NumpadDigit,
    FullWidthPunctuation, EnglishFullWidthPunctuation, PunctCommits, EnglishCandidatesApps, SwitchMode,
    CtrlSpace, EnglishMode, DefaultEnglish, RememberModePerApp,
    // 25-37: candidate window page
    Appearance, Theme, Layout, HorizontalGrid, Preedit, Renderer, FontTyped, FontPicked, CandidateFontSize,
    AnnotationFontSize, Animations, ResetFontSizes, StatusBar,
    // 38-49: cloud page
    LocalModel, PredictEnabled, PredictAutomatic, DebounceMs, MinIntervalMs, ApiKey, PredictModel, BaseUrl,
    Slots, Sentence, CloudTest, CloudAnswer,
    // 50-61: shortcut page
    PageKeys, HighlightKeys, TogglePunctuation, ExtraPageKeys, Expression, Question, QuestionMark, Translation,
    TranslationSecond, TranslateSelection, PredictShortcut, ToggleTraditional,
    // 62-66: fuzzy and dictionaries pages
    Fuzzy, DictionaryDomain, DictionaryEnabled, RemoveDictionary, ImportDictionaries,
    // 67-75: aux-code page
    AuxCodeEnabled, AuxCodeShow, AuxCodeKeepEmpty, StartKeyRecording, StopKeyRecording, AuxCodeKey,
    CodeTableEnabled, RemoveCodeTable, ImportCodeTable,
    // 76-90: advanced and about pages
    LogLevel, InputLog, Learning, OpenConfig, OpenDataFolder, OpenLogFolder, ExportLogs, ClearInputLog,
    OpenWebsite, UpdateCheck, UpdateChannel, CheckNow, CheckAnswer, OpenDownload, OpenCodeHost,
};
inline constexpr std::uint8_t message_count = 91;
static_assert(static_cast<std::uint8_t>(Msg::OpenCodeHost) + 1 == message_count);

// A switch that stands for one named entry: a list item, a fuzzy rule, a key pair.
struct NamedSwitch {
    std::string name;
    bool on = false;
    friend bool operator==(const NamedSwitch&, const NamedSwitch&) = default;
};
// Message 20: which mode-switch flag (0 shift, 1 control, 2 ctrl+alt+space).
struct FlagSwitch {
    std::uint8_t flag = 0;
    bool on = false;
    friend bool operator==(const FlagSwitch&, const FlagSwitch&) = default;
};
// Message 49: the connection test's answer.
struct CloudResult {
    bool failed = false;
    std::string text;
    friend bool operator==(const CloudResult&, const CloudResult&) = default;
};
// Message 88: nothing to do (a development build), a new state, or the
// check's error text.
struct UpdateAnswer {
    std::variant<std::monostate, update::UpdateState, std::string> value;
    friend bool operator==(const UpdateAnswer&, const UpdateAnswer&) = default;
};

using Choice = std::optional<std::size_t>;
using Number = std::optional<double>;

struct SettingsMessage {
    using Payload = std::variant<std::monostate, bool, Choice, Number, std::string, std::optional<std::string>,
                                 NamedSwitch, FlagSwitch, CloudResult, UpdateAnswer>;
    Msg kind = Msg::Section;
    Payload payload;

    std::uint8_t index() const { return static_cast<std::uint8_t>(kind); }
    friend bool operator==(const SettingsMessage&, const SettingsMessage&) = default;

    static SettingsMessage button(Msg k) { return {k, std::monostate{}}; }
    static SettingsMessage toggle(Msg k, bool on) { return {k, on}; }
    static SettingsMessage choice(Msg k, Choice index) { return {k, index}; }
    static SettingsMessage number(Msg k, Number value) { return {k, value}; }
    static SettingsMessage text(Msg k, std::string value) { return {k, std::move(value)}; }
    static SettingsMessage named(Msg k, std::string name, bool on) { return {k, NamedSwitch{std::move(name), on}}; }
    static SettingsMessage section(std::optional<std::string> key) { return {Msg::Section, std::move(key)}; }
};

}  // namespace veltrana::panel
