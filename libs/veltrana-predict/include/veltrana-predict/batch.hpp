#pragma once
// What the two translation threads (word glosses and whole sentences) share:
// the bounded set of texts already asked, the split of a batch by language,
// and the loop that gathers requests into timed batches.

#include "veltrana-predict/error.hpp"
#include "veltrana-predict/suspension.hpp"

#include "veltrana-base/channel/channel.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-core/language/labels.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::predict::batch {

using core::Language;
using Clock = std::chrono::steady_clock;

// Every (language, text) a thread has taken into a batch. It starts afresh
// once it holds `limit` pairs, so that a long run cannot grow it without
// end; a text may then be asked once more.
class AskedSet {
public:
    explicit AskedSet(std::size_t limit) : limit_(limit) {}

    // False for a pair asked before.
    bool insert(Language language, const std::string& text) {
        if (pairs_.size() >= limit_) pairs_.clear();
        return pairs_.emplace(language, text).second;
    }
    void erase(Language language, const std::string& text) { pairs_.erase({language, text}); }
    std::size_t size() const { return pairs_.size(); }

private:
    std::size_t limit_;
    std::set<std::pair<Language, std::string>> pairs_;
};

// The languages in the order they first occur, each with its texts in
// arrival order.
using Groups = std::vector<std::pair<Language, std::vector<std::string>>>;
template <class Request>
Groups by_language(const std::vector<Request>& batch, std::string Request::*text) {
    Groups groups;
    for (const Request& r : batch) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == r.language; });
        if (group == groups.end()) {
            groups.emplace_back(r.language, std::vector<std::string>{});
            group = std::prev(groups.end());
        }
        group->second.push_back(r.*text);
    }
    return groups;
}

// One request for a language's texts: the reply's text or the failure (a
// text that cannot be encoded fails without a request).
using Exchange = std::function<base::Result<std::string, PredictError>(Language, const std::vector<std::string>&)>;
// Failures other than a refused account, for the worker's log.
using Failed = std::function<void(Language, std::size_t asked, const std::string& error)>;
// A reply, with the milliseconds since its group started.
using Answered =
    std::function<void(Language, const std::vector<std::string>& texts, const std::string& reply, std::int64_t ms)>;

// Sends the groups in turn. While the account is paused a group is skipped
// and its texts leave `asked`, to be asked again after the pause; a refusal
// of the account starts the pause (logged under `label`) and gives the
// texts back the same way. Other failures keep them asked. An exchange that
// throws costs only its own group.
void send_groups(const Groups& groups, AskedSet& asked, Suspension& suspension, std::string_view label,
                 const std::function<Clock::time_point()>& now, const Exchange& exchange, const Failed& failed,
                 const Answered& answered);

// The thread body of a batching worker: waits without a limit for a first
// request, gathers further ones until the loop is full or its window has
// closed (a request already queued is still taken after the deadline), and
// sends the batch. Returns when the request channel is closed; a batch
// still gathering then goes unsent.
//
// Loop: open(now), deadline(), offer(request), full(), send(), drop_batch().
template <class Request, class Loop>
void run(base::channel::Receiver<Request> requests, Loop& loop) {
    for (;;) {
        auto first = requests.recv();
        if (!first) return;
        loop.open(Clock::now());
        loop.offer(std::move(*first));
        while (!loop.full()) {
            auto next = requests.recv_deadline(loop.deadline());
            if (!next) {
                if (next.error() == base::channel::RecvTimeoutError::Disconnected) {
                    loop.drop_batch();
                    return;
                }
                break;
            }
            loop.offer(std::move(*next));
        }
        loop.send();
    }
}

// Every character in U+3041 to U+30FF (hiragana and katakana); true for "".
bool all_kana(std::string_view text);

}  // namespace veltrana::predict::batch
