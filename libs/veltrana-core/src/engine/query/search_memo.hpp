#pragma once
// The lattices one placement of sentence candidates builds. Placing them
// converts the same path several times (to choose the path, with and without
// typo readings, for one sentence and for several); while a scope is open on
// this thread, a conversion whose inputs match an earlier one of the scope
// reads that one's lattice instead of building it again. Nothing the search
// reads changes while candidates are placed, so the sentences are the same.

#include "veltrana-core/sentence/viterbi.hpp"

#include <memory>
#include <string>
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

    const sentence::viterbi::SearchLattice* find(const std::string& key) const;
    const sentence::viterbi::SearchLattice& store(std::string key, sentence::viterbi::SearchLattice lattice);

private:
    const Engine* engine_;
    SearchMemoScope* outer_;
    std::vector<std::pair<std::string, std::unique_ptr<const sentence::viterbi::SearchLattice>>> lattices_;
};

}  // namespace veltrana::core::engine::query::converting
