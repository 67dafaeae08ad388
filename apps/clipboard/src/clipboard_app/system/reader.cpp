#include "clipboard_app/system/reader.hpp"

#include <algorithm>

#include "clipboard_app/picture.hpp"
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
        if (png.outcome == Fetched::Outcome::Data) {
            if (auto made = picture::from_encoded(png.bytes))
                return ClipContent::from_image(std::move(made->png), std::move(made->thumbnail), std::move(source));
        }
    }
    return std::nullopt;
}

}  // namespace veltrana::clipboard_app::system
