// code-scheme and aux-codes: turn the text form of a shape-code scheme's
// table (word TAB code TAB frequency) into a kind-8 container, and the text
// form of an aux-code table (word TAB code) into a kind-7 container, each
// written by the dictionary library's own writer and opened again with its
// reader, so that a file that the engine would refuse never gets installed.
#include "command.hpp"
#include "common.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-format/file.hpp"

namespace veltrana::tools::data {
namespace {

namespace fs = std::filesystem;
namespace code_table = dictionary::code_table;
namespace aux_code_table = dictionary::aux_code_table;

// The arguments after IN OUT: KEY=VALUE pairs for the container's META.
bool read_metadata(std::span<const std::string_view> pairs, format::file::Metadata& meta) {
    // Splits at the first equals sign, so name=a=b gives the value a=b. If a key is given twice,
    // the later value wins.
    for (std::string_view pair : pairs) {
        auto eq = pair.find('=');
        std::string_view key = pair.substr(0, eq);
        std::string value(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        // Without an equals sign the key above is the whole argument and the value is empty; the
        // pair is refused here before either is used.
        if (eq == std::string_view::npos) {
            fail("veltrana-data: %.*s is not KEY=VALUE", int(pair.size()), pair.data());
            return false;
        }
        if (key == "name") meta.name = value;
        else if (key == "license") meta.license = value;
        else if (key == "attribution") meta.attribution = value;
        else if (key == "source") meta.source = value;
        else if (key == "version") meta.version = value;
        else if (key == "description") meta.description = value;
        else {
            fail("veltrana-data: unknown metadata key %.*s", int(key.size()), key.data());
            return false;
        }
    }
    // Refuses name= with nothing after it just like a missing name.
    if (meta.name.empty()) {
        fail("veltrana-data: name=... is required");
        return false;
    }
    // Set by the tool itself; generator is not among the keys accepted above.
    meta.generator = "veltrana-data";
    return true;
}

// The text of IN and the metadata, or none (reported) when the arguments or
// the file are unusable.
std::optional<std::string> read_input(std::span<const std::string_view> args, std::string_view usage,
                                      format::file::Metadata& meta) {
    // Three is the least that can work: IN, OUT and at least the name pair.
    if (args.size() < 3) {
        usage_error(usage);
        return std::nullopt;
    }
    // The metadata is checked before the file is opened, so a mistyped key is reported without
    // reading a large table.
    if (!read_metadata(args.subspan(2), meta)) return std::nullopt;
    fs::path in{std::string(args[0])};
    auto text = read_whole_file(in);
    // Falls through on purpose: text is empty at this point, and returning it tells the caller
    // that the error has been printed.
    if (!text) fail("veltrana-data: cannot read %s", in.string().c_str());
    return text;
}

// Passes on the 1 that fail returns, so callers can print the error and leave in one statement.
int report(const char* what, const fs::path& path, const dictionary::DictionaryError& error) {
    return fail("veltrana-data: %s %s: %s", what, path.string().c_str(), error.to_string().c_str());
}

constexpr std::string_view code_scheme_usage = "code-scheme IN.txt OUT.vt name=NAME [license=|attribution=|source=|version=|description=...]";
constexpr std::string_view aux_codes_usage = "aux-codes IN.txt OUT.vt name=NAME [license=|attribution=|source=|version=|description=...]";

int run_code_scheme(std::span<const std::string_view> args) {
    format::file::Metadata meta;
    auto text = read_input(args, code_scheme_usage, meta);
    // Exit code 2 stands for unusable arguments or an unreadable input; failures from parsing
    // onwards give 1.
    if (!text) return 2;
    fs::path in{std::string(args[0])}, out{std::string(args[1])};
    auto parsed = code_table::CodeTable::parse_text(*text);
    if (!parsed) return report("cannot parse", in, parsed.error());
    // The entry count goes into the metadata before the container is written, which is why the
    // text is parsed first.
    meta.entries = parsed->size();
    // This writer takes the source text, not the parsed table; the parsed table serves for the
    // counts and the comparison below.
    if (auto written = code_table::write_container(out, *text, meta); !written) {
        return report("cannot write", out, written.error());
    }
    auto reopened = code_table::CodeTable::open_container(out);
    if (!reopened) return report("cannot reopen", out, reopened.error());
    // Opening without an error is not enough: the entry count and the full code length must both
    // survive the round trip.
    if (reopened->size() != parsed->size() || reopened->full_code_len() != parsed->full_code_len()) {
        return fail("veltrana-data: %s reads back %zu entries, wrote %zu", out.string().c_str(), reopened->size(),
                    parsed->size());
    }
    std::printf("%s: %zu entries, full code length %zu\n", out.string().c_str(), reopened->size(),
                reopened->full_code_len());
    return 0;
}

int run_aux_codes(std::span<const std::string_view> args) {
    format::file::Metadata meta;
    auto text = read_input(args, aux_codes_usage, meta);
    if (!text) return 2;
    fs::path in{std::string(args[0])}, out{std::string(args[1])};
    auto built = aux_code_table::AuxCodeTable::parse_text(*text);
    if (!built) return report("cannot parse", in, built.error());
    // Here the writer belongs to the parsed table, so the container is made from what was parsed
    // and not from the raw text.
    if (auto written = built->write_container(out, meta); !written) return report("cannot write", out, written.error());
    auto reopened = aux_code_table::AuxCodeTable::open_mapped(out);
    if (!reopened) return report("cannot reopen", out, reopened.error());
    // Entries and words are compared separately, so a file that keeps every entry but groups them
    // under other words is still refused when the number of words changes.
    if (reopened->len() != built->len() || reopened->word_count() != built->word_count()) {
        return fail("veltrana-data: %s reads back %zu entries, wrote %zu", out.string().c_str(), reopened->len(),
                    built->len());
    }
    std::printf("%s: %zu entries, %zu words\n", out.string().c_str(), reopened->len(), reopened->word_count());
    return 0;
}

// The offset skips the command name and its space, 11 + 1 characters, so the registered usage
// starts at IN.txt. It must change together with the name at the head of the usage text.
const CommandRegistration code_scheme_reg{{"code-scheme", code_scheme_usage.substr(12), &run_code_scheme}};
// Likewise 9 + 1 characters for aux-codes.
const CommandRegistration aux_codes_reg{{"aux-codes", aux_codes_usage.substr(10), &run_aux_codes}};

}  // namespace
}  // namespace veltrana::tools::data
