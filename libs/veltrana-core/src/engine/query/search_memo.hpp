#pragma once
// The lattices one keystroke's query builds. The query converts the same
// path several times (the spelling correction, the English-tail comparison,
// choosing the path, with and without typo readings, for one sentence and
// for several); while a scope is open on this thread, a conversion whose
// inputs match an earlier one of the scope reads that one's lattice instead
// of building it again. Nothing the search reads changes during one query,
// so the sentences are the same.

#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query::converting {

class SearchMemoScope {
public:
    explicit SearchMemoScope(const Engine& engine);
    ~SearchMemoScope();
    SearchMemoScope(const SearchMemoScope&) = delete;
    SearchMemoScope& operator=(const SearchMemoScope&) = delete;

    // The open scope for `engine` on this thread, else null.
    static SearchMemoScope* active(const Engine& engine);

    // A lattice of the scope with the sentences read from it so far: the
    // conversions that share a lattice mostly ask for the same count, and
    // reading ends every path with a model score.
    class Search {
    public:
        explicit Search(sentence::viterbi::SearchLattice lattice) : lattice_(std::move(lattice)) {}
        // The sentences read for `count` so far, else null.
        const std::vector<sentence::viterbi::Sentence>* read(std::size_t count) const;
        // read_sentences of the lattice, read once per count.
        const std::vector<sentence::viterbi::Sentence>& sentences(const sentence::viterbi::SearchContext& context,
                                                                 std::size_t count);

    private:
        sentence::viterbi::SearchLattice lattice_;
        // The first count read is held here, the others in the list: most
        // lattices are read for one count only.
        std::optional<std::size_t> first_count_;
        std::vector<sentence::viterbi::Sentence> first_;
        std::vector<std::pair<std::size_t, std::vector<sentence::viterbi::Sentence>>> more_reads_;
    };

    Search* find(std::string_view key) const;
    Search& store(std::string_view key, sentence::viterbi::SearchLattice lattice);
    // Keys name a conversion's character hints by address: the scope keeps
    // them alive so that no other hints can take that address meanwhile.
    void hold(choice::SharedHints hints);

private:
    const Engine* engine_;
    SearchMemoScope* outer_;
    std::vector<std::pair<std::string, std::unique_ptr<Search>>> lattices_;
    std::vector<choice::SharedHints> hints_;
};

// A scope for `engine` unless one is open already, whose lattices are then
// shared: the query opens one for all of its conversions, and the parts
// that convert on their own open theirs.
class SharedSearchMemo {
public:
    explicit SharedSearchMemo(const Engine& engine) {
        if (SearchMemoScope::active(engine) == nullptr) own_.emplace(engine);
    }

private:
    std::optional<SearchMemoScope> own_;
};

}  // namespace veltrana::core::engine::query::converting
