/*
 * Lists dictionary files found on disk as check rows, and moves or converts files when the user
 * removes or imports one. Built-in files are ticked by being named in `domains`, imported ones by
 * being absent from `disabled`, so the two lists have opposite meanings. Removal and import work
 * on the first user dictionary folder and leave their outcome in `dictionaries_status`, which the
 * page prints at its end. dictionaries_update connects the messages to these actions and reloads
 * the configuration afterwards, so that a change to the disabled list written during an import
 * reaches the state.
 */
#include "pages/dictionaries.hpp"

#include <algorithm>
#include <system_error>

#include "veltrana-platform/library_entry.hpp"
#include "veltrana-settings-ui/reference.hpp"
#include "pages/rows.hpp"
#include "panel/log_file.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-dictionary/import/word_list.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/resources.hpp"

namespace veltrana::panel {
namespace fs = std::filesystem;
namespace extra = platform::extra_dictionaries;
using platform::library::LibraryKind;

namespace {

// Empty both when no data path can be resolved and when the folder does not exist; the error_code
// overload makes a failing check count as missing instead of throwing.
std::optional<fs::path> builtin_dir() {
    auto p = platform::resources::data_path("data/generated/dicts");
    std::error_code ec;
    if (!p || !fs::exists(*p, ec)) return std::nullopt;
    return p;
}

// Makes one row per file. The `built_in` flag decides which configuration list the tick is read
// from, which message a click sends, and whether the row can be removed.
Node list(Ctx& c, const std::vector<extra::DictionaryFile>& files, bool built_in, const Settings& s) {
    std::vector<Node> rows;
    for (const extra::DictionaryFile& file : files) {
        CheckRowSpec spec = rows::file_row(LibraryKind::Dictionary, file.id, file.path, built_in);
        const auto& domains = s.config.dictionaries.domains;
        const auto& disabled = s.config.dictionaries.disabled;
        if (built_in) {
            // Opt-in: a built-in dictionary whose id is not in `domains` is off.
            spec.ticked = std::find(domains.begin(), domains.end(), file.id) != domains.end();
            spec.list = Msg::DictionaryDomain;
        } else {
            // Opt-out: an imported file is on unless its id is in `disabled`, so a file just
            // dropped into the folder starts ticked with no configuration entry.
            spec.ticked = std::find(disabled.begin(), disabled.end(), file.id) == disabled.end();
            spec.list = Msg::DictionaryEnabled;
            // The full path is sent, not the id, so that removal hits this very file even if two
            // files share an id, for example with different extensions.
            spec.remove = SettingsMessage::text(Msg::RemoveDictionary, file.path.string());
        }
        rows.push_back(check_row(c, spec));
    }
    // Rows that failed to build are still in the vector; they are not checked here but left to
    // finish_stack.
    return rows::finish_stack(c, 6, std::move(rows));
}

// The encoding of a system message is not guaranteed, so it is made valid UTF-8 before it joins
// the status text.
std::string error_text(const std::error_code& ec) { return base::text::from_utf8_lossy(ec.message()); }


}  // namespace

// Relies on the list of dictionary folders having at least one entry; the first is the one used
// for listing, import and removal.
fs::path custom_dicts_dir(const Settings& s) { return user_dirs(s).dictionary_dirs()[0]; }

// Scans the folder afresh instead of trusting the row that was clicked, then renames the file into
// "removed", so the data is kept rather than deleted.
void remove_dictionary(Settings& s, const std::string& path_or_name) {
    const fs::path folder = custom_dicts_dir(s);
    const auto files = extra::scan_dir(folder);
    // Only a file the listing holds is ever moved: the row's own path first,
    // a bare name takes the first file of that name.
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const extra::DictionaryFile& f) { return f.path.string() == path_or_name; });
    if (found == files.end())
        found = std::find_if(files.begin(), files.end(), [&](const extra::DictionaryFile& f) { return f.id == path_or_name; });
    // The file may have disappeared since the page was drawn. Nothing is moved, and the status
    // keeps its earlier text.
    if (found == files.end()) return;
    const fs::path removed = folder / "removed";
    std::error_code ec;
    // An already existing folder is not an error here, so repeated removals pass.
    fs::create_directories(removed, ec);
    if (ec) {
        s.dictionaries_status = "移除失败：" + error_text(ec);
        return;
    }
    const fs::path name = found->path.filename();
    if (name.empty()) return;
    // Only the file name is joined to the target, which keeps the result inside "removed". A file
    // of the same name from an earlier removal is replaced by the rename.
    fs::rename(found->path, removed / name, ec);
    if (ec) {
        s.dictionaries_status = "移除失败：" + error_text(ec);
        return;
    }
    s.dictionaries_status = "已移除「" + found->id + "」，输入法将自动更新。";
}

// Handles each file on its own: one failure is logged and reported, and the rest go on. The status
// is one summary line followed by a line per file in input order, plus one more if the
// configuration could not be written.
void import_dictionary_files(Settings& s, const std::vector<fs::path>& files) {
    const fs::path target = custom_dicts_dir(s);
    const auto refs = settings_ui::reference_dictionaries();
    // A working copy: comparing it with the original afterwards shows whether the configuration
    // needs writing, and a batch of files costs at most one write.
    std::vector<std::string> disabled = s.config.dictionaries.disabled;
    std::vector<std::string> lines;
    std::size_t ok = 0;
    for (const fs::path& file : files) {
        auto done = dictionary::import::import_dictionary_file(file, target, refs);
        if (!done) {
            const std::string line = base::text::from_utf8_lossy(file.string()) + " 导入失败：" + done.error().fmt();
            log_file::warn(line);
            lines.push_back(line);
            continue;
        }
        const std::string stem = done->dictionary.path.stem().string();
        // A dictionary imported under a name that had been switched off is switched on again,
        // since its entry is dropped from the disabled list.
        if (base::text::is_valid_utf8(stem)) std::erase(disabled, stem);
        ++ok;
        std::string line = "已导入「" + done->dictionary.name + "」，共 " + std::to_string(done->dictionary.entries) + " 条。";
        if (done->skipped && !done->skipped->empty())
            line += std::to_string(done->skipped->size()) + " 条跳过（字不在随包词库）。";
        lines.push_back(std::move(line));
    }
    // Each file either raises `ok` or takes the `continue`, so the difference is the number of
    // failures: 5 files with 3 imported gives 2.
    std::string summary =
        "导入完成：成功 " + std::to_string(ok) + " 个，失败 " + std::to_string(files.size() - ok) + " 个。";
    bool write_failed = false;
    // Skipped when no imported name was disabled, which leaves the configuration file untouched.
    if (disabled != s.config.dictionaries.disabled) {
        auto written = platform::config::set_list(s.config_path, "dictionaries", "disabled", disabled);
        if (!written) {
            // The files themselves are already imported at this point, so the counts stand; only
            // the promise of automatic loading is left out of the summary.
            write_failed = true;
            lines.push_back("自动启用失败：" + written.error().to_string() + "。此前关闭的词库需手动勾选启用。");
        }
    }
    if (!write_failed && ok > 0) summary += "输入法将自动加载。";
    s.dictionaries_status = summary;
    for (const std::string& l : lines) s.dictionaries_status += "\n" + l;
}

void import_dictionaries(Settings& s) {
    settings_ui::OpenDialog dialog{"导入词库", {{"词库文件", "tsv *.txt *.yaml *.yml *.vt"}, {"所有文件", "*"}}};
    const auto files = s.system->open_files(dialog);
    // A cancelled dialog yields no files, and returning here preserves the previous status instead
    // of reporting zero imports.
    if (files.empty()) return;
    import_dictionary_files(s, files);
}

// Returns true once a message is recognised, even if the action failed or the payload held no
// string; failures are told through the status. The reload follows the action, because import
// writes to the configuration file and not to `s.config`.
bool dictionaries_update(Settings& s, const SettingsMessage& m) {
    if (m.kind == Msg::RemoveDictionary) {
        if (const auto* name = std::get_if<std::string>(&m.payload)) remove_dictionary(s, *name);
        s.reload_config();
        return true;
    }
    if (m.kind == Msg::ImportDictionaries) {
        import_dictionaries(s);
        s.reload_config();
        return true;
    }
    return false;
}

Node dictionaries_page(Ctx& c, const Settings& s) {
    std::vector<Node> parts;
    parts.push_back(hint_text(c, "随包的基础词库始终启用，不在这里。这里管随包领域词库的开关与导入词库的开关 / 移除。改完自动生效。"));
    parts.push_back(text(c, "随包领域词库", c.look.m.font_size, 600));
    if (auto dir = builtin_dir()) {
        auto files = extra::scan_dir(*dir);
        // Feature tables share the folder but are not domain dictionaries. They are dropped before
        // the emptiness test, so a folder holding nothing else is shown as empty.
        std::erase_if(files, [](const extra::DictionaryFile& f) { return settings_ui::is_feature_table(f.path); });
        parts.push_back(files.empty() ? hint_text(c, "随包领域词库目录是空的。") : list(c, files, true, s));
    } else {
        parts.push_back(hint_text(c, "没找到随包领域词库目录（安装布局待定）。"));
    }
    parts.push_back(text(c, "导入的词库", c.look.m.font_size, 600));
    // Read from disk at each build of the page, so files copied in by hand appear without an
    // import.
    const auto imported = extra::scan_dir(custom_dicts_dir(s));
    parts.push_back(imported.empty()
                        ? hint_text(c, "还没有导入词库。点下面「导入词库」加一本，或把文件放进 %APPDATA%\\Veltrana\\custom\\dicts。")
                        : list(c, imported, false, s));
    parts.push_back(rows::import_row(c, "import-dictionaries", "导入词库…", Msg::ImportDictionaries,
                                     "接受岚栖 TSV、Rime .dict.yaml、只有词的表（读音按随包词库补）与现成的 .vt；导入即转换进上面的目录，同名覆盖。"));
    // Holds the report of the last removal or import, which may run over several lines.
    parts.push_back(hint_text(c, s.dictionaries_status));
    return rows::finish_page(c, "词库", 12, std::move(parts));
}

}  // namespace veltrana::panel
