#include "veltrana-core/engine/query/modes.hpp"

#include <string>

namespace veltrana::core::engine::query::modes::detail {

std::vector<std::string> compute_texts(std::string_view word, std::string_view rest,
                                       const shortcut::calendar::LocalDateTime& now) {
    if (word == "ts") return shortcut::calendar::timestamp_candidates(now, rest);
    if (word == "uuid") return uuid_candidates();
    return {};
}

std::vector<std::string> serve(std::optional<ModeCacheEntry>& cache, std::string_view word, std::string_view rest) {
    std::string key;
    key.reserve(word.size() + 1 + rest.size());
    key.append(word).append(";").append(rest);
    if (!cache || cache->key != key) {
        // The clock is read only on a miss: a cached ts text keeps showing
        // the moment of the key's first query.
        std::vector<std::string> texts = compute_texts(word, rest, shortcut::calendar::local_now());
        cache = ModeCacheEntry{std::move(key), std::move(texts)};
    }
    return cache->texts;
}

}  // namespace veltrana::core::engine::query::modes::detail
