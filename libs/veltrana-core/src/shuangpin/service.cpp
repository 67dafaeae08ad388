// The built-in layouts and their validation, as the scheme catalogue asks for
// them through the platform's layout seam.

#include "veltrana-core/shuangpin/layout.hpp"

namespace veltrana::core::shuangpin {

namespace {

class LayoutService final : public platform::scheme::LayoutService {
public:
    platform::scheme::ShuangpinLayout builtin(std::size_t index) const override {
        if (index >= builtin_count) return platform::scheme::LayoutService::builtin(index);
        return builtin_layout(static_cast<ShuangpinScheme>(index)).to_parts();
    }

    base::Result<std::vector<std::string>, std::string> validate(
        const platform::scheme::ShuangpinLayout& layout) const override {
        return Layout::from_parts(layout).validate();
    }
};

}  // namespace

void install_layout_service() { platform::scheme::install_layout_service(std::make_shared<const LayoutService>()); }

}  // namespace veltrana::core::shuangpin
