#pragma once
// The inside of a toml::Document: its text, its nodes and the line
// bookkeeping the edits work from. Private to the toml sources.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltrana-base/toml/document.hpp"

namespace veltrana::base::toml {

struct Node::Index {
    std::unordered_map<std::string_view, std::uint32_t> by_key;
};

namespace detail {

inline constexpr std::uint32_t none = UINT32_MAX;

// A key/value pair written on its own line(s) in a section (not inside an
// inline table).
struct KeyLine {
    std::size_t decor_start = 0;  // the comment lines right above it start here
    std::size_t line_start = 0;   // start of the line, indentation included
    Span key;                     // the whole (dotted) key as written
    Span value;
    Span comment;                 // same-line comment, empty when there is none
    std::size_t line_end = 0;     // past the line break (or the end of the text)
    std::uint32_t section = 0;
    const Node* node = nullptr;   // the value
};

// The root or one [header] / [[header]] and the lines under it.
struct Section {
    Node* table = nullptr;
    bool array = false;
    Span header;                  // the brackets and key; empty for the root
    std::size_t decor_start = 0;  // the comment lines right above the header start here
    std::size_t line_start = 0;
    std::size_t header_end = 0;   // past the header line's line break
    std::size_t body_end = 0;     // past its last key/value line, or header_end
};

// Nodes in chunks that never move, so the tree can point at them; one
// allocation per chunk rather than per node.
class NodeArena {
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena() {
        for (Chunk& c : chunks_) {
            std::destroy_n(c.nodes, c.used);
            std::allocator<Node>().deallocate(c.nodes, c.capacity);
        }
    }

    Node& emplace_back() {
        if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) {
            std::size_t capacity = chunks_.empty() ? 16 : std::min<std::size_t>(chunks_.back().capacity * 2, 256);
            chunks_.reserve(chunks_.size() + 1);
            chunks_.push_back(Chunk{std::allocator<Node>().allocate(capacity), 0, capacity});
        }
        Chunk& c = chunks_.back();
        Node* n = std::construct_at(c.nodes + c.used);
        ++c.used;
        return *n;
    }
    Node& front() { return chunks_.front().nodes[0]; }

private:
    struct Chunk {
        Node* nodes;
        std::size_t used;
        std::size_t capacity;
    };
    std::vector<Chunk> chunks_;
};

// "an integer", "an inline table", "an array of tables", ... for messages.
std::string describe_node(const Node& n);

struct Impl {
    std::string text;
    NodeArena nodes;               // the first is the root
    std::deque<std::string> keys;  // decoded keys that differ from their source text
    std::vector<KeyLine> lines;
    std::vector<Section> sections;
    // Every key segment as written and the node it names; a table named in
    // several headers or dotted keys has several.
    std::vector<std::pair<const Node*, Span>> key_refs;

    Node& root() { return nodes.front(); }
};

}  // namespace detail
}  // namespace veltrana::base::toml
