/*
 * Turns vocabulary records into one finished string per export format. export_text picks the
 * builder, and file_name pairs the date with the suffix from extension, so both must be given the
 * same format. Each builder sends a record's word, Chinese text and example through the escaping
 * its format needs: append_csv_field, anki_field or html_escape. Records come out in the order
 * given, so sorting and filtering have to happen before the call.
 */
#include "vocabulary/export.hpp"

#include <fmt/format.h>

#include "view/texts.hpp"

namespace veltrana::settings::vocabulary {

namespace {

// Only the first byte counts: "-5" is caught, "5-3" is not. The empty check comes first because
// front() on an empty view is undefined.
bool starts_like_formula(std::string_view field) {
    if (field.empty()) return false;
    switch (field.front()) {
        case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
        default: return false;
    }
}

// The apostrophe is added before the quoting so that it lands inside the quotes: the field =A1,"x"
// comes out as "'=A1,""x""". `guarded` is declared outside the if because `field` is pointed at it
// and read until the end.
void append_csv_field(std::string& out, std::string_view field) {
    std::string guarded;
    if (starts_like_formula(field)) {
        guarded.reserve(field.size() + 1);
        guarded.push_back('\'');
        guarded.append(field);
        field = guarded;
    }
    // A comma, a quote or a line break forces quotes around the field; everything else goes out
    // bare.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        // A quote inside a quoted field is written twice, or it would end the field early.
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Escaped for HTML, and flattened so that it stays one Anki field on one line.
std::string anki_field(std::string_view text) {
    std::string out;
    // Escaping runs before the line breaks are replaced; the other way round, the break tags
    // inserted here would be escaped too and show up as text.
    for (char c : html_escape(text)) {
        if (c == '\t') {
            out.push_back(' ');
        } else if (c == '\n') {
            out.append("<br>");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// The zero padding makes four-digit years sort by date even when compared as plain text.
std::string iso_date(std::chrono::year_month_day date) {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

// A single pass over the input, so the ampersand of an entity just written is not escaped again.
// Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string csv_text(std::span<const ExportRecord> records) {
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding; without it
    // Chinese text may be read in a legacy code page.
    std::string out = "\xEF\xBB\xBF";
    // The header is one ready-made row that skips append_csv_field, so its column names have to
    // follow the order of `fields` below.
    out.append(view::text("export.csv_header"));
    out.append("\r\n");
    const std::string_view yes = view::text("export.yes");
    for (const ExportRecord& r : records) {
        // A word not marked as known leaves the last column empty; there is no text for "no".
        const std::string fields[9] = {
            r.word,           r.chinese,          r.example,
            std::to_string(r.seen), std::to_string(r.commits), std::to_string(r.uses),
            iso_date(r.first_seen), iso_date(r.last_seen), r.known ? std::string(yes) : std::string(),
        };
        for (std::size_t i = 0; i < 9; ++i) {
            if (i > 0) out.push_back(',');
            append_csv_field(out, fields[i]);
        }
        out.append("\r\n");
    }
    return out;
}

std::string anki_text(std::span<const ExportRecord> records) {
    // These directives must match the rows below: a tab between the two fields, and HTML switched
    // on so that the entities and tags are rendered.
    std::string out = "#separator:tab\n#html:true\n#columns:";
    out.append(view::text("export.anki_columns"));
    out.push_back('\n');
    for (const ExportRecord& r : records) {
        out.append(anki_field(r.word));
        out.push_back('\t');
        out.append(anki_field(r.chinese));
        // The example shares the second field with the Chinese text, so a record without one still
        // has exactly two fields.
        if (!r.example.empty()) {
            out.append("<br><br><i>");
            out.append(anki_field(r.example));
            out.append("</i>");
        }
        out.push_back('\n');
    }
    return out;
}

std::string html_text(std::span<const ExportRecord> records, std::string_view language,
                      std::chrono::year_month_day today) {
    std::string rows;
    for (const ExportRecord& r : records) {
        // The texts go in as arguments, so braces inside a word are printed and not read as
        // placeholders. The cells follow the order of the table head further down.
        rows += fmt::format(
            "<tr{}><td class=\"word\">{}</td><td>{}</td><td class=\"example\">{}</td><td class=\"count\">{}</td>"
            "<td class=\"date\">{}</td></tr>\n",
            r.known ? " class=\"known\"" : "", html_escape(r.word), html_escape(r.chinese), html_escape(r.example),
            r.seen, iso_date(r.last_seen));
    }
    // Appended as a plain literal because the braces of the style sheet would be taken for
    // placeholders by fmt::format. On narrow screens the styles hide the date cells together with
    // the last heading, so the date has to stay the last column.
    std::string out =
        "<!doctype html>\n"
        "<html lang=\"zh-CN\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>岚栖生词本</title>\n"
        "<style>\n"
        ":root { --text: #1f2a24; --muted: #6b7a72; --line: #dfe5e1; --page: #fbfcfb; --known: #9aa7a0; }\n"
        "@media (prefers-color-scheme: dark) {\n"
        "  :root { --text: #e3e9e5; --muted: #95a39b; --line: #2f3833; --page: #161a18; --known: #66726b; }\n"
        "}\n"
        "body { margin: 0; background: var(--page); color: var(--text);\n"
        "  font: 15px/1.6 -apple-system, \"PingFang SC\", \"Microsoft YaHei\", \"Noto Sans CJK SC\", sans-serif; }\n"
        "main { max-width: 960px; margin: 0 auto; padding: 32px 16px; }\n"
        "h1 { font-size: 22px; margin: 0 0 4px; }\n"
        "p { color: var(--muted); margin: 0 0 24px; }\n"
        "table { width: 100%; border-collapse: collapse; }\n"
        "th, td { text-align: left; padding: 8px 10px; border-bottom: 1px solid var(--line); vertical-align: top; }\n"
        "th { color: var(--muted); font-weight: 600; font-size: 13px; }\n"
        ".word { font-weight: 600; white-space: nowrap; }\n"
        ".example { color: var(--muted); }\n"
        ".count, .date { white-space: nowrap; font-variant-numeric: tabular-nums; }\n"
        "tr.known td { color: var(--known); }\n"
        "@media (max-width: 640px) { .date, th:last-child { display: none; } }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<main>\n"
        "<h1>岚栖生词本</h1>\n";
    out += fmt::format("<p>{} · {} 个词 · 导出于 {}</p>\n", language, records.size(), iso_date(today));
    out +=
        "<table>\n"
        "<thead><tr><th>译词</th><th>中文</th><th>例句</th><th>看到</th><th>最近</th></tr></thead>\n"
        "<tbody>\n";
    out += rows;
    out +=
        "</tbody>\n"
        "</table>\n"
        "</main>\n"
        "</body>\n"
        "</html>\n";
    return out;
}

std::string export_text(ExportFormat format, std::span<const ExportRecord> records, std::string_view language,
                        std::chrono::year_month_day today) {
    // Html leaves the switch and shares the final return with a value outside the enum; extension
    // does the same, so text and suffix agree even then.
    switch (format) {
        case ExportFormat::Csv: return csv_text(records);
        case ExportFormat::Anki: return anki_text(records);
        case ExportFormat::Html: break;
    }
    return html_text(records, language, today);
}

std::string_view extension(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv: return "csv";
        case ExportFormat::Anki: return "txt";
        case ExportFormat::Html: break;
    }
    return "html";
}

std::string file_name(ExportFormat format, std::chrono::year_month_day today) {
    return view::text_with("vocabulary.file_name", {{"date", iso_date(today)}, {"extension", extension(format)}});
}

}  // namespace veltrana::settings::vocabulary
