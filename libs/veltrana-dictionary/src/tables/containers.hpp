#pragma once
// Files of the table kinds: a table file that may be a container or a text
// table, and the writing of a kind's container.

#include "veltrana-dictionary/error.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/result.hpp"

#include <filesystem>
#include <string_view>
#include <utility>

namespace veltrana::dictionary::tables {

// Maps a table file for parsing; the parsers copy what they keep, so the
// mapping goes when the caller is done. Failures are DictionaryError::Io.
base::Result<base::mmap::MappedFile, DictionaryError> map_text_file(const std::filesystem::path& path);

// A text table file or a container, told apart by the container magic: the
// container is opened by `open`, the text handed to `parse`.
template <class Open, class Parse>
auto load_table_file(const std::filesystem::path& path, Open&& open, Parse&& parse) -> decltype(open(path)) {
    if (format::file::is_container_file(path)) return open(path);
    auto file = map_text_file(path);
    if (!file) return base::err(std::move(file).error());
    return parse(file->text());
}

// Writes a container of `kind`: META from `metadata`, then whatever `fill`
// adds to the writer. Container failures are DictionaryError::Format.
template <class Fill>
base::Result<void, DictionaryError> write_container(const std::filesystem::path& path, format::file::DataKind kind,
                                                    const format::file::Metadata& metadata, Fill&& fill) {
    auto writer = format::file::ContainerWriter::create(kind, metadata);
    if (!writer) return base::err(DictionaryError::format(std::move(writer).error()));
    fill(*writer);
    auto written = std::move(*writer).write_atomically(path);
    if (!written) return base::err(DictionaryError::format(std::move(written).error()));
    return {};
}

}  // namespace veltrana::dictionary::tables
