// A list whose words far down are made when read: what it reads is always
// the list a vector of every candidate would be, whichever way it is read.

#include "veltrana-core/candidate/candidate_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::core {
namespace {

// Words made one call at a time; counts how many were made.
class Words final : public CandidateTail {
public:
    // The counter is borrowed, not owned: it has to outlive the list that holds this tail, since
    // make writes through it.
    Words(std::vector<std::string> words, std::size_t* made) : words_(std::move(words)), made_(made) {}
    // Counts what is still waiting, so it shrinks as make moves next_ on. The indexes of text and
    // scan are relative to next_ too: after two words are made, text(0) is the third word.
    std::size_t size() const override { return words_.size() - next_; }
    std::string_view text(std::size_t i) const override { return words_[next_ + i]; }
    // Gives the index of the first waiting word that stop accepts, or size() when none does; a
    // from at or past the end comes back unchanged.
    std::size_t scan(std::size_t from, base::FunctionRef<bool(std::string_view)> stop) const override {
        std::size_t i = from;
        while (i < size() && !stop(text(i))) ++i;
        return i;
    }
    // Appends to out and moves next_ on in step, so a word is either made or waiting, never both.
    // The count is not checked here: the caller must ask for no more than size().
    void make(std::vector<Candidate>& out, std::size_t count) override {
        for (std::size_t end = next_ + count; next_ < end; ++next_) {
            Candidate& c = out.emplace_back();
            c.text = words_[next_];
            ++*made_;
        }
    }
    bool holds_text(std::string_view text) const override {
        for (std::size_t i = next_; i < words_.size(); ++i) {
            if (words_[i] == text) return true;
        }
        return false;
    }

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
    std::size_t* made_;
};

Candidate with_text(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

// "s" (a sentence, made) then w0 … w{n-1} waiting.
CandidateList waiting_list(std::size_t n, std::size_t* made) {
    CandidateList list(std::vector<Candidate>{with_text("s", CandidateKind::Sentence)});
    std::vector<std::string> words;
    for (std::size_t i = 0; i < n; ++i) words.push_back("w" + std::to_string(i));
    list.set_tail(std::make_unique<Words>(std::move(words), made));
    return list;
}

std::vector<std::string> texts(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const Candidate& c : list) out.push_back(c.text);
    return out;
}

TEST(CandidateList, ReadsMakeOnlyUpToThePlaceAndPlacesStayPut) {
    std::size_t made = 0;
    const CandidateList list = waiting_list(100, &made);
    // One made sentence and 100 waiting words. The sentence takes place 0, so the word w{k} stands
    // at place k + 1: w56 at 57, w42 at 43.
    EXPECT_EQ(list.size(), 101u);
    EXPECT_TRUE(list.pending());
    // Texts and kinds are read without making anything.
    EXPECT_EQ(list.text_at(0), "s");
    EXPECT_EQ(list.text_at(57), "w56");
    EXPECT_TRUE(list.waiting_text("w99"));
    auto is = [](std::string_view wanted) {
        return [wanted](CandidateKind, std::string_view text) { return text == wanted; };
    };
    EXPECT_EQ(list.scan(0, is("s")), 0u);
    // A scan that finds nothing returns the size of the whole list, 101, made and waiting places
    // together. The start counts: from 50 on, w42 at place 43 is already behind.
    EXPECT_EQ(list.scan(1, is("s")), 101u);
    EXPECT_EQ(list.scan(0, is("w42")), 43u);
    EXPECT_EQ(list.scan(50, is("w42")), 101u);
    // The waiting words are read as Chinese words.
    auto kind_is = [](CandidateKind wanted) {
        return [wanted](CandidateKind kind, std::string_view) { return kind == wanted; };
    };
    EXPECT_EQ(list.scan(0, kind_is(CandidateKind::Sentence)), 0u);
    EXPECT_EQ(list.scan(1, kind_is(CandidateKind::Chinese)), 1u);
    EXPECT_EQ(list.scan(1, kind_is(CandidateKind::Sentence)), 101u);
    // The sentence is already made, so it is not among the waiting texts, although the list does
    // hold it.
    EXPECT_FALSE(list.waiting_text("s"));
    EXPECT_EQ(made, 0u);

    // Indexing makes words even on a const list. The address is kept to compare it after the list
    // has grown; a store that moved its elements on growth would fail that check.
    const Candidate* first = &list[1];
    EXPECT_EQ(first->text, "w0");
    EXPECT_EQ(list[10].text, "w9");
    // Place 10 needs w0 to w9, ten words; with the sentence that is 11 made candidates.
    EXPECT_EQ(made, 10u);
    EXPECT_EQ(list.made().size(), 11u);
    // Reading the rest leaves the places read before where they were.
    EXPECT_EQ(list.all().size(), 101u);
    EXPECT_EQ(made, 100u);
    EXPECT_EQ(first, &list[1]);
    EXPECT_FALSE(list.pending());
    EXPECT_EQ(list.back().text, "w99");
}

// Every change of length or order, a copy and a move see the whole list.
TEST(CandidateList, ChangesAndCopiesSeeTheWholeList) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(CandidateList&);
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"push_back", [](CandidateList& l) { l.push_back(with_text("x")); }, {"s", "w0", "w1", "w2", "x"}},
        {"insert", [](CandidateList& l) { l.insert(l.begin() + 1, with_text("x")); }, {"s", "x", "w0", "w1", "w2"}},
        {"erase", [](CandidateList& l) { l.erase(l.begin()); }, {"w0", "w1", "w2"}},
        {"second tail",
         [](CandidateList& l) {
             // Static because the tail keeps the pointer and the words are made after this lambda
             // has returned; a local counter would be gone by then.
             static std::size_t count = 0;
             l.set_tail(std::make_unique<Words>(std::vector<std::string>{"v"}, &count));
         },
         {"s", "w0", "w1", "w2", "v"}},
        {"copy", [](CandidateList& l) { l = CandidateList(l); }, {"s", "w0", "w1", "w2"}},
        {"take", [](CandidateList& l) { l = std::move(l).take(); }, {"s", "w0", "w1", "w2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t made = 0;
        CandidateList list = waiting_list(3, &made);
        c.change(list);
        EXPECT_EQ(texts(list.all()), c.expected);
    }

    // Moving the list hands the waiting words over unmade: the target has all 4 places, the source
    // is empty and the counter is still 0.
    std::size_t made = 0;
    CandidateList from = waiting_list(3, &made);
    CandidateList to = std::move(from);
    EXPECT_TRUE(from.empty());
    EXPECT_EQ(to.size(), 4u);
    EXPECT_EQ(made, 0u);
}

}  // namespace
}  // namespace veltrana::core
