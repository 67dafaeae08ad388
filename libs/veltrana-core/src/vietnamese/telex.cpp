/*
 * Turns Telex keystrokes into Vietnamese text. push either stores a key as a letter or uses it to
 * change the tone or a mark on letters already held, and text draws the result from that state
 * without changing it. Both work out the syllable's shape afresh, so a letter typed later can move
 * the tone or bring out a horn. Repeating a tone or mark key takes its effect back, adds the key
 * as a letter and sets raw_, after which keys are taken literally until clear.
 */
#include "veltrana-core/vietnamese/telex.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <array>

namespace veltrana::core::vietnamese {

namespace text = base::text;

namespace {

// Each row: the vowel without tone, then huyền, sắc, hỏi, ngã, nặng.
constexpr std::array<std::u32string_view, 12> lower_rows = {
    U"aàáảãạ", U"ăằắẳẵặ", U"âầấẩẫậ", U"eèéẻẽẹ", U"êềếểễệ", U"iìíỉĩị",
    U"oòóỏõọ", U"ôồốổỗộ", U"ơờớởỡợ", U"uùúủũụ", U"ưừứửữự", U"yỳýỷỹỵ",
};
// Must keep the row and column order of lower_rows, since text uses the same indices for both.
constexpr std::array<std::u32string_view, 12> upper_rows = {
    U"AÀÁẢÃẠ", U"ĂẰẮẲẴẶ", U"ÂẦẤẨẪẬ", U"EÈÉẺẼẸ", U"ÊỀẾỂỄỆ", U"IÌÍỈĨỊ",
    U"OÒÓỎÕỌ", U"ÔỒỐỔỖỘ", U"ƠỜỚỞỠỢ", U"UÙÚỦŨỤ", U"ƯỪỨỬỮỰ", U"YỲÝỶỸỴ",
};

// Compares base letters only; marks are stored apart from ch, so a letter shown as ă or ơ still
// counts as a vowel here.
constexpr bool is_vowel_letter(char32_t c) {
    return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' || c == U'y';
}

constexpr bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

constexpr char32_t to_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// The letters that may end a syllable after its vowels.
bool is_final(std::u32string_view f) {
    return f.empty() || f == U"c" || f == U"ch" || f == U"m" || f == U"n" || f == U"ng" || f == U"nh" ||
           f == U"p" || f == U"t";
}

// The result is the column in the vowel rows; 0 means both no tone key and no tone.
int tone_of_key(char32_t k) {
    switch (k) {
        case U'f': return 1;
        case U's': return 2;
        case U'r': return 3;
        case U'x': return 4;
        case U'j': return 5;
        default: return 0;
    }
}

}  // namespace

// The nucleus is the first run of vowels, as the half-open range from begin to end, and the rest
// is the final. In "quan" the u goes with the q, so begin is 2, end is 3 and the final is "n". In
// "gi" no vowel follows the i, so it stays the nucleus.
TelexConverter::Shape TelexConverter::shape() const {
    Shape s;
    const std::size_t n = letters_.size();
    std::size_t k = 0;
    while (k < n && !is_vowel_letter(letters_[k].ch)) ++k;
    if (k == n) {
        s.begin = s.end = n;
        return s;
    }
    std::size_t begin = k;
    // The u of qu and the i of gi belong to the initial when a vowel follows.
    if (k > 0 && k + 1 < n && is_vowel_letter(letters_[k + 1].ch)) {
        char32_t before = letters_[k - 1].ch;
        if ((before == U'q' && letters_[k].ch == U'u') || (before == U'g' && letters_[k].ch == U'i')) begin = k + 1;
    }
    std::size_t end = begin;
    while (end < n && is_vowel_letter(letters_[end].ch)) ++end;
    std::u32string tail;
    // A later vowel lands in the tail too: "banana" has the tail "nana", which is no final, so a
    // tone key after it becomes a plain letter.
    for (std::size_t i = end; i < n; ++i) tail.push_back(letters_[i].ch);
    s.begin = begin;
    s.end = end;
    s.final_ok = is_final(tail);
    return s;
}

bool TelexConverter::shows_horn(std::size_t i, const Shape& s) const {
    // The stored mark stays Horn even when it is not drawn. For "thuow" the pair ends the letters
    // and shows as thuơ; an added n moves the size past s.end and gives thươn.
    const Letter& l = letters_[i];
    if (l.mark != Mark::Horn) return false;
    // ươ never ends a syllable; one w on an open uo means uơ (thuở, huơ) until
    // a final turns it into ươ (đường).
    bool open_pair = l.paired && s.end == letters_.size() && i + 2 == s.end;
    return !open_pair;
}

// Needs a nucleus, since an empty one would fall through to a position outside it.
std::size_t TelexConverter::tone_position(const Shape& s) const {
    const std::size_t len = s.end - s.begin;
    if (len == 1) return s.begin;
    // The last marked vowel takes the tone, so in ươ it goes on the ơ, as in đường.
    std::size_t marked = s.end;
    for (std::size_t i = s.begin; i < s.end; ++i) {
        Mark m = letters_[i].mark;
        if (m == Mark::Circumflex || m == Mark::Breve || (m == Mark::Horn && shows_horn(i, s))) marked = i;
    }
    if (marked != s.end) return marked;
    // With a final the last vowel carries the tone, as in toán. An open pair has it on the first
    // vowel, as in mùa, and a longer open run on the second, as in ngoài.
    if (s.end < letters_.size()) return s.end - 1;
    return len == 2 ? s.begin : s.begin + 1;
}

void TelexConverter::append_literal(char32_t key) {
    Letter l;
    l.upper = key >= U'A' && key <= U'Z';
    l.ch = is_ascii_letter(key) ? to_lower(key) : key;
    letters_.push_back(l);
}

// A different tone key replaces the tone, so "asf" gives à. The same key again removes it: "ass"
// ends as "as".
bool TelexConverter::apply_tone(int tone, char32_t key, const Shape& s) {
    if (!s.has_nucleus() || !s.final_ok) return false;
    if (tone_ == tone) {
        tone_ = 0;
        append_literal(key);
        raw_ = true;
    } else {
        tone_ = tone;
    }
    return true;
}

bool TelexConverter::apply_circumflex(char32_t base, char32_t key, const Shape& s) {
    if (!s.has_nucleus() || !s.final_ok) return false;
    // The key need not follow its vowel directly: in "tienge" the last e finds the one before "ng"
    // and gives tiêng.
    for (std::size_t i = s.end; i-- > s.begin;) {
        Letter& l = letters_[i];
        if (l.ch != base) continue;
        if (l.mark == Mark::Circumflex) {
            l.mark = Mark::None;
            append_literal(key);
            raw_ = true;
        } else {
            l.mark = Mark::Circumflex;
        }
        return true;
    }
    return false;
}

bool TelexConverter::apply_w(char32_t key, const Shape& s) {
    if (!s.has_nucleus()) {
        // A w after consonants only is the vowel ư (như, trưa).
        Letter l;
        l.ch = U'u';
        l.upper = key == U'W';
        l.mark = Mark::Horn;
        // Records that no u was typed, so a second w removes the whole letter: "ww" gives "w",
        // while "uww" gives "uw".
        l.from_w = true;
        letters_.push_back(l);
        return true;
    }
    if (!s.final_ok) return false;
    auto undo = [&](std::size_t i) {
        if (letters_[i].from_w) {
            letters_.erase(letters_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            letters_[i].mark = Mark::None;
        }
        append_literal(key);
        raw_ = true;
    };
    // One w marks both letters of uo, even after the final: "truongw" gives trương, and another w
    // clears both and leaves "truongw".
    for (std::size_t i = s.begin; i + 1 < s.end; ++i) {
        Letter& u = letters_[i];
        Letter& o = letters_[i + 1];
        if (u.ch != U'u' || o.ch != U'o') continue;
        if (u.mark == Mark::Horn && o.mark == Mark::Horn) {
            u.mark = o.mark = Mark::None;
            u.paired = false;
            append_literal(key);
            raw_ = true;
        } else {
            // Only a u that this key turns into ư counts as paired. After "uwow" the u had its own
            // w, so its horn is drawn even in an open syllable.
            if (u.mark != Mark::Horn) u.paired = true;
            u.mark = o.mark = Mark::Horn;
        }
        return true;
    }
    // s.end stands for "not found", as it is never an index inside the nucleus. The choice falls
    // on the last a, then the last o, then the first u, as in cưu.
    std::size_t target = s.end;
    auto last_of = [&](char32_t c) {
        for (std::size_t i = s.end; i-- > s.begin;) {
            if (letters_[i].ch == c) return i;
        }
        return s.end;
    };
    if (s.end - s.begin == 2 && letters_[s.begin].ch == U'u' && letters_[s.begin + 1].ch == U'a') {
        target = s.begin;  // ưa (mưa, cửa); after q the u is no vowel and this is quă
    } else if (target = last_of(U'a'); target == s.end) {
        if (target = last_of(U'o'); target == s.end) {
            for (std::size_t i = s.begin; i < s.end; ++i) {
                if (letters_[i].ch == U'u') {
                    target = i;
                    break;
                }
            }
        }
    }
    // Vowels such as e and i take no mark from w, so the key becomes a letter.
    if (target == s.end) return false;
    Mark wanted = letters_[target].ch == U'a' ? Mark::Breve : Mark::Horn;
    if (letters_[target].mark == wanted) {
        undo(target);
    } else {
        letters_[target].mark = wanted;
    }
    return true;
}

// Only the first letter of the word can take the stroke, at any later point: "dungd" gives đung. A
// third d in "ddd" restores "dd".
bool TelexConverter::apply_stroke(char32_t key) {
    if (letters_.empty() || letters_.front().ch != U'd') return false;
    Letter& d = letters_.front();
    if (d.mark == Mark::Stroke) {
        d.mark = Mark::None;
        append_literal(key);
        raw_ = true;
    } else {
        d.mark = Mark::Stroke;
    }
    return true;
}

void TelexConverter::push(char32_t key) {
    if (raw_ || !is_ascii_letter(key)) {
        append_literal(key);
        return;
    }
    const char32_t k = to_lower(key);
    const Shape s = shape();
    bool handled = false;
    if (int tone = tone_of_key(k); tone != 0) {
        handled = apply_tone(tone, key, s);
    } else if (k == U'z') {
        // With no tone to remove, z is an ordinary letter.
        handled = tone_ != 0;
        tone_ = 0;
    } else if (k == U'a' || k == U'e' || k == U'o') {
        handled = apply_circumflex(k, key, s);
    } else if (k == U'w') {
        handled = apply_w(key, s);
    } else if (k == U'd') {
        handled = apply_stroke(key);
    }
    // A handler returns false when the key has nothing to act on, and must then have left the
    // letters unchanged.
    if (!handled) append_literal(key);
}

std::string TelexConverter::text() const {
    const Shape s = shape();
    // The size serves as an index that no letter has, so no vowel gets a tone.
    const std::size_t tone_at = tone_ != 0 && s.has_nucleus() ? tone_position(s) : letters_.size();
    std::string out;
    for (std::size_t i = 0; i < letters_.size(); ++i) {
        const Letter& l = letters_[i];
        if (l.ch == U'd' && l.mark == Mark::Stroke) {
            out += l.upper ? "Đ" : "đ";
            continue;
        }
        int row = -1;
        switch (l.ch) {
            case U'a': row = l.mark == Mark::Breve ? 1 : l.mark == Mark::Circumflex ? 2 : 0; break;
            case U'e': row = l.mark == Mark::Circumflex ? 4 : 3; break;
            case U'i': row = 5; break;
            case U'o': row = l.mark == Mark::Circumflex ? 7 : l.mark == Mark::Horn ? 8 : 6; break;
            // The u asks shows_horn instead of its mark, because the horn of an open pair is
            // hidden.
            case U'u': row = shows_horn(i, s) ? 10 : 9; break;
            case U'y': row = 11; break;
            default: break;
        }
        if (row < 0) {
            char32_t c = l.ch;
            if (l.upper && c >= U'a' && c <= U'z') c -= U'a' - U'A';
            text::append_utf8(out, c);
            continue;
        }
        auto column = static_cast<std::size_t>(i == tone_at ? tone_ : 0);
        const auto& rows = l.upper ? upper_rows : lower_rows;
        text::append_utf8(out, rows[static_cast<std::size_t>(row)][column]);
    }
    return out;
}

void TelexConverter::clear() {
    letters_.clear();
    tone_ = 0;
    raw_ = false;
}

std::string telex_to_vietnamese(std::string_view keys) {
    TelexConverter converter;
    for (char32_t c : text::scalars(keys)) converter.push(c);
    return converter.text();
}

}  // namespace veltrana::core::vietnamese
