/*
 * Keeps the recently committed text per app and the chain of pieces within a session. History's
 * push and recent_text both work on the entry of the current app_, which is trimmed to a length
 * limit and can expire. CommitChain tracks the latest pieces and a window of recent texts that it
 * joins into longer phrases. Lengths are counted in Unicode scalars, not bytes.
 */
#include "veltrana-core/engine/session.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::engine {

namespace {

// Byte offset where the last `chars` scalars of `text` begin.
std::size_t tail_start(std::string_view text, std::size_t chars) {
    // Steps back one scalar at a time, passing over UTF-8 continuation bytes. For "a中" (4 bytes)
    // and one scalar, start goes from 4 through 3 and 2 to 1. A text shorter than asked gives 0.
    std::size_t start = text.size();
    std::size_t count = 0;
    while (start > 0 && count < chars) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        ++count;
    }
    return start;
}

}  // namespace

EditSnapshot EditSnapshot::create(std::string_view text) {
    EditSnapshot snapshot;
    snapshot.text = std::string(text);
    for (char32_t c : base::text::scalars(text)) {
        ++snapshot.char_count;
        snapshot.last_char = c;
    }
    return snapshot;
}

std::string last_chars(std::string_view text, std::size_t chars) { return std::string(text.substr(tail_start(text, chars))); }

bool History::expired(const Entry& entry, base::clock::SteadyTime now) const {
    return expiry_.has_value() && now - entry.last_commit > *expiry_;
}

void History::push(std::string_view text) {
    if (text.empty()) return;
    const base::clock::SteadyTime now = base::clock::steady_now();
    bool stale = false;
    auto it = entries_.find(app_);
    if (it != entries_.end()) {
        // Must be decided before last_commit is overwritten below, or no entry would count as
        // expired.
        stale = expired(it->second, now);
    } else {
        // Makes room for a new app by dropping the one whose last commit is oldest.
        if (entries_.size() >= max_apps) {
            auto oldest = entries_.begin();
            for (auto e = entries_.begin(); e != entries_.end(); ++e) {
                if (e->second.last_commit < oldest->second.last_commit) oldest = e;
            }
            entries_.erase(oldest);
        }
        it = entries_.emplace(app_, Entry{}).first;
    }
    Entry& entry = it->second;
    if (stale) entry.text.clear();
    entry.last_commit = now;
    entry.text.append(text);
    std::size_t start = tail_start(entry.text, limit_);
    if (start > 0) entry.text.erase(0, start);
}

std::string History::recent_text(std::size_t limit) const {
    if (limit == 0) return {};
    auto it = entries_.find(app_);
    if (it == entries_.end()) return {};
    // An expired entry is only hidden here; its text is cleared by the next push for that app.
    if (expired(it->second, base::clock::steady_now())) return {};
    return last_chars(it->second.text, limit);
}

void CommitChain::begin(std::string input) {
    pieces.clear();
    start_input = std::move(input);
    edits = 0;
}

void CommitChain::clear_links() {
    continues = false;
    pieces.clear();
}

// Adds a text, drops the oldest ones until the total fits the budget, and returns each joined run
// of two or more texts that ends in the newest. Lengths 2, 3, 4 with budget 7 lose the first;
// texts a, b, c that all fit give "abc" and "bc". A text longer than the budget is dropped too,
// leaving the window empty.
std::vector<std::string> CommitChain::push_recent(std::string_view text, std::size_t budget) {
    code_texts.emplace_back(text);
    std::size_t total = 0;
    for (const std::string& t : code_texts) total += base::text::count_scalars(t);
    std::size_t drop = 0;
    while (total > budget && drop < code_texts.size()) {
        total -= base::text::count_scalars(code_texts[drop]);
        ++drop;
    }
    code_texts.erase(code_texts.begin(), code_texts.begin() + static_cast<std::ptrdiff_t>(drop));
    std::vector<std::string> phrases;
    if (code_texts.size() < 2) return phrases;
    for (std::size_t i = 0; i + 1 < code_texts.size(); ++i) {
        std::string phrase;
        for (std::size_t j = i; j < code_texts.size(); ++j) phrase += code_texts[j];
        phrases.push_back(std::move(phrase));
    }
    return phrases;
}

void CommitChain::reset() {
    code_texts.clear();
    pieces.clear();
    previous.reset();
    before_previous.reset();
    continues = false;
    edits = 0;
}

void CommitChain::record(std::string_view text, std::span<const std::string> syllables, bool continuing) {
    // A commit with syllables breaks the run of texts that push_recent joins.
    if (!syllables.empty()) code_texts.clear();
    if (previous) {
        // Moved out first, because previous is overwritten below.
        before_previous = std::move(previous->text);
    } else {
        before_previous.reset();
    }
    Piece piece{std::string(text), std::vector<std::string>(syllables.begin(), syllables.end())};
    previous = piece;
    continues = continuing;
    pieces.push_back(std::move(piece));
}

}  // namespace veltrana::core::engine
