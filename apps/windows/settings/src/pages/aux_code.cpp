/*
 * Builds the page for auxiliary codes and carries out its actions: recording the trigger key, and
 * importing and removing code tables. Controls send messages; aux_code_update takes the ones for
 * these actions and changes the settings or the table folder, and the page is built from the
 * result. Import, removal and the list of imported tables all go through codes_folder, so they see
 * the same files. Outcomes reach the user through the shared notice, drawn at the bottom of the
 * page.
 */
#include "pages/aux_code.hpp"

#include <algorithm>
#include <system_error>

#include "veltrana-platform/library_entry.hpp"
#include "pages/rows.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/import/code_tables.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-settings-ui/parts/rows.hpp"

namespace veltrana::panel {
namespace fs = std::filesystem;
namespace pc = platform::config;
using platform::library::LibraryKind;

namespace {

constexpr std::string_view page = "aux_code";

// Gives nothing when the path is unknown or is not a directory. The overload with an error code
// does not throw, so a failed lookup ends up the same way and the page shows a hint in place of
// the list.
std::optional<fs::path> builtin_codes() {
    auto p = platform::resources::data_path("data/generated/codes");
    std::error_code ec;
    if (!p || !fs::is_directory(*p, ec)) return std::nullopt;
    return p;
}

std::string utf8_of(char32_t c) { return base::text::encode_utf8(c); }

Node table_list(Ctx& c, const std::vector<platform::code_tables::TableFile>& tables, bool built_in,
                const Settings& s) {
    std::vector<Node> rows;
    const auto& disabled = s.config.aux_code.disabled;
    for (const auto& t : tables) {
        CheckRowSpec spec = rows::file_row(LibraryKind::AuxCodeTable, t.id, t.path, built_in);
        // The settings store the disabled tables, so the tick is the inverse: an id missing from
        // that list is ticked, which means a newly added table starts out enabled.
        spec.ticked = std::find(disabled.begin(), disabled.end(), t.id) == disabled.end();
        spec.list = Msg::CodeTableEnabled;
        // Bundled tables get no remove action. For imported ones the id travels as the message
        // text and comes back to remove_code_table as its name.
        if (!built_in) spec.remove = SettingsMessage::text(Msg::RemoveCodeTable, t.id);
        rows.push_back(check_row(c, spec));
    }
    return rows::finish_stack(c, 6, std::move(rows));
}

// The recorder box: focused as it appears, so the next key lands in it;
// the first text it receives is the message.
Node recorder_box(Ctx& c, std::uint64_t generation) {
    const auto& m = c.look.m;
    const float s = c.look.s;
    // The generation is part of the key, so raising it makes the box a new widget, which takes the
    // focus again. After a refused key, "record-1" becomes "record-2".
    const ui::WidgetKey k = ui::key::derive(c.f.seed, "legacy", "record-" + std::to_string(generation));
    // Must use the same key that the box is registered under at the end; the focused border
    // depends on this state.
    const tessaline::widgets::WidgetState st = tessaline::widgets::WidgetState::of(c.f.interaction(), k);
    auto hint = settings_ui::parts::text(c.f, c.look, "请按一个键", m.font_size - 1, 400, m.muted_text_color);
    if (!hint) return hint;
    tessaline::layout::Style bs;
    bs.size = {tessaline::layout::Dimension::length(160 * s), tessaline::layout::Dimension::length(m.control_height * s)};
    bs.padding = {8 * s, 8 * s, 0, 0};
    bs.align_items = tessaline::layout::Align::Center;
    bs.flex_shrink = 0;
    tessaline::BoxContent box = settings_ui::parts::solid(
        m.field_fill, m.corner_radius * s, tessaline::Border{st.focused ? 1.5f * s : s, st.focused ? m.accent_color : m.border_color});
    auto node = c.f.scene.add_node(bs, tessaline::Content::box(std::move(box)), {*hint});
    if (!node) return node;
    ui::Interactive r;
    r.autofocus = true;
    r = std::move(r).on_text([](const ui::TextInput& t) -> std::optional<ui::Message> {
        // Text that is not committed yet, or is empty, sends no message, so the box goes on
        // waiting.
        if (t.kind != ui::TextInputKind::Commit || t.text.empty()) return std::nullopt;
        return ui::Message::of(SettingsMessage::text(Msg::AuxCodeKey, t.text));
    });
    c.f.add_interactive(k, *node, std::move(r));
    return node;
}

Node recorder(Ctx& c, const Settings& s) {
    // key_recording is both the flag and the counter: without a value the page shows a button
    // labelled with the current key, with one it shows the box for that generation and a cancel
    // button.
    if (!s.key_recording) {
        return button(c, "record-start", utf8_of(pc::general::aux_code_key(s.config.general)),
                      SettingsMessage::button(Msg::StartKeyRecording));
    }
    auto box = recorder_box(c, *s.key_recording);
    if (!box) return box;
    auto cancel = button(c, "record-cancel", "取消", SettingsMessage::button(Msg::StopKeyRecording));
    if (!cancel) return cancel;
    return row_stack(c, 12, {*box, *cancel});
}

// A system message need not be valid UTF-8, hence the lossy conversion before it is put into the
// notice.
std::string error_text(const std::error_code& ec) { return base::text::from_utf8_lossy(ec.message()); }

}  // namespace

fs::path codes_folder(const Settings& s) { return user_dirs(s).custom_codes_dir(); }

// Looks at the first character of the text and ignores the rest, so ";;" is treated like ";".
// Recording ends when the key is accepted and written; a refused key keeps it going.
void record_aux_code_key(Settings& s, std::string_view text) {
    if (text.empty()) return;
    const auto decoded = base::text::decode_utf8(text, 0);
    const char32_t ch = decoded.scalar;
    const auto [left, right] = pc::general::page_key_pair(s.config.general);
    // Leaves the visible ASCII symbols, 33 to 126, minus letters, digits, the single quote and the
    // two current page keys. For example ";" is 59 and passes unless it is a page key, while a
    // space (32) and a full-width "；" are refused.
    const bool refused = ch <= 32 || ch > 126 || ch == left || ch == right || ch == U'\'' ||
                         (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z');
    if (refused) {
        s.notice.set_error("「" + utf8_of(ch) + "」不能当触发键：要单个可见的符号，字母、数字、单引号与当前翻页键（" +
                           utf8_of(left) + utf8_of(right) + "）不行。");
        // Counts up from the current generation, or starts at 1 if none was running, so that a
        // fresh box appears and the user can try another key at once.
        s.key_recording = s.key_recording ? *s.key_recording + 1 : 1;
        return;
    }
    // If the write does not succeed, recording stays on and the stored key is not reported as
    // changed.
    if (s.write_str("general", "aux_code_key", utf8_of(ch))) {
        s.notice.clear();
        s.key_recording.reset();
    }
}

// Looks the table up again by id, since the page may be older than the folder; if it is gone,
// nothing happens and no message is set. The file is moved into a "removed" subfolder instead of
// being deleted.
void remove_code_table(Settings& s, const std::string& name) {
    const fs::path folder = codes_folder(s);
    const auto tables = platform::code_tables::scan(folder);
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.id == name; });
    if (found == tables.end()) return;
    std::error_code ec;
    // An existing folder is not an error here, so the second and later removals pass through as
    // well.
    fs::create_directories(folder / "removed", ec);
    // Shown on the page: a removal that failed silently looks like a button that does nothing.
    if (ec) {
        s.notice.set_error("建 removed 目录失败: " + error_text(ec));
        return;
    }
    // The file keeps its name, so it replaces a file of the same name that was removed earlier.
    fs::rename(found->path, folder / "removed" / found->path.filename(), ec);
    if (ec) s.notice.set_error("移除码表 " + name + " 失败: " + error_text(ec));
}

void import_code_table_file(Settings& s, const fs::path& file) {
    auto done = dictionary::aux_code_table::import::import_dict_yaml(file, codes_folder(s));
    if (done) {
        s.notice.set_note("已导入码表「" + done->name + "」：读入 " + std::to_string(done->read) + " · 有码 " +
                          std::to_string(done->with_code) + " · 无码 " + std::to_string(done->no_code) + " · 跳过 " +
                          std::to_string(done->skipped));
        return;
    }
    // This failure gets its own text, which tells the user what the file has to contain; the
    // others show the importer's own message.
    if (done.error().kind() == dictionary::DictionaryError::Kind::NoCodeEntries) {
        s.notice.set_error("这个文件里没有识别到码表：要「词 + 码」两列，码只收 a–z。");
        return;
    }
    s.notice.set_error("导入码表失败：" + done.error().fmt());
}

void import_code_table(Settings& s) {
    const auto files = s.system->open_files({"导入码表", {{"码表文件", "yaml *.yml *.vt"}, {"所有文件", "*"}}});
    // An empty list means no file was chosen and leaves the notice as it was. If several come
    // back, the first one is imported.
    if (files.empty()) return;
    import_code_table_file(s, files.front());
}

// Returns true for a message that belongs to this page, even if its payload is not the expected
// text and nothing was done. False means the message was not handled here, as with the start and
// stop of recording.
bool aux_code_update(Settings& s, const SettingsMessage& m) {
    switch (m.kind) {
        case Msg::AuxCodeKey:
            if (const auto* t = std::get_if<std::string>(&m.payload)) record_aux_code_key(s, *t);
            return true;
        case Msg::RemoveCodeTable:
            if (const auto* t = std::get_if<std::string>(&m.payload)) remove_code_table(s, *t);
            // Runs whether or not the removal worked, and likewise after an import.
            s.reload_config();
            return true;
        case Msg::ImportCodeTable:
            import_code_table(s);
            s.reload_config();
            return true;
        default: return false;
    }
}

Node aux_code_page(Ctx& c, const Settings& s) {
    const auto& g = s.config.general;
    std::vector<Node> parts;
    parts.push_back(hint_text(c, "拼音打完之后敲触发键进辅码态，再敲码表里的字母把候选缩到这些码上；码表没覆盖的词在辅码态不出现。改完自动生效。"));
    parts.push_back(rows::switch_setting(c, page, "aux_code_enabled", "启用辅码",
                                         "开着时拼音打完之后敲触发键进辅码态；关着时触发键完全保持原生行为（英文直输段 / 双拼韵母键）。没有任何可用码表时也不会进辅码态。",
                                         s.config.aux_code.enabled, Msg::AuxCodeEnabled));
    {
        // Checked here, unlike the other parts, because the row needs the node itself and *r must
        // hold one.
        auto r = recorder(c, s);
        if (!r) return r;
        parts.push_back(setting_row(c, "触发键",
                                    "点一下再按一个键；字母、数字、单引号与当前翻页键不能当触发键，微软、搜狗双拼里分号先当 ing 的韵母。",
                                    *r));
    }
    parts.push_back(rows::switch_setting(c, page, "aux_code_show", "候选上显示码",
                                         "码用方括号紧跟在候选词后面，显示成「鹤[rbm] crane」。开着时不用进辅码：纯拼音打字候选也带词的码（首条），方便边打边记。",
                                         g.aux_code_show, Msg::AuxCodeShow));
    parts.push_back(rows::switch_setting(c, page, "aux_code_keep_empty", "码删空后保持辅码",
                                         "删空码后 ; 仍在、候选全部回来，再按一次退格才退出辅码；关掉则删空即回拼音态。",
                                         g.aux_code_keep_empty, Msg::AuxCodeKeepEmpty));
    parts.push_back(text(c, "码表", c.look.m.font_size, 600));
    // There are three outcomes: no folder, a folder without tables, and a list. The folders are
    // scanned each time the page is built, so a file put there by hand shows up at the next build.
    if (auto dir = builtin_codes()) {
        const auto tables = platform::code_tables::scan(*dir);
        parts.push_back(tables.empty() ? hint_text(c, "随包码表目录是空的。") : table_list(c, tables, true, s));
    } else {
        parts.push_back(hint_text(c, "没找到随包码表目录（随包根的 data\\generated\\codes\\），随包笔画表装好后这里会列出来。"));
    }
    const auto imported = platform::code_tables::scan(codes_folder(s));
    parts.push_back(imported.empty()
                        ? hint_text(c, "还没有导入码表。点下面「导入码表」加一张，或把 .vt 放进 %APPDATA%\\Veltrana\\custom\\codes。")
                        : table_list(c, imported, false, s));
    parts.push_back(rows::import_row(c, "import-code-table", "导入码表…", Msg::ImportCodeTable,
                                     "接受 Rime 的 .dict.yaml（要有词、码两列）与现成的 .vt。码表由你自己取得，岚栖不随包分发第三方形码表。"));
    // The fonts draw no glyph for a tab: the example shows it as a run of blanks.
    parts.push_back(hint_text(c, "文件示例（词与码之间是制表符，另存为 my.dict.yaml 即可导入）：\n---\nname: 我的码表\nversion: 1\n...\n开发    kf\n开放    kf\n鹤    hn"));
    // Where refused keys, failed removals and import results from the functions above become
    // visible.
    parts.push_back(notice(c, s.notice));
    return rows::finish_page(c, "辅码", 12, std::move(parts));
}

}  // namespace veltrana::panel
