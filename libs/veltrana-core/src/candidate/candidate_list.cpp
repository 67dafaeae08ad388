/*
 * Keeps a candidate list in two parts: candidates already made, and an optional tail that is
 * turned into candidates only as far as a reader asks. Const reads may still make candidates, so
 * while a tail is pending they work under its lock. Operations that replace or hand out the whole
 * list drop the tail and take no lock for that, so they need the list to themselves.
 */
#include "veltrana-core/candidate/candidate_list.hpp"

#include <algorithm>

namespace veltrana::core {

CandidateList::CandidateList(CandidateList&& other) noexcept
    : made_(std::move(other.made_)), pending_(std::move(other.pending_)) {
    other.made_.clear();
}

CandidateList& CandidateList::operator=(const CandidateList& other) {
    if (this != &other) {
        // Making all of the other list first means the copy needs no tail, and this list is
        // untouched until the copy exists.
        std::vector<Candidate> copy = other.all();
        made_ = std::move(copy);
        pending_.reset();
    }
    return *this;
}

CandidateList& CandidateList::operator=(CandidateList&& other) noexcept {
    if (this != &other) {
        made_ = std::move(other.made_);
        pending_ = std::move(other.pending_);
        other.made_.clear();
    }
    return *this;
}

CandidateList& CandidateList::operator=(std::vector<Candidate> made) noexcept {
    made_ = std::move(made);
    pending_.reset();
    return *this;
}

// Even a null or empty tail makes the waiting one in full.
void CandidateList::set_tail(std::unique_ptr<CandidateTail> tail) {
    // One tail at a time: one still waiting is made first, so that the new
    // one comes behind all of it.
    all();
    if (tail == nullptr || tail->size() == 0) return;
    pending_ = std::make_unique<Pending>();
    pending_->words = std::move(tail);
}

std::size_t CandidateList::size() const {
    if (!pending_) return made_.size();
    const std::lock_guard<std::mutex> hold(pending_->lock);
    return made_.size() + pending_->words->size();
}

bool CandidateList::pending() const {
    if (!pending_) return false;
    const std::lock_guard<std::mutex> hold(pending_->lock);
    return pending_->words->size() > 0;
}

// The caller holds the lock. With 20 made, 100 waiting and a count of 30, room for 120 is reserved
// and 10 are asked of the tail.
void CandidateList::reach_locked(std::size_t count) const {
    CandidateTail& words = *pending_->words;
    const std::size_t waiting = words.size();
    if (waiting == 0) return;
    // Room for the whole list before any place is handed out, so that the
    // places read stay put while the rest is made.
    const std::size_t whole = made_.size() + waiting;
    if (made_.capacity() < whole) made_.reserve(whole);
    if (count <= made_.size()) return;
    words.make(made_, std::min(count - made_.size(), waiting));
}

void CandidateList::reach(std::size_t count) const {
    if (!pending_) return;
    const std::lock_guard<std::mutex> hold(pending_->lock);
    reach_locked(count);
}

std::span<const Candidate> CandidateList::made() const {
    if (!pending_) return made_;
    const std::lock_guard<std::mutex> hold(pending_->lock);
    // A count of 0 makes nothing but reserves the room, so the span stays valid when later reads
    // append.
    reach_locked(0);
    return std::span<const Candidate>(made_.data(), made_.size());
}

// Looks at the tail alone; made candidates are not searched.
bool CandidateList::waiting_text(std::string_view text) const {
    if (!pending_) return false;
    const std::lock_guard<std::mutex> hold(pending_->lock);
    return pending_->words->holds_text(text);
}

std::string_view CandidateList::text_at(std::size_t i) const {
    if (!pending_) return made_[i].text;
    const std::lock_guard<std::mutex> hold(pending_->lock);
    // A waiting text is read straight from the tail, without making its candidate.
    return i < made_.size() ? std::string_view(made_[i].text) : pending_->words->text(i - made_.size());
}

// Tail texts are offered as Chinese. While a tail is pending, `stop` runs with the lock held and
// must not call back into a method that takes it.
std::size_t CandidateList::scan(std::size_t from,
                                base::FunctionRef<bool(CandidateKind, std::string_view)> stop) const {
    auto in_made = [&]() {
        for (std::size_t i = from; i < made_.size(); ++i) {
            if (stop(made_[i].kind, made_[i].text)) return i;
        }
        return made_.size();
    };
    // Without a match the size is returned, or `from` when that lies beyond it.
    if (!pending_) return std::max(in_made(), from);
    const std::lock_guard<std::mutex> hold(pending_->lock);
    const std::size_t found = in_made();
    if (found < made_.size()) return found;
    // With 20 made and `from` 25, the tail is scanned from its place 5.
    const std::size_t behind = from > made_.size() ? from - made_.size() : 0;
    return made_.size() + pending_->words->scan(behind, [&](std::string_view text) {
               return stop(CandidateKind::Chinese, text);
           });
}

const std::vector<Candidate>& CandidateList::all() const {
    if (pending_) {
        const std::lock_guard<std::mutex> hold(pending_->lock);
        // The emptied tail stays in place, since other const readers may be using its lock.
        reach_locked(made_.size() + pending_->words->size());
    }
    return made_;
}

std::vector<Candidate>& CandidateList::all() {
    if (pending_) {
        // The const overload makes the rest and releases the lock before the reset destroys the
        // mutex.
        std::as_const(*this).all();
        pending_.reset();
    }
    return made_;
}

std::vector<Candidate> CandidateList::take() && {
    std::vector<Candidate> out = std::move(all());
    made_.clear();
    return out;
}

const Candidate& CandidateList::operator[](std::size_t i) const {
    // Place i exists once i + 1 candidates are made; i must be below size().
    reach(i + 1);
    return made_[i];
}

Candidate& CandidateList::operator[](std::size_t i) {
    reach(i + 1);
    return made_[i];
}

void CandidateList::clear() noexcept {
    made_.clear();
    pending_.reset();
}

}  // namespace veltrana::core
