#pragma once
// A user dictionary written out as TSV text: "# field: value" header lines
// from its metadata, then "word⇥reading⇥frequency" per entry in stored
// order, each syllable of the reading followed by its tone digit when one
// is stored.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/app.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-dictionary/dictionary.hpp"

namespace veltrana::settings::library {

// The TSV text and the number of entry lines in it.
std::string write_tsv(const dictionary::Dictionary& dictionary, std::uint64_t& entries);

// Writes the user dictionary `id` to `target` (replacing it whole, never
// leaving a partial file); the number of entries, or the error text.
base::Result<std::uint64_t, std::string> export_file(std::string_view id, const std::filesystem::path& target);

// Asks for a target file and writes the dictionary there; the outcome is
// the notice "dicts". Cancelling the dialog does nothing.
void export_tsv(App& app, std::string_view id);

}  // namespace veltrana::settings::library
