#pragma once
// The three vocabulary export formats, byte for byte: CSV for spreadsheets,
// Anki's text import, and a self-contained web page. Pure text builders; the
// dialog and the write are the page's.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::settings::vocabulary {

struct ExportRecord {
    std::string word;
    std::string chinese;
    std::string example;
    std::uint32_t seen = 0;
    std::uint32_t commits = 0;
    std::uint32_t uses = 0;
    std::chrono::year_month_day first_seen{};
    std::chrono::year_month_day last_seen{};
    bool known = false;
};

enum class ExportFormat : std::uint8_t { Csv = 0, Anki = 1, Html = 2 };

// 2025-03-07.
std::string iso_date(std::chrono::year_month_day date);
// & < > and the double quote as entities; nothing else changes.
std::string html_escape(std::string_view text);

// Header and field names in the UI language; a field a spreadsheet would
// run as a formula (= + - @, Tab or CR first) is prefixed with "'".
std::string csv_text(std::span<const ExportRecord> records);
// Tabs inside a field become a space and line breaks "<br>", so that a field
// can never split Anki's line into extra columns or notes.
std::string anki_text(std::span<const ExportRecord> records);
// `language` is the shown language's display name; `today` the export date.
std::string html_text(std::span<const ExportRecord> records, std::string_view language,
                      std::chrono::year_month_day today);

std::string export_text(ExportFormat format, std::span<const ExportRecord> records, std::string_view language,
                        std::chrono::year_month_day today);
// "csv", "txt", "html".
std::string_view extension(ExportFormat format);
// The proposed file name: "vocabulary.file_name" with the date and extension.
std::string file_name(ExportFormat format, std::chrono::year_month_day today);

}  // namespace veltrana::settings::vocabulary
