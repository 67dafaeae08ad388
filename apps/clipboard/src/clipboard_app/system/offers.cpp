#include "clipboard_app/system/offers.hpp"

#include <algorithm>

#include "clipboard_app/system/file_list.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_clipboard::clipboard"

namespace veltrana::clipboard_app::system {

namespace {

const clipboard::ClipFormat* find_format(const ItemContent& item, std::string_view name) {
    const auto found = std::find_if(item.formats.begin(), item.formats.end(),
                                    [&](const clipboard::ClipFormat& f) { return f.name == name; });
    return found == item.formats.end() ? nullptr : &*found;
}

// The file list of an item, as the uri-list and as GNOME's copied-files
// form that file managers paste from ("copy", then one URI a line).
void add_file_list(std::vector<Offer>& offers, const std::string& uri_list) {
    offers.push_back({target::uri_list, uri_list});
    std::string gnome = "copy";
    std::string_view rest = uri_list;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        gnome += '\n';
        gnome += line;
    }
    offers.push_back({target::gnome_copied_files, std::move(gnome)});
}

}  // namespace

std::vector<Offer> offers_for(const ItemContent& item) {
    std::vector<Offer> offers;
    if (item.kind == clipboard::ClipKind::Image) {
        const clipboard::ClipFormat* png = find_format(item, clipboard::format_name::png);
        if (!png || !tessaline::image::decode_png(png->data, {.max_file_bytes = image_limit,
                                                              .max_side = 8192,
                                                              .max_pixels = 40'000'000})) {
            VLOG_WARN(LOG_TARGET, "clipboard image missing or unreadable");
            return {};
        }
        offers.push_back({target::png, png->data});
        // The files a picture was copied with join it only while they are
        // all still there.
        if (const clipboard::ClipFormat* files = find_format(item, clipboard::format_name::files)) {
            if (auto paths = parse_uri_list(files->data); paths && all_exist(*paths)) add_file_list(offers, files->data);
        }
        return offers;
    }
    if (item.kind == clipboard::ClipKind::Files) {
        if (const clipboard::ClipFormat* files = find_format(item, clipboard::format_name::files)) {
            add_file_list(offers, files->data);
        }
        return offers;
    }
    offers.push_back({target::utf8_string, item.text});
    offers.push_back({target::text_plain_utf8, item.text});
    for (const auto& format : item.formats) {
        if (format.name == clipboard::format_name::html) offers.push_back({target::html, format.data});
    }
    return offers;
}

}  // namespace veltrana::clipboard_app::system
