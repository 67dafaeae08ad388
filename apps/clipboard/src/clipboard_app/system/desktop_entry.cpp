#include "clipboard_app/system/desktop_entry.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "clipboard_app/system/key_file.hpp"
#include "veltrana-base/file/read.hpp"

namespace veltrana::clipboard_app::system::desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_entry_bytes = 64 * 1024;
constexpr int max_depth = 3;

// A string value with the key file's escapes \s \n \t \r \\ undone; an
// unknown escape keeps its backslash (Exec's own quoting needs it).
std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        switch (v[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\', out += v[i];
        }
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

fs::path real_path(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    return ec ? fs::path() : c;
}

// The executable file a program word names, resolved through links.
fs::path resolve(const std::string& program, const std::vector<fs::path>& search) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos) return program.front() == '/' ? real_path(program) : fs::path();
    for (const fs::path& dir : search) {
        const fs::path candidate = dir / program;
        if (base::file::is_regular(candidate)) return real_path(candidate);
    }
    return {};
}

// The absolute folders of a colon-separated list; relative ones would
// depend on where the program was started.
std::vector<std::string> absolute_paths(std::string_view list) {
    std::vector<std::string> dirs = key_file::split(list, ':', 64);
    std::erase_if(dirs, [](const std::string& d) { return d.front() != '/'; });
    return dirs;
}

void scan_folder(const fs::path& root, const fs::path& dir, int depth, std::set<std::string>& seen,
                 std::vector<Entry>& out, std::size_t& files, std::size_t max_files) {
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    // Sorted, so that what the bound leaves out does not depend on the
    // order the file system lists.
    std::vector<fs::directory_entry> listed;
    for (; it != fs::directory_iterator() && listed.size() < max_files; it.increment(ec)) {
        if (ec) break;
        listed.push_back(*it);
    }
    std::sort(listed.begin(), listed.end());
    for (const fs::directory_entry& e : listed) {
        if (files >= max_files) return;
        std::error_code type_error;
        if (e.is_directory(type_error)) {
            if (depth < max_depth) scan_folder(root, e.path(), depth + 1, seen, out, files, max_files);
            continue;
        }
        if (e.path().extension() != ".desktop") continue;
        ++files;
        // The id: the path below applications/ with "/" as "-".
        std::string id = e.path().lexically_relative(root).replace_extension().string();
        std::replace(id.begin(), id.end(), '/', '-');
        if (!seen.insert(id).second) continue;
        auto text = base::file::read_regular(e.path(), max_entry_bytes);
        if (!text) continue;
        if (auto entry = parse(*text, id)) out.push_back(std::move(*entry));
    }
}

}  // namespace

std::optional<Entry> parse(std::string_view text, std::string id) {
    Entry entry;
    entry.id = std::move(id);
    bool seen = false, application = false, hidden = false;
    key_file::read(text, [&](std::string_view group, std::string_view key, std::string_view raw) {
        // Only the first group is the entry; actions come after it.
        if (group != "Desktop Entry") return !seen;
        seen = true;
        const std::string value = unescape(raw);
        if (key == "Type") application = value == "Application";
        else if (key == "Hidden") hidden = value == "true";
        else if (key == "Exec") entry.program = exec_program(value);
        else if (key == "TryExec") entry.try_exec = value;
        else if (key == "StartupWMClass") entry.wm_class = value;
        else if (key == "Icon") entry.icon = value;
        return true;
    });
    if (!application || hidden || entry.icon.empty()) return std::nullopt;
    return entry;
}

std::string exec_program(std::string_view exec) {
    // Words as the Exec rules split them: double quotes group, and inside
    // them a backslash escapes the next character.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < exec.size() && words.size() < 64) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
        if (i == exec.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < exec.size(); ++i) {
            const char c = exec[i];
            if (quoted) {
                if (c == '\\' && i + 1 < exec.size()) word += exec[++i];
                else if (c == '"') quoted = false;
                else word += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ' ' || c == '\t') {
                break;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
        // Enough once a word that is neither "env" nor NAME=value is seen.
        const std::string& w = words.back();
        if (!(words.size() == 1 && (w == "env" || w == "/usr/bin/env")) &&
            !(words.size() > 1 && w.find('=') != std::string::npos && w.front() != '='))
            return w;
    }
    return {};
}

std::vector<fs::path> data_dirs() {
    std::vector<fs::path> dirs;
    const char* home = std::getenv("HOME");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home == '/') dirs.emplace_back(data_home);
    else if (home && *home == '/') dirs.push_back(fs::path(home) / ".local" / "share");
    const char* data = std::getenv("XDG_DATA_DIRS");
    for (const std::string& dir : absolute_paths(data && *data ? data : "/usr/local/share:/usr/share"))
        dirs.emplace_back(dir);
    return dirs;
}

std::vector<Entry> scan(const std::vector<fs::path>& dirs, std::size_t max_files) {
    std::vector<Entry> entries;
    std::set<std::string> seen;
    std::size_t files = 0;
    for (const fs::path& dir : dirs) scan_folder(dir / "applications", dir / "applications", 0, seen, entries, files, max_files);
    return entries;
}

std::vector<fs::path> search_path() {
    const char* path = std::getenv("PATH");
    std::vector<fs::path> dirs;
    for (const std::string& dir : absolute_paths(path && *path ? path : "/usr/local/bin:/usr/bin:/bin"))
        dirs.emplace_back(dir);
    return dirs;
}

Index::Index(std::vector<Entry> entries, std::vector<fs::path> search) : entries_(std::move(entries)) {
    resolved_.reserve(entries_.size());
    for (const Entry& e : entries_) {
        fs::path r = resolve(e.program, search);
        if (r.empty()) r = resolve(e.try_exec, search);
        resolved_.push_back(std::move(r));
    }
}

const Entry* Index::find(const fs::path& program) const {
    const fs::path real = real_path(program);
    if (!real.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (resolved_[i] == real) return &entries_[i];
    }
    const std::string name = lower(program.filename().string());
    if (name.empty()) return nullptr;
    for (const Entry& e : entries_)
        if (!e.wm_class.empty() && lower(e.wm_class) == name) return &e;
    for (const Entry& e : entries_) {
        const std::string id = lower(e.id);
        const std::size_t dot = id.rfind('.');
        if (id == name || (dot != std::string::npos && id.substr(dot + 1) == name)) return &e;
    }
    // A program started by its name from a folder not on our PATH.
    for (const Entry& e : entries_)
        if (!e.program.empty() && lower(fs::path(e.program).filename().string()) == name) return &e;
    return nullptr;
}

}  // namespace veltrana::clipboard_app::system::desktop
