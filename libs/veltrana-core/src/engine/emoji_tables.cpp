// The emoji, symbol and kaomoji tables and the symbol names, installed once
// at start-up.

#include "veltrana-core/emoji/builtin.hpp"
#include "veltrana-core/engine/engine.hpp"

#include <utility>

namespace veltrana::core::engine {

Engine Engine::with_emoji_table(std::optional<emoji::Table> table) && {
    emoji::EngineTables tables = emoji::install_tables(std::move(table));
    emoji_table = std::move(tables.emoji);
    symbol_table = tables.symbols;
    kaomoji_table = tables.kaomoji;
    builtin_word_dictionary = tables.symbol_names;
    // The symbol names spell syllables too.
    empty_span_cache();
    return std::move(*this);
}

}  // namespace veltrana::core::engine
