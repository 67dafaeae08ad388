/*
 * Looks up one value in a parsed tree by a path of slash-separated tokens. The path is split at
 * each slash, then unescape turns the token into a key, and the node reached so far decides
 * whether that key names a member or an array element. The result points into the caller's tree
 * and lives no longer than it; nullptr means that some step led nowhere.
 */
#include "veltrana-base/json/pointer.hpp"

#include <cstddef>
#include <string>

namespace veltrana::base::json {

namespace {

// "~1" is "/", "~0" is "~"; any other escape makes the token name nothing.
bool unescape(std::string_view token, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '~') {
            out.push_back(token[i]);
            continue;
        }
        if (i + 1 >= token.size()) return false;
        char next = token[++i];
        if (next == '0') {
            out.push_back('~');
        } else if (next == '1') {
            out.push_back('/');
        } else {
            return false;
        }
    }
    return true;
}

const Content* element(const Content& array, std::string_view token) {
    // At most 19 digits gives 9999999999999999999, below 2^64, so the sum cannot wrap a 64-bit
    // index.
    if (token.empty() || token.size() > 19) return nullptr;
    // "0" is an index but "01" is not.
    if (token.size() > 1 && token[0] == '0') return nullptr;
    std::size_t index = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return nullptr;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    auto items = array.items();
    return index < items.size() ? &items[index] : nullptr;
}

}  // namespace

const Content* pointer(const Content& root, std::string_view path) {
    if (path.empty()) return &root;
    if (path.front() != '/') return nullptr;
    const Content* at = &root;
    std::string key;
    std::size_t start = 1;
    while (true) {
        std::size_t slash = path.find('/', start);
        std::string_view token =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Unescaping comes after the split, so the slash from "~1" stays in the key: "/a~1b" looks
        // up "a/b" in one step.
        if (!unescape(token, key)) return nullptr;
        if (at->is_object()) {
            at = at->find(key);
        } else if (at->is_array()) {
            at = element(*at, key);
        } else {
            return nullptr;
        }
        if (at == nullptr) return nullptr;
        // A path ending in a slash has an empty last token: "/a/" asks for the member "" of "a".
        if (slash == std::string_view::npos) return at;
        start = slash + 1;
    }
}

}  // namespace veltrana::base::json
