#include "clipboard_app/system/reader.hpp"

#include <algorithm>

#include "clipboard_app/picture.hpp"
#include "clipboard_app/system/file_list.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

#define LOG_TARGET "veltrana_clipboard::clipboard"

namespace veltrana::clipboard_app::system {

namespace log = base::log;
using clipboard::ClipContent;
using clipboard::ClipFormat;

OwnWrites& own_writes() {
    static OwnWrites writes;
    return writes;
}

namespace {

// The picture of fetched PNG bytes, when they are one.
std::optional<picture::Picture> picture_of(Fetched png) {
    if (png.outcome != Fetched::Outcome::Data) return {};
    return picture::from_encoded(png.bytes);
}

}  // namespace

bool has_visible_text(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const base::text::Decoded step = base::text::decode_utf8(text, at);
        if (!base::text::is_white_space(step.scalar)) return true;
        at += step.length;
    }
    return false;
}

std::optional<ClipContent> read_capture(ClipboardContent& content, const clipboard::ClipboardSettings* settings,
                                        const OwnWrites& own) {
    if (own.active()) return std::nullopt;
    const std::vector<std::string> targets = content.targets();
    const auto offers = [&](std::string_view name) {
        return std::find(targets.begin(), targets.end(), name) != targets.end();
    };
    for (std::string_view marker : privacy_markers) {
        if (offers(marker)) return std::nullopt;
    }
    std::string source = content.source_program();
    if (settings && !settings->should_record(source)) return std::nullopt;

    // Copied files first: a file manager offers their paths as text too.
    if (offers(target::uri_list)) {
        Fetched list = content.fetch(target::uri_list, file_list_limit);
        if (list.outcome == Fetched::Outcome::TooLarge) {
            VLOG_INFO(LOG_TARGET, "clipboard content too large to record");
            return std::nullopt;
        }
        if (list.outcome == Fetched::Outcome::Data) {
            if (auto paths = parse_uri_list(list.bytes)) {
                // A picture copied with its files keeps them beside it; a
                // picture too large is left out and the files still count.
                if (offers(target::png)) {
                    if (auto made = picture_of(content.fetch(target::png, image_limit)))
                        return ClipContent::from_image_file(std::move(made->png), std::move(made->thumbnail),
                                                            std::move(source), std::move(list.bytes));
                }
                const auto size = file_list_size(*paths);
                return ClipContent::from_files(*paths, std::move(list.bytes), std::move(source), size);
            }
        }
    }

    Fetched text;
    for (std::string_view name : {target::utf8_string, target::text_plain_utf8}) {
        if (!offers(name)) continue;
        text = content.fetch(name, text_limit);
        if (text.outcome != Fetched::Outcome::Absent) break;
    }
    if (text.outcome == Fetched::Outcome::TooLarge) {
        VLOG_INFO(LOG_TARGET, "clipboard content too large to record");
        return std::nullopt;
    }
    if (text.outcome == Fetched::Outcome::Data && base::text::is_valid_utf8(text.bytes) &&
        has_visible_text(text.bytes)) {
        std::vector<ClipFormat> formats;
        if (offers(target::html)) {
            Fetched html = content.fetch(target::html, rich_text_limit);
            if (html.outcome == Fetched::Outcome::TooLarge) {
                VLOG_INFO(LOG_TARGET, "clipboard format too large to record", log::field("format", target::html));
            } else if (html.outcome == Fetched::Outcome::Data) {
                formats.push_back({std::string(clipboard::format_name::html), std::move(html.bytes)});
            }
        }
        return ClipContent::from_text(std::move(text.bytes), std::move(source), std::move(formats));
    }

    if (offers(target::png)) {
        Fetched png = content.fetch(target::png, image_limit);
        if (png.outcome == Fetched::Outcome::TooLarge) {
            VLOG_INFO(LOG_TARGET, "clipboard content too large to record");
            return std::nullopt;
        }
        if (auto made = picture_of(std::move(png)))
            return ClipContent::from_image(std::move(made->png), std::move(made->thumbnail), std::move(source));
    }
    return std::nullopt;
}

}  // namespace veltrana::clipboard_app::system
