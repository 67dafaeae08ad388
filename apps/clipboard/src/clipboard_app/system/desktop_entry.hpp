#pragma once
// The installed programs' desktop entries, as far as the history needs
// them: which entry launches a given executable, and its icon name. A
// copied item only knows the path of the program's image (from
// /proc/<pid>/exe); the entry is found by its Exec or TryExec program
// resolved the same way, by StartupWMClass, or by its desktop id.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::clipboard_app::system::desktop {

struct Entry {
    std::string id;       // "org.gnome.gedit" for …/applications/org.gnome.gedit.desktop
    std::string program;  // Exec's program as written ("gedit", "/usr/bin/gedit")
    std::string try_exec;
    std::string wm_class;
    std::string icon;  // a theme icon name, or an absolute file path
};

// The [Desktop Entry] group of an application entry; none for another
// type, a hidden (deleted) entry or one without an icon.
std::optional<Entry> parse(std::string_view text, std::string id);

// The program of an Exec value: its first word, quotes and escapes
// removed, after a leading "env" and its NAME=value words.
std::string exec_program(std::string_view exec);

// The applications folders to scan, most important first: the user's,
// then the system's ($XDG_DATA_HOME, $XDG_DATA_DIRS, with their defaults).
std::vector<std::filesystem::path> data_dirs();

// Every entry of the folders; an id found twice keeps the first folder's.
// Bounded: at most `max_files` files in all, nested folders three deep.
inline constexpr std::size_t max_entry_files = 4000;
std::vector<Entry> scan(const std::vector<std::filesystem::path>& data_dirs, std::size_t max_files = max_entry_files);

// The entries with their programs resolved, and the lookup of a program.
class Index {
public:
    Index(std::vector<Entry> entries, std::vector<std::filesystem::path> search_path);

    // The entry of the executable at `program`: the one whose Exec or
    // TryExec resolves to the same file, else whose StartupWMClass or
    // desktop id (or its last dotted part) is the program's file name,
    // letters compared without case.
    const Entry* find(const std::filesystem::path& program) const;

    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
    std::vector<std::filesystem::path> resolved_;  // per entry, empty when unresolved
};

// $PATH as folders; the usual system folders when it is unset.
std::vector<std::filesystem::path> search_path();

}  // namespace veltrana::clipboard_app::system::desktop
