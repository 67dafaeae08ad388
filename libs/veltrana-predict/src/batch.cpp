/*
 * Takes groups of texts, one group per language, through one blocking exchange each and hands the
 * outcome to the caller's callbacks. Groups share the asked set and the suspension, so a refusal
 * met by one group stops the groups after it. A kana check for readings stands beside this.
 */
#include "veltrana-predict/batch.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <exception>

namespace veltrana::predict::batch {

// An empty text passes; a kanji, a space or invalid UTF-8 fails the whole text.
bool all_kana(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = base::text::decode_utf8(text, i);
        if (!d.valid || d.scalar < 0x3041 || d.scalar > 0x30FF) return false;
        i += d.length;
    }
    return true;
}

void send_groups(const Groups& groups, AskedSet& asked, Suspension& suspension, std::string_view label,
                 const std::function<Clock::time_point()>& now, const Exchange& exchange, const Failed& failed,
                 const Answered& answered) {
    for (const auto& group : groups) {
        const Language language = group.first;
        const std::vector<std::string>& texts = group.second;
        auto give_back = [&] {
            for (const std::string& t : texts) asked.erase(language, t);
        };
        const Clock::time_point start = now();
        if (suspension.is_suspended(start)) {
            give_back();
            continue;
        }
        base::Result<std::string, PredictError> reply = base::err(PredictError::empty());
        try {
            reply = exchange(language, texts);
        } catch (const std::exception& e) {
            reply = base::err(PredictError::runtime(e.what()));
        }
        if (!reply) {
            // The clock is read again because the exchange blocks, so the pause counts from the
            // refusal. Other failures leave the texts in the asked set.
            if (suspension.suspend_on_auth_error(reply.error(), now(), label)) {
                give_back();
            } else {
                failed(language, texts.size(), reply.error().to_string());
            }
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count();
        answered(language, texts, *reply, static_cast<std::int64_t>(ms));
    }
}

}  // namespace veltrana::predict::batch
