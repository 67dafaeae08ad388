/*
 * Builds up a deserialization error while it travels outward from the failing value, then turns it
 * into text. The error starts with a message; with_key and with_span add where it happened, and
 * key_path joins the collected keys. Both to_string and render end with that path when there is
 * one. render also adds a marked excerpt of the source, which must be the same text the span was
 * taken from.
 */
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/edit.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace veltrana::base::toml::de {
namespace {

void append_path(std::string& out, const Error& e) {
    if (e.keys().empty()) return;
    out += "\nin `";
    out += e.key_path();
    out += '`';
}

}  // namespace

// Callers add keys from the innermost value outward, so a new key goes in front: port first, then
// server, reads server.port.
Error& Error::with_key(std::string_view key) & {
    keys_.insert(keys_.begin(), std::string(key));
    return *this;
}

Error&& Error::with_key(std::string_view key) && { return std::move(with_key(key)); }

// The first span wins, so outer callers can offer wider spans without hiding the exact place.
Error& Error::with_span(Span span) & {
    if (!span_) span_ = span;
    return *this;
}

Error&& Error::with_span(Span span) && { return std::move(with_span(span)); }

std::string Error::key_path() const {
    std::string out;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (i) out += '.';
        // As the key would be written in the file, so the path can be pasted back.
        out += format_key(keys_[i]);
    }
    return out;
}

std::string Error::to_string() const {
    std::string out = message_;
    append_path(out, *this);
    return out;
}

std::string Error::render(std::string_view source) const {
    if (!span_ || span_->start > source.size()) return to_string();
    const std::size_t start = span_->start;
    const std::size_t line_start = start == 0 ? 0 : source.rfind('\n', start - 1) + 1;  // npos + 1 == 0
    const std::size_t line_number = 1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + start, '\n'));
    const std::size_t column = 1 + text::count_scalars(source.substr(line_start, start - line_start));
    std::size_t line_end = source.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = source.size();
    std::string_view content = source.substr(line_start, line_end - line_start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::size_t content_end = line_start + content.size();
    // A span running past its line is marked to the line's end; an empty one
    // (the end of the text, say) still gets one marker.
    const std::size_t mark_end = std::clamp(span_->end, start, std::max(start, content_end));
    const std::size_t marks = std::max<std::size_t>(1, text::count_scalars(source.substr(start, mark_end - start)));

    const std::string number = std::to_string(line_number);
    const std::string gutter(number.size() + 1, ' ');
    std::string out = fmt::format("TOML parse error at line {}, column {}\n", line_number, column);
    out += gutter + "|\n";
    out += number + " | ";
    out += content;
    out += '\n';
    // Column 1 needs one space, to match the one after the bar in the line above.
    out += gutter + '|' + std::string(column, ' ') + std::string(marks, '^') + '\n';
    out += message_;
    append_path(out, *this);
    return out;
}

Error from_parse_error(const ParseError& error) { return Error(error.message, error.span); }

}  // namespace veltrana::base::toml::de
