#pragma once
// The dictionaries the word-list import derives readings from: the base
// dictionary first, then every built-in domain dictionary in listing order.

#include <vector>

#include "veltrana-dictionary/dictionary.hpp"

namespace veltrana::settings::library {

// A file that does not open is left out after a warning.
std::vector<dictionary::Dictionary> reference_dictionaries();

}  // namespace veltrana::settings::library
