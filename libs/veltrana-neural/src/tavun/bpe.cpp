/*
 * Turns text into token ids with a byte-pair vocabulary read from a JSON tokenizer file. Loading
 * resolves every merge to ids up front, so encoding works on ids rather than strings. encode first
 * cuts the input at added tokens, encode_segment marks spaces and splits the text between them
 * into pieces, and encode_piece maps characters to ids and merges them by rank. Encoding changes
 * no member, only the output vector handed down from step to step.
 */
#include "veltrana-neural/tavun/bpe.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/json/read.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace veltrana::neural::tavun::bpe {

namespace json = base::json;
namespace text = base::text;

namespace {

// Takes the place of a space and opens each piece. It is three bytes long, which the scan in
// encode_segment relies on.
constexpr std::string_view marker = "\xE2\x96\x81";  // U+2581

struct FileModel {
    std::unordered_map<std::string, std::uint32_t> vocab;
    // The order matters: an entry's index becomes its rank, and lower ranks are merged first.
    std::vector<std::pair<std::string, std::string>> merges;
    std::optional<std::string> unk_token;
};

struct File {
    std::vector<AddedToken> added;
    FileModel model;
};

// Accepts a merge only as an array of exactly two strings; a single string holding both parts is
// refused as a type error.
json::Read<std::pair<std::string, std::string>> read_merge(const json::Content& node) {
    if (!node.is_array()) return base::err(json::type_error(node, "a sequence"));
    auto items = node.items();
    if (items.size() != 2) {
        return base::err(json::error_at(node, "invalid length " + std::to_string(items.size()) + ", expected 2 strings"));
    }
    auto left = json::read_string(items[0]);
    if (!left) return base::err(std::move(left).error());
    auto right = json::read_string(items[1]);
    if (!right) return base::err(std::move(right).error());
    return std::pair{std::move(*left), std::move(*right)};
}

json::Read<AddedToken> read_added(const json::Content& node) {
    // The positions in this list are the indexes used by the switch and by require, so all three
    // must change together.
    static constexpr std::array<std::string_view, 3> fields = {"id", "content", "lstrip"};
    static constexpr json::RecordShape shape{"FileAddedToken", fields, 2};
    AddedToken t;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0: return json::assign(t.id, json::read_u32(v));
            case 1: return json::assign(t.content, json::read_string(v));
            default: return json::assign(t.lstrip, json::read_bool(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Only id and content are required. Without lstrip the token keeps the initial value of that
    // field.
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return t;
}

json::Read<FileModel> read_model(const json::Content& node) {
    static constexpr std::array<std::string_view, 3> fields = {"vocab", "merges", "unk_token"};
    static constexpr json::RecordShape shape{"FileModel", fields, 2};
    FileModel m;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        switch (i) {
            case 0:
                // A token given twice keeps its later id.
                return json::read_map(v, [&](std::string_view key, const json::Content& id) -> json::Status {
                    auto n = json::read_u32(id);
                    if (!n) return base::err(std::move(n).error());
                    m.vocab.insert_or_assign(std::string(key), *n);
                    return {};
                });
            case 1: return json::assign(m.merges, json::read_vec(v, read_merge));
            default: return json::assign(m.unk_token, json::read_optional(v, json::read_string));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // unk_token may be missing; characters with no other encoding are then dropped by
    // encode_piece.
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return m;
}

json::Read<File> read_file(const json::Content& node) {
    static constexpr std::array<std::string_view, 2> fields = {"added_tokens", "model"};
    static constexpr json::RecordShape shape{"File", fields, 2};
    File f;
    auto seen = json::read_record(node, shape, [&](std::size_t i, const json::Content& v) -> json::Status {
        if (i == 0) return json::assign(f.added, json::read_vec(v, read_added));
        return json::assign(f.model, read_model(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (auto st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return f;
}

// Gives the vocabulary name of a raw byte, with upper-case digits: 0xE4 becomes "<0xE4>". That is
// six characters and a terminator, so the buffer of 8 is enough.
std::string byte_token(unsigned char b) {
    char name[8];
    std::snprintf(name, sizeof name, "<0x%02X>", b);
    return name;
}

}  // namespace

base::Result<Tokenizer, ModelError> Tokenizer::from_file(const std::filesystem::path& path) {
    // The size limit is handed to the read itself, so it applies before any JSON is parsed.
    auto bytes = base::file::read_regular(path, max_tokenizer_bytes);
    if (!bytes) return base::err(ModelError::io(path.string(), bytes.error().os_message));
    return from_json(*bytes, path.string());
}

base::Result<Tokenizer, ModelError> Tokenizer::from_json(std::string_view json_text, const std::string& path) {
    auto file = json::read(json_text, read_file);
    if (!file) return base::err(ModelError::json(path, file.error().to_string()));
    Tokenizer t;
    t.vocab_ = std::move(file->model.vocab);
    for (std::size_t i = 0; i < file->model.merges.size(); ++i) {
        const auto& [left, right] = file->model.merges[i];
        auto l = t.vocab_.find(left);
        auto r = t.vocab_.find(right);
        auto m = t.vocab_.find(left + right);
        // Both parts and their joined text must be known: a merge of "n" and "i" also needs "ni".
        // The whole load fails otherwise, because a merge is stored purely as ids.
        if (l == t.vocab_.end() || r == t.vocab_.end() || m == t.vocab_.end()) {
            return base::err(ModelError::corrupt("tokenizer.json merge outside vocab"));
        }
        // The position in the file is the rank. A pair listed twice keeps its later position.
        t.merges_.insert_or_assign(pair_key(l->second, r->second), Merge{static_cast<std::uint32_t>(i), m->second});
    }
    for (AddedToken& a : file->added) {
        // An empty token would match at every position without moving forward, and the loop in
        // encode would never end.
        if (a.content.empty()) continue;
        // Grouping by first character lets encode compare only tokens that can start at the
        // current position. The character is read before the token is moved away.
        const char32_t first = text::decode_utf8(a.content, 0).scalar;
        t.added_[first].push_back(std::move(a));
    }
    for (auto& [c, group] : t.added_) {
        // encode takes the first match in a group, so longer tokens must come first: with "<a>"
        // and "<a>b" the text "<a>b" has to give the second. Tokens of equal length keep their
        // file order.
        std::stable_sort(group.begin(), group.end(),
                         [](const AddedToken& a, const AddedToken& b) { return a.content.size() > b.content.size(); });
    }
    if (file->model.unk_token) {
        // A name that is not in the vocabulary is no error; it leaves the tokenizer without an
        // unknown id.
        auto u = t.vocab_.find(*file->model.unk_token);
        if (u != t.vocab_.end()) t.unknown_ = u->second;
    }
    return t;
}

std::vector<std::uint32_t> Tokenizer::encode(std::string_view input) const {
    std::vector<std::uint32_t> out;
    if (added_.empty()) {
        encode_segment(input, out);
        return out;
    }
    // s is the start of the text not yet encoded and p the scan position; everything between them
    // is known to hold no added token.
    std::size_t s = 0, p = 0;
    while (p < input.size()) {
        const auto d = text::decode_utf8(input, p);
        const AddedToken* match = nullptr;
        if (auto g = added_.find(d.scalar); g != added_.end()) {
            for (const AddedToken& a : g->second) {
                if (input.substr(p).starts_with(a.content)) {
                    match = &a;
                    break;
                }
            }
        }
        if (!match) {
            p += d.length;
            continue;
        }
        std::size_t end = p;
        // A token with lstrip swallows the white space before it: in "ab  <x>" the segment ends
        // after "ab" and the two spaces produce no ids.
        if (match->lstrip) {
            // Back over the run of white space just before the token.
            std::size_t q = s;
            end = s;
            // Walks forward from s, since UTF-8 is decoded in that direction, and remembers the
            // end of the last character that is not white space. If there is none, the segment is
            // empty and encode_segment adds nothing.
            while (q < p) {
                const auto e = text::decode_utf8(input, q);
                q += e.length;
                if (!text::is_white_space(e.scalar)) end = q;
            }
        }
        encode_segment(input.substr(s, end - s), out);
        out.push_back(match->id);
        // Scanning resumes behind the token, so matches never overlap.
        s = p + match->content.size();
        p = s;
    }
    encode_segment(input.substr(s), out);
    return out;
}

void Tokenizer::encode_segment(std::string_view segment, std::vector<std::uint32_t>& out) const {
    // Without this return an empty segment would still get a marker below and produce ids for text
    // that is not there.
    if (segment.empty()) return;
    std::string marked;
    marked.reserve(segment.size() + 3);
    for (char ch : segment) {
        if (ch == ' ') {
            marked += marker;
        } else {
            marked += ch;
        }
    }
    // "ni hao" becomes marker, "ni", marker, "hao". Text that already starts with a space gets no
    // second marker. This holds for every segment, also for one that follows an added token.
    if (!marked.starts_with(marker)) marked.insert(0, marker);
    std::size_t start = 0;
    // Starts behind the leading marker so that no empty piece is cut off. Each further marker
    // opens a new piece, so two spaces in a row give one piece that is only a marker. Stepping by
    // bytes works because the marker's first byte cannot occur inside another UTF-8 character.
    for (std::size_t at = marker.size(); at < marked.size();) {
        if (marked.compare(at, marker.size(), marker) == 0) {
            encode_piece(std::string_view(marked).substr(start, at - start), out);
            start = at;
            at += marker.size();
        } else {
            ++at;
        }
    }
    encode_piece(std::string_view(marked).substr(start), out);
}

bool Tokenizer::byte_fallback(std::string_view bytes, std::vector<std::uint32_t>& out) const {
    // Ids are gathered here first, so a byte missing from the vocabulary leaves `out` untouched
    // and the caller can still try the unknown id. Four slots cover the longest UTF-8 character.
    std::array<std::uint32_t, 4> ids{};
    if (bytes.size() > ids.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto it = vocab_.find(byte_token(static_cast<unsigned char>(bytes[i])));
        if (it == vocab_.end()) return false;
        ids[i] = it->second;
    }
    out.insert(out.end(), ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(bytes.size()));
    return true;
}

void Tokenizer::encode_piece(std::string_view piece, std::vector<std::uint32_t>& out) const {
    std::vector<std::uint32_t> ids;
    std::string key;
    for (std::size_t p = 0; p < piece.size();) {
        const auto d = text::decode_utf8(piece, p);
        const std::string_view bytes = piece.substr(p, d.length);
        p += d.length;
        key.assign(bytes);
        // Tries the character itself, then its bytes, then the unknown id. Unknown characters in a
        // row share a single id, so three of them add one; with no unknown id they add nothing.
        if (auto it = vocab_.find(key); it != vocab_.end()) {
            ids.push_back(it->second);
        } else if (byte_fallback(bytes, ids)) {
        } else if (unknown_ && (ids.empty() || ids.back() != *unknown_)) {
            ids.push_back(*unknown_);
        }
    }
    // Each round joins the pair with the lowest rank, and the leftmost one on a tie. With n+i at
    // rank 0 and marker+ni at rank 1, the ids of marker, n, i first become marker, ni and then one
    // id. Every round removes one id, so the loop ends. Pieces are merged separately, so no merge
    // crosses a marker that opens a piece.
    while (ids.size() >= 2 && !merges_.empty()) {
        // The list size is no valid pair index and stands for "no pair found".
        std::size_t best = ids.size();
        Merge found{};
        for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
            auto it = merges_.find(pair_key(ids[i], ids[i + 1]));
            if (it != merges_.end() && (best == ids.size() || it->second.rank < found.rank)) {
                best = i;
                found = it->second;
            }
        }
        if (best == ids.size()) break;
        ids[best] = found.merged;
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    out.insert(out.end(), ids.begin(), ids.end());
}

}  // namespace veltrana::neural::tavun::bpe
