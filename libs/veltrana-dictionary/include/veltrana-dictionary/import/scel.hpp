#pragma once
// The general import of one dictionary file that carries its readings: a
// container of our own, a compressed container (".vtz"), a Sogou cell
// dictionary (".scel") or a text dictionary of word, pinyin and frequency.
// The Sogou layout is read from the bytes in one forward pass and never
// trusted: every length is checked against the file before it is used.

#include "veltrana-dictionary/error.hpp"
#include "veltrana-dictionary/import/word_list.hpp"

#include "veltrana-format/file/error.hpp"

#include "veltrana-base/result.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::dictionary::import::scel {

using import::Unpacker;

base::Result<DictionaryImport, DictionaryError> import(const std::filesystem::path& path,
                                                       const std::filesystem::path& output_dir,
                                                       const Unpacker& unpack = {});

// The name ends in ".scel" (ASCII case ignored), or the bytes begin with the
// signature 40 15 00 00.
bool is_scel(const std::filesystem::path& path, std::string_view bytes);

// Lines word TAB reading TAB 100 for every usable word, in file order; none
// when no word could be read.
std::optional<std::string> parse(std::string_view bytes);

// UTF-16LE: a trailing odd byte ignored, lone surrogates dropped, trailing
// NULs removed.
std::string decode_utf16le(std::string_view bytes);

}  // namespace veltrana::dictionary::import::scel
