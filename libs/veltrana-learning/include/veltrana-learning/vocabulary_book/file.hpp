#pragma once
// "user-vocab.tsv": a header line, then one line per entry in key order of
// ten TAB-separated fields: language code, word, seen rounds, commits, uses,
// first seen, last seen (YYYY-MM-DD), known (0 or 1), Chinese text, example.
// Also the key hashes the merge compares and the lock both writers take.

#include "veltrana-learning/record_file.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"

#include "veltrana-platform/io_error.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace veltrana::learning::vocabulary_book::file {

std::string_view header_line();

// The whole file text: header and every entry.
std::string format_book(const Entries& entries);
// Bad lines are skipped with a warning carrying their line number; of two
// lines with one key the later wins.
Entries parse_book(std::string_view text);

// SipHash-1-3 with both keys 0 of the code, 0xFF, the word, 0xFF.
std::uint64_t key_hash(const VocabKey& key);
std::set<std::uint64_t> key_hashes(const Entries& entries);

// SipHash-1-3 of the bytes under the two keys.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// The file's identity; none when nothing readable lies there.
using record_file::fingerprint_of;

// "user-vocab.lock" beside the book. Both the engine process and the
// settings application take it around every write of the book and of the
// timeline. Taking it twice within one process blocks, as it would across
// processes.
std::filesystem::path lock_path(const std::filesystem::path& book_path);
using record_file::FileLock;

}  // namespace veltrana::learning::vocabulary_book::file
