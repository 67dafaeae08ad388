#pragma once
// What the scheme slot and the data loaders put into the engine. The engine
// implements this; the defaults do nothing and hold nothing, so that the
// loaders can run before (or without) an engine, and a test can record the
// calls.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme/shuangpin_layout.hpp"

namespace veltrana::platform::scheme {

class EngineTarget {
public:
    virtual ~EngineTarget() = default;

    // Replaces the extra dictionaries (and what is cached from them).
    virtual void set_extra_dictionaries(std::vector<extra_dictionaries::ExtraDictionary>) {}
    // Replaces the aux-code tables; the old ones are released.
    virtual void set_aux_code_tables(std::vector<std::shared_ptr<const AuxCodeTable>>) {}

    // A built-in layout by index 0..8, or none for full pinyin.
    virtual void set_shuangpin_scheme(std::optional<std::size_t>) {}
    // A user layout, or nullptr for full pinyin.
    virtual void set_shuangpin_layout(std::shared_ptr<const ShuangpinLayout>) {}
    virtual void set_zhuyin(bool) {}

    // Installs a shape-code scheme, or none; the query cache follows.
    virtual void set_code_scheme(std::optional<code_schemes::LoadedScheme>) {}
    virtual bool has_code_scheme() const { return false; }
    // Replaces the two commit rules of the scheme in force, in place.
    virtual void set_code_commit_rules(bool /*auto_commit*/, bool /*top*/) {}
    // Pinyin-family parsing beside (or instead of) shape codes.
    virtual void set_phonetic_enabled(bool) {}
};

}  // namespace veltrana::platform::scheme
