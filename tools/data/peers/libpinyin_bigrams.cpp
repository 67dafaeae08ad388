// Writes the word-pair counts of libpinyin-data's bigram table (counted over
// a corpus other than libime's; GPL-3+) spelt out through libpinyin's own
// phrase table:
//
//   libpinyin_bigrams DATADIR USERDIR > pairs.tsv
//     "w1<TAB>w2<TAB>count"            a counted pair; w1 "<s>" is a sentence start
//     "w1<TAB><TAB>followed<TAB>count"  how often w1 was followed by a word at
//                                       all, and its own count
//
// The table is a Berkeley DB hash file: key a phrase token, value the total
// count of its successors and (token, count) pairs. No Berkeley DB headers
// are installed, so the file is read here page by page; only the pieces
// such a table uses (hash pages, overflow chains) are read, and anything
// else stops the run with an error.
#include <pinyin.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Berkeley DB page layout (native byte order, as the file's magic shows).
constexpr std::uint32_t hash_magic = 0x061561;
constexpr std::size_t header_size = 26;
constexpr std::uint8_t page_hash_unsorted = 2, page_overflow = 7, page_hash = 13;
constexpr std::uint8_t item_keydata = 1, item_offpage = 3;

std::uint16_t u16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
std::uint32_t u32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct File {
    std::vector<std::uint8_t> bytes;
    std::size_t page_size = 0;
    std::size_t pages() const { return bytes.size() / page_size; }
    const std::uint8_t* page(std::size_t n) const { return bytes.data() + n * page_size; }

    // An item's bytes, following an overflow chain for an off-page one.
    bool item(const std::uint8_t* pg, std::size_t index, std::string& out) const {
        const std::uint16_t at = u16(pg + header_size + 2 * index);
        const std::size_t end = index == 0 ? page_size : u16(pg + header_size + 2 * (index - 1));
        if (at >= end || end > page_size) return false;
        const std::uint8_t* p = pg + at;
        if (p[0] == item_keydata) {
            out.assign(reinterpret_cast<const char*>(p + 1), end - at - 1);
            return true;
        }
        if (p[0] != item_offpage || end - at < 12) return false;
        std::uint32_t next = u32(p + 4);
        const std::uint32_t total = u32(p + 8);
        out.clear();
        for (std::size_t hops = 0; next != 0 && out.size() < total; ++hops) {
            if (next >= pages() || hops > pages()) return false;
            const std::uint8_t* ov = page(next);
            if (ov[25] != page_overflow) return false;
            const std::uint16_t used = u16(ov + 22);
            if (header_size + used > page_size) return false;
            out.append(reinterpret_cast<const char*>(ov + header_size), used);
            next = u32(ov + 16);
        }
        return out.size() == total;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: libpinyin_bigrams DATADIR USERDIR\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/bigram.db";
    File db;
    {
        std::ifstream in(path, std::ios::binary);
        db.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (db.bytes.size() < 512 || u32(db.bytes.data() + 12) != hash_magic) {
        std::fprintf(stderr, "libpinyin_bigrams: %s is not a Berkeley DB hash file\n", path.c_str());
        return 1;
    }
    db.page_size = u32(db.bytes.data() + 20);
    if (db.page_size < 512 || db.page_size > 65536 || db.bytes.size() % db.page_size != 0) {
        std::fprintf(stderr, "libpinyin_bigrams: %s has a bad page size\n", path.c_str());
        return 1;
    }

    pinyin_context_t* context = pinyin_init(argv[1], argv[2]);
    if (context == nullptr) {
        std::fprintf(stderr, "libpinyin_bigrams: libpinyin cannot open %s\n", argv[1]);
        return 1;
    }
    pinyin_instance_t* instance = pinyin_alloc_instance(context);
    std::map<std::uint32_t, std::string> names;
    auto name_of = [&](std::uint32_t token) -> const std::string* {
        auto [it, fresh] = names.try_emplace(token);
        if (fresh) {
            gchar* text = nullptr;
            guint length = 0;
            if (token == ::sentence_start) {
                it->second = "<s>";
            } else if (pinyin_token_get_phrase(instance, token, &length, &text) && text != nullptr) {
                it->second = text;
            }
            g_free(text);
        }
        return it->second.empty() ? nullptr : &it->second;
    };

    std::size_t pairs = 0, contexts = 0;
    std::string key, value;
    for (std::size_t n = 1; n < db.pages(); ++n) {
        const std::uint8_t* pg = db.page(n);
        if (pg[25] != page_hash && pg[25] != page_hash_unsorted) continue;
        const std::uint16_t entries = u16(pg + 20);
        if (header_size + 2 * std::size_t{entries} > db.page_size || entries % 2 != 0) {
            std::fprintf(stderr, "libpinyin_bigrams: page %zu is damaged\n", n);
            return 1;
        }
        for (std::size_t i = 0; i < entries; i += 2) {
            if (!db.item(pg, i, key) || !db.item(pg, i + 1, value) || key.size() != 4 || value.size() % 8 != 4) {
                std::fprintf(stderr, "libpinyin_bigrams: an item of page %zu is unreadable\n", n);
                return 1;
            }
            const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
            const auto* v = reinterpret_cast<const std::uint8_t*>(value.data());
            const std::string* first = name_of(u32(k));
            if (first == nullptr) continue;
            ++contexts;
            guint own = 0;
            if (u32(k) != ::sentence_start) pinyin_token_get_unigram_frequency(instance, u32(k), &own);
            std::printf("%s\t\t%u\t%u\n", first->c_str(), u32(v), own);
            for (std::size_t at = 4; at < value.size(); at += 8) {
                const std::string* second = name_of(u32(v + at));
                if (second == nullptr || *second == "<s>") continue;
                std::printf("%s\t%s\t%u\n", first->c_str(), second->c_str(), u32(v + at + 4));
                ++pairs;
            }
        }
    }
    pinyin_free_instance(instance);
    pinyin_fini(context);
    std::fprintf(stderr, "libpinyin_bigrams: %zu contexts, %zu pairs\n", contexts, pairs);
    return 0;
}
