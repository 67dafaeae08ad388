// The embedded sample catalog is built before any test runs, so that its
// broken locale is logged here, once, and not into a test's output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-base/log/capture.hpp"

namespace tessaline::i18n::testing {
namespace {

class BuildSample : public ::testing::Environment {
public:
    void SetUp() override {
        veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
        sample_catalog().init();
        sample_catalog().init();
        EXPECT_THAT(capture.lines(),
                    ::testing::ElementsAre(::testing::AllOf(
                        ::testing::HasSubstr("ERROR tessaline_i18n::catalog: Failed to parse UI text catalog"),
                        ::testing::HasSubstr("language=de"), ::testing::HasSubstr("unterminated string"))));
    }
};

[[maybe_unused]] ::testing::Environment* const build_sample = ::testing::AddGlobalTestEnvironment(new BuildSample);

}  // namespace
}  // namespace tessaline::i18n::testing
