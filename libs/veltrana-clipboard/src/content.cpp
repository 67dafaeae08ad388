/*
 * Classifies and packs copied text, images and file lists, and gives a content the fingerprint
 * that stands for it in comparisons. The from_ functions choose the kind and append the formats in
 * a fixed order. The fingerprint then hashes the text and the formats in that order, so reordering
 * them changes the result. Helper formats that format_counts rejects stay out of the hash.
 */
#include "veltrana-clipboard/content.hpp"

#include <array>
#include <cstdio>

#include "veltrana-code/detect.hpp"

namespace veltrana::clipboard {

namespace {

// Indexed by the numeric value of ClipKind and cast back from the index, so the words must stay in
// the order of its enumerators.
constexpr std::array<std::string_view, 5> kind_texts{"text", "rich", "code", "image", "files"};

class Fnv1a {
public:
    void feed(std::string_view bytes) {
        for (unsigned char b : bytes) {
            hash_ ^= b;
            hash_ *= 0x100000001b3ULL;
        }
    }
    // Eight bytes, lowest first, whatever the host's byte order. A length before a field keeps
    // neighbours apart: "ab" then "c" hashes other input than "a" then "bc".
    void feed_length(std::size_t n) {
        char le[8];
        for (int i = 0; i < 8; ++i) le[i] = static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xff);
        feed(std::string_view(le, 8));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::string_view kind_text(ClipKind kind) { return kind_texts[static_cast<std::size_t>(kind)]; }

ClipKind kind_from_text(std::string_view text) {
    for (std::size_t i = 0; i < kind_texts.size(); ++i) {
        if (kind_texts[i] == text) return static_cast<ClipKind>(i);
    }
    // An unknown word reads as plain text instead of failing.
    return ClipKind::Text;
}

// The look of code wins over formats: formatted text that looks like code is Code, and its formats
// are still kept. The kind is settled before the text is moved from.
ClipContent ClipContent::from_text(std::string text, std::string source, std::vector<ClipFormat> formats) {
    ClipKind kind = code::looks_like_code(text) ? ClipKind::Code
                    : formats.empty()           ? ClipKind::Text
                                                : ClipKind::Rich;
    return ClipContent{std::move(text), std::move(source), std::move(formats), kind};
}

ClipContent ClipContent::from_image(std::string png, std::string thumbnail, std::string source) {
    std::vector<ClipFormat> formats;
    formats.push_back({std::string(format_name::png), std::move(png)});
    formats.push_back({std::string(format_name::thumbnail), std::move(thumbnail)});
    return ClipContent{{}, std::move(source), std::move(formats), ClipKind::Image};
}

ClipContent ClipContent::from_image_file(std::string png, std::string thumbnail, std::string source,
                                         std::string files) {
    ClipContent out = from_image(std::move(png), std::move(thumbnail), std::move(source));
    out.formats.push_back({std::string(format_name::files), std::move(files)});
    return out;
}

ClipContent ClipContent::from_files(const std::vector<std::string>& paths, std::string files, std::string source,
                                    std::optional<std::uint64_t> total_size) {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i) text += '\n';
        text += paths[i];
    }
    std::vector<ClipFormat> formats;
    formats.push_back({std::string(format_name::files), std::move(files)});
    // An unknown size leaves the format out, while a known size of zero is stored as "0".
    if (total_size) formats.push_back({std::string(format_name::file_size), std::to_string(*total_size)});
    return ClipContent{std::move(text), std::move(source), std::move(formats), ClipKind::Files};
}

// An image copied as a file therefore has the same fingerprint as the same image without its file
// list.
bool format_counts(ClipKind kind, std::string_view name) {
    if (name == format_name::thumbnail || name == format_name::file_size) return false;
    return !(kind == ClipKind::Image && name == format_name::files);
}

// Sixteen hex digits, a dash and the text's length in bytes: the text "abc" ends in "-3", an image
// without text in "-0".
std::string ClipContent::fingerprint() const {
    Fnv1a hash;
    // The text needs no length of its own: the fingerprint ends in it.
    hash.feed(text);
    for (const ClipFormat& f : formats) {
        if (!format_counts(kind, f.name)) continue;
        hash.feed_length(f.name.size());
        hash.feed(f.name);
        hash.feed_length(f.data.size());
        hash.feed(f.data);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx-", static_cast<unsigned long long>(hash.value()));
    return buf + std::to_string(text.size());
}

// 1023 gives "1023 B", 1536 gives "1.5 KB" and 153600 gives "150 KB"; one decimal is shown below
// 100. Past the last unit the number simply grows.
std::string format_size(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, value < 100.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return buf;
}

}  // namespace veltrana::clipboard
