#pragma once
// Traditional output. Dictionaries and learning data are simplified Chinese;
// when the user wants a traditional variant the candidate list is converted
// just before it is shown, and whatever is later learned, looked up or
// deleted from a shown text must go back to the simplified text it came
// from. The converter does both: it converts through one of OpenCC's
// conversion configurations and remembers, for every text it changed, the
// text before conversion.
//
// The memo is bounded: it keeps the most recently converted texts only, so
// a long session cannot grow it without end. A text that dropped out is
// converted again (and remembered again) the next time it is shown.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/borrow_cell.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/model.hpp"

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::core::engine::traditional {

using Variant = platform::config::TraditionalVariant;

// The string-to-string conversion of one configuration.
class TextConverter {
public:
    virtual ~TextConverter() = default;
    virtual std::string convert(std::string_view text) const = 0;
};

// Makes the conversion of a configuration name, or says why it cannot.
using TextConverterFactory =
    std::function<base::Result<std::shared_ptr<const TextConverter>, std::string>(std::string_view config)>;

// "s2tw.json", "s2hk.json", "s2t.json"; none for Off.
std::optional<std::string_view> config_name(Variant variant);

// OpenCC's converter of a configuration, looked up where OpenCC keeps its
// data unless the name is a path.
base::Result<std::shared_ptr<const TextConverter>, std::string> open_opencc(std::string_view config);

// Converted text → text before conversion, keeping the `capacity` most
// recently stored or read pairs.
class LruMemo {
public:
    explicit LruMemo(std::size_t capacity = 4096) : capacity_(capacity == 0 ? 1 : capacity) {}
    LruMemo(const LruMemo& other);
    LruMemo& operator=(const LruMemo& other);
    LruMemo(LruMemo&&) noexcept = default;
    LruMemo& operator=(LruMemo&&) noexcept = default;

    // A second store of one key replaces its value (the later text wins).
    void store(std::string key, std::string value);
    // Marks the pair as just used.
    std::optional<std::string> find(std::string_view key);
    std::size_t size() const { return order_.size(); }
    std::size_t capacity() const { return capacity_; }
    void clear();

private:
    using Pair = std::pair<std::string, std::string>;
    std::size_t capacity_;
    // Newest first.
    std::list<Pair> order_;
    // Keys point into the list's elements, which never move.
    std::unordered_map<std::string_view, std::list<Pair>::iterator> index_;
};

class Converter {
public:
    static constexpr std::size_t memo_capacity = 4096;

    // Simplified output: nothing is converted or remembered.
    Converter() = default;

    // The converter of a variant through OpenCC. Never fails: when the
    // configuration cannot be loaded the failure is logged once and the
    // converter passes texts through unchanged (traditional output off).
    static Converter build(Variant variant);
    // The same with another source of conversions.
    static Converter build(Variant variant, const TextConverterFactory& factory,
                           std::size_t capacity = memo_capacity);

    // The setting asked for; `active` tells whether conversion really runs.
    Variant variant() const { return variant_; }
    bool active() const { return converter_ != nullptr; }

    // The text in the output variant; a changed text is remembered.
    std::string convert_text(std::string_view text) const;
    // Converts a shown list in place. Custom phrases stay as the user wrote
    // them; the names beside emoji, kaomoji and symbols and Chinese glosses
    // are converted without being remembered; every other changed text is
    // remembered.
    void convert_candidates(std::vector<Candidate>& candidates) const;
    // The simplified text a shown text was converted from, or none (the
    // text then stands for itself).
    std::optional<std::string> simplified_of(std::string_view text) const;
    // The simplified text behind a shown text: simplified_of or the text.
    std::string learning_text(std::string_view text) const;
    std::optional<std::string> original_of(std::string_view text) const { return simplified_of(text); }

    std::size_t memo_size() const { return memo_.borrow()->size(); }

private:
    std::string convert_plain(std::string_view text) const;

    Variant variant_ = Variant::Off;
    std::shared_ptr<const TextConverter> converter_;
    BorrowCell<LruMemo> memo_{LruMemo(memo_capacity)};
};

}  // namespace veltrana::core::engine::traditional
