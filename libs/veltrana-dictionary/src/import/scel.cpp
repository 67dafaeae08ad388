/*
 * Decodes .scel dictionaries and imports them, along with containers, compressed containers and
 * plain text, into one .vt file. parse() reads the syllable table first, since the word groups
 * further on refer to syllables by index, and emits tab-separated rows of word, reading and
 * weight. import() tells the source kinds apart, brings each to a Dictionary and passes it to
 * write_dictionary() with the same target path. The order of its checks matters, because the
 * binary kinds have to be recognized before the bytes are treated as text.
 */
#include "veltrana-dictionary/import/scel.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/import/source.hpp"

#include "veltrana-format/file.hpp"
#include "veltrana-format/file/whole_file.hpp"

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include <cstdint>
#include <unordered_map>

namespace veltrana::dictionary::import::scel {

namespace {

constexpr std::string_view nothing_readable = ".scel 里没有可解析的词条";
constexpr std::size_t syllable_table_start = 0x1544;
// A reading longer than this many index bytes is no word group: the parse
// stops there.
constexpr std::uint16_t max_index_bytes = 129;

// Reads the low byte first: bytes 34 12 give 0x1234. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended. There is no bounds check, so callers must make sure that at +
// 2 does not pass the end.
std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A tab or line break inside a word would split the row that parse() writes, so words with control
// characters are left out there.
bool has_control(std::string_view text) {
    for (auto c : base::text::scalars(text)) {
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

format::file::Metadata named(std::string name, const std::filesystem::path& path) {
    format::file::Metadata meta;
    meta.name = std::move(name);
    meta.source = path.string();
    return meta;
}

}  // namespace

// Never fails: an odd last byte is ignored, unpaired surrogates are dropped and zero characters at
// the end are trimmed. Input made up of nothing else gives an empty string, which parse() checks
// for.
std::string decode_utf16le(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = u16_at(bytes, 2 * i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units) {
                const char32_t low = u16_at(bytes, 2 * (i + 1));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                    // step of i consumes the second half.
                    base::text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                }
            }
            // A high half without its partner is dropped alone; the unit after it is decoded in
            // the next round.
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) continue;
        base::text::append_utf8(out, u);
    }
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// The extension decides whatever the bytes are; the leading bytes are for files under another
// name. The literal needs its explicit length because it contains zero bytes.
bool is_scel(const std::filesystem::path& path, std::string_view bytes) {
    const std::string name = base::text::to_ascii_lower(path.string());
    if (name.ends_with(".scel")) return true;
    return bytes.size() > 3 && bytes.substr(0, 4) == std::string_view("\x40\x15\x00\x00", 4);
}

// Returns rows of word, reading and a fixed weight of 100, or nullopt if there are none. Most
// damage in the word groups ends the parse but keeps the rows found so far.
std::optional<std::string> parse(std::string_view bytes) {
    if (bytes.size() <= 4) return std::nullopt;
    const unsigned char layout = static_cast<unsigned char>(bytes[4]);
    if (layout != 0x44 && layout != 0x45) return std::nullopt;
    const std::size_t start = layout == 0x44 ? 0x2628 : 0x26C4;
    // The syllable table must end where the word groups start, or at the end of a shorter file.
    const std::size_t bound = std::min(start, bytes.size());

    std::unordered_map<std::uint16_t, std::string> syllables;
    // Asks for at least 0x1548 bytes, which is the table start plus one four-byte record header.
    if (bytes.size() > 0x1547) {
        for (std::size_t h = syllable_table_start; h + 4 <= bound;) {
            const std::uint16_t index = u16_at(bytes, h);
            const std::size_t length = u16_at(bytes, h + 2);
            const std::size_t end = h + 4 + length;
            // A record is an index, a byte length and that many bytes of text, so length 4 puts
            // the next header at h + 8. A length that is odd or runs past the bound moves on by
            // four bytes and tries again there.
            if (length % 2 == 0 && end <= bound) {
                std::string text = decode_utf16le(bytes.substr(h + 4, length));
                // A repeated index takes the later text. Empty texts are not stored, so a reading
                // that uses such an index counts as unknown.
                if (!text.empty()) syllables[index] = std::move(text);
                h = end;
            } else {
                h += 4;
            }
        }
    }
    if (syllables.empty()) return std::nullopt;

    std::string out;
    out.reserve(bytes.size() / 4);
    std::size_t at = start;
    // Wrapped in a lambda so that a return leaves all the nested loops at once and still reaches
    // the check of out below.
    [&] {
        while (at + 4 <= bytes.size()) {
            const std::uint16_t count = u16_at(bytes, at);
            const std::uint16_t index_bytes = u16_at(bytes, at + 2);
            if (index_bytes > max_index_bytes) return;
            at += 4;
            // Just the four header bytes have been consumed here, so the next header is read
            // directly after them.
            if (count == 0 || index_bytes < 2) continue;
            std::string reading;
            for (std::size_t i = 0; i < index_bytes / 2u; ++i) {
                const std::size_t pos = at + 2 * i;
                if (pos + 2 > bytes.size()) return;
                auto hit = syllables.find(u16_at(bytes, pos));
                // Without its syllable the reading would be incomplete, so parsing ends here and
                // earlier rows stay.
                if (hit == syllables.end()) return;
                if (!reading.empty()) reading += ' ';
                reading += hit->second;
            }
            at += index_bytes;
            for (std::uint16_t w = 0; w < count; ++w) {
                if (at + 2 > bytes.size()) {
                    // A word whose length is cut off: nothing of the file is trusted.
                    out.clear();
                    return;
                }
                const std::size_t length = u16_at(bytes, at);
                at += 2;
                if (length % 2 != 0 || at + length > bytes.size()) return;
                const std::string word = decode_utf16le(bytes.substr(at, length));
                if (!word.empty() && !has_control(word)) {
                    out += word;
                    out += '\t';
                    out += reading;
                    out += "\t100\n";
                }
                // The twelve bytes after each word are skipped unread. This can move at past the
                // end, which the size checks at the top of both loops catch before the next read.
                at += length + 12;
            }
        }
    }();
    if (out.empty()) return std::nullopt;
    return out;
}

// The output folder is created before the source is examined, so it can remain after a failed
// import.
base::Result<DictionaryImport, DictionaryError> import(const std::filesystem::path& path,
                                                       const std::filesystem::path& output_dir,
                                                       const Unpacker& unpack) {
    auto name = source_name(path);
    if (!name) return base::err(std::move(name).error());
    if (auto made = create_output_dir(output_dir); !made) return base::err(made.error());
    const std::filesystem::path target = output_dir / (*name + ".vt");

    // Opens the container and writes it anew with its own metadata, or with blank metadata if it
    // has none. Shared by plain containers and freshly unpacked ones.
    auto copy_container = [&](const std::filesystem::path& from) -> base::Result<DictionaryImport, DictionaryError> {
        auto dict = Dictionary::open_mapped(from);
        if (!dict) return base::err(std::move(dict).error());
        format::file::Metadata meta = dict->metadata().value_or(format::file::Metadata{});
        return write_dictionary(*dict, meta, target);
    };

    if (format::file::is_compressed_file(path)) {
        if (!unpack) {
            return base::err(DictionaryError::io("compressed dictionaries (.vtz) can't be unpacked here"));
        }
        // Unpacked in a folder of its own, created exclusively with a name
        // nobody can guess, inside the user's own output folder: never a
        // predictable name in a folder that others can write to.
        std::string pattern = (output_dir / ".import-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer, and
        // temp_dir must be taken from pattern after the call.
        if (::mkdtemp(pattern.data()) == nullptr) {
            return base::err(DictionaryError::io(std::error_code(errno, std::system_category())));
        }
        const std::filesystem::path temp_dir = pattern;
        const std::filesystem::path temp = temp_dir / (*name + ".vt");
        // The lambda turns both failure and success into a value, so the cleanup below runs either
        // way. It also closes the opened dictionary before its folder is removed.
        auto result = [&]() -> base::Result<DictionaryImport, DictionaryError> {
            if (auto unpacked = unpack(path, temp); !unpacked) {
                return base::err(DictionaryError::format(std::move(unpacked).error()));
            }
            return copy_container(temp);
        }();
        std::error_code ignored;
        // The error_code overload doesn't throw for file system errors, so a failed cleanup can't
        // replace the import's result.
        std::filesystem::remove_all(temp_dir, ignored);
        return result;
    }
    if (format::file::is_container_file(path)) return copy_container(path);

    auto bytes = read_source(path);
    if (!bytes) return base::err(std::move(bytes).error());
    if (is_scel(path, *bytes)) {
        std::optional<std::string> text = parse(*bytes);
        if (!text) return base::err(DictionaryError::corrupt(nothing_readable));
        auto dict = Dictionary::parse_text(*text);
        if (!dict) return base::err(std::move(dict).error());
        return write_dictionary(*dict, named(*name, path), target);
    }
    if (!base::text::is_valid_utf8(*bytes)) return base::err(DictionaryError::corrupt("file is neither text nor .scel"));
    std::string_view text = *bytes;
    // With the byte order mark left in, a first line of "---" or "name:" would not be recognized
    // as a header.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // body is a view, either of bytes or of body_storage, so both must stay alive and unchanged
    // until the text is parsed.
    std::string body_storage;
    std::string_view body = text;
    std::string dict_name = *name;
    if (looks_like_dict_yaml(text)) {
        DictYamlText split = dict_yaml_to_tsv(text);
        if (split.name && !split.name->empty()) dict_name = *split.name;
        body_storage = std::move(split.text);
        body = body_storage;
    }
    // Runs before the parse so that shape codes are refused with their own error and not taken for
    // readings.
    if (second_column_holds_codes(body)) return base::err(DictionaryError::shape_codes());
    auto dict = Dictionary::parse_text(body);
    if (!dict) return base::err(std::move(dict).error());
    return write_dictionary(*dict, named(std::move(dict_name), path), target);
}

}  // namespace veltrana::dictionary::import::scel
