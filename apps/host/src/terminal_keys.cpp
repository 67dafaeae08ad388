/*
 * Bytes gather in pending_ and are taken from its front, one key or one paste step at a time, so a
 * sequence split across reads decodes as if it had come whole. feed() works through the buffer
 * until it is empty or a step asks for more bytes; flush() repeats the decoding with waiting ruled
 * out. The paste start marker sets pasting_, which sends the bytes to take_paste() instead of
 * decode_one() until the end marker clears it. Callers need to keep one decoder per input stream,
 * since all of this state lives between calls.
 */
#include "terminal_keys.hpp"

#include <algorithm>
#include <utility>

#include "host/memory_host.hpp"

namespace veltrana::host_app {

namespace vk = tsf::host::vk;

namespace {

TerminalKey key(std::uint32_t virtual_key, bool shift = false, bool ctrl = false, bool alt = false) {
    return {.kind = TerminalKey::Kind::Key, .virtual_key = virtual_key, .shift = shift, .ctrl = ctrl, .alt = alt};
}

// A plain byte: a character, or a control character that stands for a key.
std::optional<TerminalKey> byte_key(unsigned char c) {
    switch (c) {
        case 0x00:  // Ctrl+Space (and Ctrl+@)
            return TerminalKey{.kind = TerminalKey::Kind::ShiftTap};
        case 0x03:  // Ctrl+C
        case 0x04:  // Ctrl+D
            return TerminalKey{.kind = TerminalKey::Kind::Quit};
        case 0x08:
        case 0x7F:
            return key(vk::back);
        case 0x09:
            return key(vk::tab);
        case 0x0A:
        case 0x0D:
            return key(vk::enter);
        default:
            break;
    }
    // 0x01 becomes 0x41, the virtual key of A, with Ctrl. The switch comes first, so Ctrl+H, I, J
    // and M arrive as Backspace, Tab and Enter: the terminal sends the same bytes for both.
    if (c >= 0x01 && c <= 0x1A) return key(0x40 + c, false, true);
    if (c >= 0x20 && c < 0x7F) {
        if (auto stroke = tsf::host::us_key_for(c)) return key(stroke->virtual_key, stroke->shift);
    }
    // Left over are 0x1C to 0x1F, bytes from 0x80 up, and characters us_key_for() has no key for.
    return std::nullopt;
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
void apply_modifier(TerminalKey& k, int parameter) {
    // An absent parameter reads as 0 and leaves the flags alone, which keeps the Shift already set
    // for Shift+Tab. A 6 gives bits 5: Shift and Ctrl.
    if (parameter < 2) return;
    const int bits = parameter - 1;
    k.shift = (bits & 1) != 0;
    k.alt = (bits & 2) != 0;
    k.ctrl = (bits & 4) != 0;
}

}  // namespace

std::vector<TerminalKey> KeyDecoder::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::vector<TerminalKey> out;
    while (!pending_.empty()) {
        // The mode is looked up afresh on each pass, because one read may hold keys, a whole paste
        // and more keys.
        if (pasting_ ? !take_paste(out) : !decode_one(out, false)) break;
    }
    return out;
}

// Ends because decode_one() with final set removes at least one byte per call. A cut-off "\x1b[1"
// comes out as Escape, then the keys for [ and 1.
std::vector<TerminalKey> KeyDecoder::flush() {
    std::vector<TerminalKey> out;
    while (!pending_.empty() && !pasting_) decode_one(out, true);
    return out;
}

bool KeyDecoder::take_paste(std::vector<TerminalKey>& out) {
    const auto end = pending_.find(paste_end);
    // Without the end marker, all but what may be its start is pasted text.
    const std::size_t usable =
        end != std::string::npos ? end : pending_.size() - std::min(pending_.size(), paste_end.size() - 1);
    // With no marker in sight the last five bytes stay in pending_, one less than the marker's
    // six: of 10 waiting bytes, 5 move to paste_.
    paste_.append(pending_, 0, usable);
    pending_.erase(0, end != std::string::npos ? end + paste_end.size() : usable);
    while (paste_.size() >= max_paste_piece) {
        // Cut where a character starts, never inside one.
        std::size_t cut = max_paste_piece;
        while (cut > 0 && (static_cast<unsigned char>(paste_[cut]) & 0xC0) == 0x80) --cut;
        // A full piece of continuation bytes has no character start to cut at; an empty cut would
        // repeat this loop forever.
        if (cut == 0) cut = max_paste_piece;
        out.push_back(TerminalKey{.kind = TerminalKey::Kind::Paste, .text = paste_.substr(0, cut)});
        paste_.erase(0, cut);
    }
    // What is left in paste_ is shorter than a full piece and waits there for the next feed().
    if (end == std::string::npos) return false;
    // An empty paste yields no key. The exchange leaves paste_ empty for the next one.
    if (!paste_.empty()) out.push_back(TerminalKey{.kind = TerminalKey::Kind::Paste, .text = std::exchange(paste_, {})});
    pasting_ = false;
    return true;
}

bool KeyDecoder::decode_one(std::vector<TerminalKey>& out, bool final) {
    // Tested before the general CSI parsing, which would take the marker for an unknown "~"
    // sequence and drop it, so that the pasted text would be read as keystrokes.
    if (pending_.starts_with(paste_start)) {
        pending_.erase(0, paste_start.size());
        pasting_ = true;
        return true;
    }
    const auto c = static_cast<unsigned char>(pending_[0]);
    if (c != 0x1B) {
        // Bytes of other characters (UTF-8 pasted in) have no key: skipped.
        if (auto k = byte_key(c)) out.push_back(*k);
        pending_.erase(0, 1);
        return true;
    }
    if (pending_.size() == 1) {
        // An ESC alone may be the Escape key or the start of a sequence; only flush() settles it.
        if (!final) return false;
        out.push_back(key(vk::escape));
        pending_.clear();
        return true;
    }
    const char introducer = pending_[1];
    if (introducer == '[' || introducer == 'O') {
        // CSI: parameters, intermediates, one final byte; SS3: one final byte.
        std::size_t end = 2;
        if (introducer == '[') {
            while (end < pending_.size() && static_cast<unsigned char>(pending_[end]) >= 0x20 &&
                   static_cast<unsigned char>(pending_[end]) <= 0x3F) {
                ++end;
            }
        }
        // This also holds back "\x1b[" and "\x1bO" alone, so Alt+[ and Alt+O are not reported as
        // such: after flush() they are Escape and the character.
        if (end >= pending_.size()) {
            if (!final) return false;
            // Cut short: the Escape key, the rest as typed.
            out.push_back(key(vk::escape));
            pending_.erase(0, 1);
            return true;
        }
        const char last = pending_[end];
        const std::string params = pending_.substr(2, end - 2);
        pending_.erase(0, end + 1);
        // "1;5" → first 1, modifier 5.
        int first = 0;
        int modifier = 0;
        bool second = false;
        for (char p : params) {
            if (p == ';') {
                second = true;
            } else if (p >= '0' && p <= '9') {
                int& target = second ? modifier : first;
                // The bound keeps a long run of digits from overflowing the int: no value passes
                // 9999.
                if (target < 1000) target = target * 10 + (p - '0');
            }
        }
        std::optional<TerminalKey> k;
        switch (last) {
            case 'A':
                k = key(vk::up);
                break;
            case 'B':
                k = key(vk::down);
                break;
            case 'C':
                k = key(vk::right);
                break;
            case 'D':
                k = key(vk::left);
                break;
            case 'H':
                k = key(vk::home);
                break;
            case 'F':
                k = key(vk::end);
                break;
            case 'Q':  // F2 (SS3 Q, or CSI 1;m Q)
                k = TerminalKey{.kind = TerminalKey::Kind::ShiftTap};
                break;
            case 'R':  // F3 (SS3 R, or CSI 1;m R)
                k = TerminalKey{.kind = TerminalKey::Kind::Menu};
                break;
            case 'Z':  // Shift+Tab
                k = key(vk::tab, true);
                break;
            case '~':
                // These keys share the final "~" and differ in the first number: "3;5~" is Delete
                // with Ctrl.
                switch (first) {
                    case 1:
                    case 7:
                        k = key(vk::home);
                        break;
                    case 3:
                        k = key(vk::delete_key);
                        break;
                    case 4:
                    case 8:
                        k = key(vk::end);
                        break;
                    case 5:
                        k = key(vk::prior);
                        break;
                    case 6:
                        k = key(vk::next);
                        break;
                    case 12:  // F2 in the rxvt family
                        k = TerminalKey{.kind = TerminalKey::Kind::ShiftTap};
                        break;
                    case 13:  // F3 in the rxvt family
                        k = TerminalKey{.kind = TerminalKey::Kind::Menu};
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
        if (k) {
            // ShiftTap and Menu stand for actions, so modifiers sent with F2 or F3 are dropped.
            if (k->kind == TerminalKey::Kind::Key) apply_modifier(*k, modifier);
            out.push_back(*k);
        }
        // An unknown sequence has been removed whole by now and gives no key, so its bytes don't
        // turn up as typed characters.
        return true;
    }
    // ESC and a character: the character with Alt.
    pending_.erase(0, 1);
    // The second ESC stays in pending_, as it may begin a sequence of its own: "\x1b\x1b[A" is
    // Escape, then Up.
    if (introducer == 0x1B) {
        out.push_back(key(vk::escape));
        return true;
    }
    if (auto k = byte_key(static_cast<unsigned char>(introducer)); k && k->kind == TerminalKey::Kind::Key) {
        k->alt = true;
        out.push_back(*k);
        pending_.erase(0, 1);
        return true;
    }
    // The byte after ESC is left for the next pass, so ESC and 0x03 give Escape, then Quit.
    out.push_back(key(vk::escape));
    return true;
}

}  // namespace veltrana::host_app
