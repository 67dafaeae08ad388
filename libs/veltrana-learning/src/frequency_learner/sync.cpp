// Keeping the learning files of two engines of one user apart from each
// other's losses: what a learner last read or wrote per file, the merge of
// what another engine saved since, and the copy kept of a file whose lines
// could not all be read.

#include "veltrana-learning/frequency_learner/files.hpp"

#include "merge.hpp"

#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::learning::frequency_learner {

namespace fs = std::filesystem;
namespace log = base::log;
using base::err;

namespace {

// Counts and days of a map of WordUse: the counts move by what the other
// side added; each entry keeps the later of the two days.
template <class Map>
void merge_uses(Map& ours, const Map& theirs, const Map& base, std::uint64_t today) {
    detail::each_key(theirs, base, [&](const std::string& key, const WordUse* t, const WordUse* b) {
        const std::uint32_t tc = t ? t->count : 0, bc = b ? b->count : 0;
        const std::int64_t delta = detail::count_delta(&tc, &bc);
        auto it = ours.find(key);
        if (delta != 0) {
            const std::uint32_t v = detail::moved_count(it == ours.end() ? 0 : it->second.count, delta);
            if (v == 0) {
                if (it != ours.end()) ours.erase(it);
                return;
            }
            if (it == ours.end()) it = ours.emplace(key, WordUse{0, t ? t->last_day : today}).first;
            it->second.count = v;
        }
        if (t && it != ours.end()) it->second.last_day = std::max(it->second.last_day, t->last_day);
    });
}

template <class Outer>
void merge_nested_uses(Outer& ours, const Outer& theirs, const Outer& base, std::uint64_t today) {
    using Inner = typename Outer::mapped_type;
    const Inner none;
    detail::each_key(theirs, base, [&](const std::string& key, const Inner* t, const Inner* b) {
        auto it = ours.find(key);
        if (it == ours.end()) it = ours.emplace(key, Inner{}).first;
        merge_uses(it->second, t ? *t : none, b ? *b : none, today);
        if (it->second.empty()) ours.erase(it);
    });
}

}  // namespace

base::Result<SyncedFile, LearningFileError> read_synced(const fs::path& path) {
    auto text = record_file::read(path, record_file::table_max_bytes);
    if (!text) return err(std::move(text).error());
    SyncedFile file;
    if (*text) {
        file.text = std::move(**text);
        file.stamp = record_file::fingerprint_of(path);
    }
    return file;
}

std::uint64_t FrequencyLearner::load_file(std::string_view name, const SyncedFile& file, const fs::path& path) {
    std::string cleaned;
    std::string_view text = file.text;
    std::uint64_t invalid = 0;
    if (!base::text::is_valid_utf8(text)) {
        cleaned = file.text;
        invalid = tsv_text::blank_invalid_lines(cleaned);
        text = cleaned;
    }
    const auto day = [&] { return file_day(path); };
    std::uint64_t bad = 0;
    if (name == "user.tsv") bad = load_frequencies(text, day());
    else if (name == "user-days.tsv") bad = load_days(text);
    else if (name == "user-code-words.tsv") bad = load_code_words(text);
    else if (name == "user-words.tsv") bad = load_user_words(text);
    else if (name == "user-ngram.tsv") bad = load_ngram(text);
    else if (name == "user-choices.tsv") bad = load_choices(text);
    else if (name == "user-english.tsv") bad = load_english(text, day());
    else if (name == "user-english-days.tsv") bad = load_english_days(text);
    else if (name == "user-typos.tsv") bad = load_typos(text, day());
    else if (name == "user-typos-days.tsv") bad = load_typo_days(text);
    else if (name == "user-demoted.tsv") bad = load_demoted(text);
    return invalid + bad;
}

void FrequencyLearner::note_synced(std::string_view name, SyncedFile file) {
    synced_.insert_or_assign(std::string(name), std::move(file));
}

const SyncedFile* FrequencyLearner::synced(std::string_view name) const {
    auto it = synced_.find(name);
    return it == synced_.end() ? nullptr : &it->second;
}

bool FrequencyLearner::sync_group(std::span<const std::string_view> names, const fs::path& user_tsv,
                                  std::string_view failed) {
    const fs::path folder = user_tsv.parent_path();
    const SyncedFile never_read;
    const auto held = [&](std::string_view name) -> const SyncedFile& {
        const SyncedFile* f = synced(name);
        return f ? *f : never_read;
    };
    const bool moved = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return record_file::fingerprint_of(folder / name) != held(name).stamp;
    });
    if (!moved) return true;

    // Both read without a path: nothing of them is ever saved.
    FrequencyLearner theirs;
    FrequencyLearner base;
    std::vector<SyncedFile> fresh;
    for (std::string_view name : names) {
        const fs::path path = folder / name;
        auto file = read_synced(path);
        if (!file) {
            VLOG_WARN("veltrana_learning::frequency_learner::learner_impl", failed,
                      log::field("path", (folder / names.front()).string()),
                      log::field("error", file.error().to_string()));
            return false;
        }
        file->unreadable = theirs.load_file(name, *file, path);
        base.load_file(name, held(name), path);
        fresh.push_back(std::move(*file));
    }
    merge_group(names.front(), theirs, base);
    for (std::size_t i = 0; i < names.size(); ++i) note_synced(names[i], std::move(fresh[i]));
    VLOG_INFO("veltrana_learning::frequency_learner::learner_impl", "merged what another program saved",
              log::field("path", (folder / names.front()).string()));
    return true;
}

void FrequencyLearner::merge_group(std::string_view first, const FrequencyLearner& theirs,
                                   const FrequencyLearner& base) {
    if (first == "user.tsv") {
        merge_uses(frequencies_, theirs.frequencies_, base.frequencies_, today_);
        rebuild_counted();
    } else if (first == "user-code-words.tsv") {
        code_words_.merge_from(theirs.code_words_, base.code_words_);
    } else if (first == "user-words.tsv") {
        user_words_.merge_from(theirs.user_words_, base.user_words_);
    } else if (first == "user-english.tsv") {
        english_.merge_from(theirs.english_, base.english_, [this](const EnglishEntry& e) { return weigh(e); });
    } else if (first == "user-ngram.tsv") {
        core::sentence::BigramMap bigrams = ngram_.bigrams();
        core::sentence::TrigramMap trigrams = ngram_.trigrams();
        detail::merge_nested_counts(bigrams, theirs.ngram_.bigrams(), base.ngram_.bigrams());
        const core::sentence::BigramMap none;
        detail::each_key(theirs.ngram_.trigrams(), base.ngram_.trigrams(),
                         [&](const std::string& older, const core::sentence::BigramMap* t,
                             const core::sentence::BigramMap* b) {
                             auto it = trigrams.find(older);
                             if (it == trigrams.end()) it = trigrams.emplace(older, core::sentence::BigramMap{}).first;
                             detail::merge_nested_counts(it->second, t ? *t : none, b ? *b : none);
                             if (it->second.empty()) trigrams.erase(it);
                         });
        ngram_ = core::sentence::UserNgram::from_maps(std::move(bigrams), std::move(trigrams));
    } else if (first == "user-choices.tsv") {
        detail::merge_nested_counts(input_choices_, theirs.input_choices_, base.input_choices_);
        input_choice_pairs_ = 0;
        for (const auto& [input, inner] : input_choices_) input_choice_pairs_ += inner.size();
        if (input_choice_pairs_ > input_choice_pair_limit) halve_input_choices();
    } else if (first == "user-demoted.tsv") {
        detail::merge_nested_counts(demotions_, theirs.demotions_, base.demotions_, demotion_cap);
    } else if (first == "user-typos.tsv") {
        merge_nested_uses(typos_, theirs.typos_, base.typos_, today_);
    }
}

tables::WriteResult FrequencyLearner::replace_file(std::string_view name,
                                                   base::FunctionRef<tables::WriteResult(const fs::path&)> write) {
    const fs::path path = path_->parent_path() / name;
    const SyncedFile* held = synced(name);
    if (held && held->unreadable > 0) {
        // The lines left out would be gone with the file: it stays as it is
        // unless the copy is made.
        auto copy = record_file::keep_bad_copy(path, held->text, held->unreadable);
        if (!copy) return err(std::move(copy).error());
    }
    auto done = write(path);
    if (done) note_synced(name, SyncedFile{record_file::fingerprint_of(path), *done, 0});
    return done;
}

}  // namespace veltrana::learning::frequency_learner
