#pragma once
// What the program offers on the clipboard for one history item: the
// targets and their bytes, in the order a reader should prefer them.

#include <string>
#include <string_view>
#include <vector>

#include "clipboard_app/system/clipboard_port.hpp"

namespace veltrana::clipboard_app::system {

struct Offer {
    std::string_view target;
    std::string bytes;
};

// Empty when the item cannot be put back (a picture without a readable
// PNG); that is logged.
std::vector<Offer> offers_for(const ItemContent& item);

}  // namespace veltrana::clipboard_app::system
