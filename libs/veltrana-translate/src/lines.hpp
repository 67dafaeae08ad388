#pragma once
// The line walk shared by the text glossary and the personal glossary.

#include "veltrana-translate/glossary.hpp"

#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"

#include <string_view>
#include <vector>

namespace veltrana::translate::glossary {

// f(number, word, senses) for each data line, with the senses possibly
// empty; every line counts towards the number. f returns false to stop.
template <class F>
void for_each_entry(std::string_view text, F&& f) {
    using base::text::trim;
    base::text::for_each_line(text, [&](std::size_t number, std::string_view raw) -> bool {
        std::string_view line = trim(raw);
        if (line.empty() || line.starts_with('#')) return true;
        std::size_t tab = line.find('\t');
        std::string_view word = trim(line.substr(0, tab));
        std::vector<Sense> senses;
        while (tab != std::string_view::npos && senses.size() < max_senses) {
            std::size_t next = line.find('\t', tab + 1);
            std::string_view field =
                trim(line.substr(tab + 1, next == std::string_view::npos ? std::string_view::npos : next - tab - 1));
            if (!field.empty()) senses.push_back(parse_sense_field(field));
            tab = next;
        }
        return f(number, word, std::move(senses));
    });
}

}  // namespace veltrana::translate::glossary
