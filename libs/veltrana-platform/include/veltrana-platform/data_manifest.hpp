#pragma once
// The manifest of the installation's data: every file the data build made,
// with its size and checksum, so that the engine can tell a damaged,
// truncated or emptied data file from the one that was built before it
// reads a byte of it as data.
//
// The manifest is "data/generated/manifest.tsv" of the resource folder, one
// file a line: the path relative to the resource folder with "/"
// separators, its size in bytes and its XXH64 checksum as 16 lowercase hex
// digits, separated by TABs. Lines starting with "#" are comments.
//
// Files the manifest does not list (the user's dictionaries and downloaded
// models, files outside the resource folder) are not checked here; their
// loaders' own checks of the format are all they get. An installation built
// before the manifest existed has none: its files pass unchecked, and that
// is logged once.

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::platform::data_manifest {

// Relative to the resource folder.
inline constexpr std::string_view manifest_path = "data/generated/manifest.tsv";
// A manifest longer than this is no manifest of ours.
inline constexpr std::size_t max_manifest_bytes = 1 << 20;

struct Entry {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The text of a manifest, entries in the order given; the second form
// heads them with other comment lines than the manifest's own.
std::string format(std::span<const Entry> entries);
std::string format(std::span<const Entry> entries, std::string_view heading);
// The entries of a manifest text; the first bad line's number and what is
// wrong with it otherwise ("manifest line 3: size is not a number").
base::Result<std::vector<Entry>, std::string> parse(std::string_view text);

// The entries for `files` (each inside `root`), read as the engine reads
// them: for the data build.
base::Result<std::vector<Entry>, std::string> compute(const std::filesystem::path& root,
                                                      std::span<const std::filesystem::path> files);

// Whether a data file is the one the data build made: an error text
// ("checksum differs from the data build's", "size 0 differs from the data
// build's 14310720") when the manifest of the resource folder lists it and it
// differs or cannot be read; success when it matches or is not listed.
// verify_file reads the file in chunks and keeps none of it; verify_bytes
// checks bytes the caller has read already.
base::Result<void, std::string> verify_file(const std::filesystem::path& path);
// Whether the manifest of the resource folder lists the file, so that
// verify_file's success means it is byte for byte the data build's.
bool lists(const std::filesystem::path& path);
// The manifest's entry for the file, when it lists it.
std::optional<Entry> listed_entry(const std::filesystem::path& path);
base::Result<void, std::string> verify_bytes(const std::filesystem::path& path, std::string_view bytes);

// Every file the manifest lists, checked as verify_file checks it: one line
// for each that is missing or differs ("data/generated/lm.vt: checksum
// differs from the data build's"). Empty when all match, and without a
// manifest. For a check of the whole installation; the engine itself checks
// each file when it loads it.
std::vector<std::string> verify_all();

}  // namespace veltrana::platform::data_manifest
