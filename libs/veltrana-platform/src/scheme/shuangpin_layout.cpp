/*
 * Assembles shuangpin layouts key by key and holds the replaceable service that supplies and
 * validates them. The builder's methods edit one shared set of parts, where a later call for a key
 * overrides the earlier one. The default service knows the built-in layouts by name only.
 */
#include "veltrana-platform/scheme/shuangpin_layout.hpp"

#include <algorithm>

#include "veltrana-platform/config/model.hpp"
#include "scheme/installed.hpp"

namespace veltrana::platform::scheme {

namespace {

// Replaces the entry of `key` in place or appends it; an empty value removes
// every entry of the key.
template <class Key, class Value>
void put_list(std::vector<std::pair<Key, Value>>& table, Key key, Value value) {
    auto it = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
    if (it != table.end()) {
        it->second = std::move(value);
    } else {
        table.emplace_back(std::move(key), std::move(value));
    }
    // An empty value is stored first and swept out here, together with any other entry left
    // without values.
    std::erase_if(table, [](const auto& e) { return e.second.empty(); });
}

}  // namespace

void LayoutBuilder::add_initial(char32_t key, std::optional<std::string> initial) {
    // Unlike put_list, this removes the old entry and appends the new one, so a replaced key moves
    // to the end. nullopt only removes, while an empty string is kept as an initial.
    std::erase_if(parts_.initials, [&](const auto& e) { return e.first == key; });
    if (initial) parts_.initials.emplace_back(key, std::move(*initial));
}

void LayoutBuilder::add_final(char32_t key, std::vector<std::string> finals) {
    put_list(parts_.finals, key, std::move(finals));
}

void LayoutBuilder::add_zero_initial(std::string syllable, std::vector<std::string> spellings) {
    put_list(parts_.zero_initials, std::move(syllable), std::move(spellings));
}

ShuangpinLayout LayoutService::builtin(std::size_t index) const {
    ShuangpinLayout out;
    // An index past the names gives a layout without a name rather than an error.
    if (index < std::size(config::shuangpin_names::names)) out.name = config::shuangpin_names::names[index];
    return out;
}

base::Result<std::vector<std::string>, std::string> LayoutService::validate(const ShuangpinLayout&) const {
    return std::vector<std::string>{};
}

namespace {

Installed<LayoutService>& installed_service() {
    static Installed<LayoutService> service;
    return service;
}

}  // namespace

std::shared_ptr<const LayoutService> layout_service() { return installed_service().get(); }

std::shared_ptr<const LayoutService> install_layout_service(std::shared_ptr<const LayoutService> service) {
    return installed_service().install(std::move(service));
}

}  // namespace veltrana::platform::scheme
