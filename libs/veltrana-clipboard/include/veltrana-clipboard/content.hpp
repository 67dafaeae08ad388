#pragma once
// One clipboard content as the history records it: its text, the program it
// came from, the raw formats kept with it and its kind; its fingerprint, by
// which the history recognises content it already holds; and the short size
// text shown for stored data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::clipboard {

enum class ClipKind : std::uint8_t { Text = 0, Rich = 1, Code = 2, Image = 3, Files = 4 };

// "text", "rich", "code", "image", "files".
std::string_view kind_text(ClipKind kind);
// The kind a stored text names; any other text reads as Text.
ClipKind kind_from_text(std::string_view text);

// Format names that the store and the application interpret.
namespace format_name {
inline constexpr std::string_view html = "html";
inline constexpr std::string_view rtf = "rtf";
inline constexpr std::string_view png = "png";
inline constexpr std::string_view thumbnail = "thumbnail";
inline constexpr std::string_view files = "files";
inline constexpr std::string_view file_size = "file_size";
inline constexpr std::string_view sync_original = "sync_original";
inline constexpr std::string_view sync_extension = "sync_extension";
}  // namespace format_name

// A named raw format; the data are bytes.
struct ClipFormat {
    std::string name;
    std::string data;

    friend bool operator==(const ClipFormat&, const ClipFormat&) = default;
};

struct ClipContent {
    std::string text;
    std::string source;
    std::vector<ClipFormat> formats;
    ClipKind kind = ClipKind::Text;

    // Code when the text looks like code (even with rich formats), else rich
    // when formats came with it, else text.
    static ClipContent from_text(std::string text, std::string source, std::vector<ClipFormat> formats);
    // Empty text; formats "png" then "thumbnail".
    static ClipContent from_image(std::string png, std::string thumbnail, std::string source);
    // from_image with a third format "files" holding the file-list data.
    static ClipContent from_image_file(std::string png, std::string thumbnail, std::string source,
                                       std::string files);
    // The paths joined by "\n"; format "files" and, when the size is known,
    // "file_size" with its decimal digits.
    static ClipContent from_files(const std::vector<std::string>& paths, std::string files, std::string source,
                                  std::optional<std::uint64_t> total_size);

    // 16 lower-case hexadecimal digits of a 64-bit FNV-1a hash, "-" and the
    // byte length of the text. The hash covers the text and then, for each
    // format that counts (format_counts), its name and its data, each of
    // these two preceded by its length as 8 little-endian bytes: no two
    // different cuts of the same bytes hash alike by construction. The empty
    // content gives "cbf29ce484222325-0". Kind and source are not part of it.
    std::string fingerprint() const;

    friend bool operator==(const ClipContent&, const ClipContent&) = default;
};

// Whether a format is part of a content's identity: the thumbnail and the
// file size are derived data, and a picture is the same picture whether or
// not a file list came with it.
bool format_counts(ClipKind kind, std::string_view name);

// "0 B" .. "1023 B", then KB, MB, GB, TB, PB with one decimal below 100 and
// none from 100: "1.0 KB", "100.0 KB" (99.95 rounds up), "1024 KB".
std::string format_size(std::uint64_t bytes);

}  // namespace veltrana::clipboard
