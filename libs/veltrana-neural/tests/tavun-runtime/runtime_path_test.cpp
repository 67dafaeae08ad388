#include "veltrana-neural/tavun/choice_model.hpp"

#include <gtest/gtest.h>

namespace {

using namespace veltrana::neural::tavun;

// The runtime is opened once per process, so this program only ever sees a
// refused first path.
TEST(ChoiceRuntime, ARelativeLibraryPathIsRefusedOnceForTheProcess) {
    auto first = ChoiceModel::load("/nonexistent", "libonnxruntime.so.1", 2);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().to_string(),
              "onnx runtime: libonnxruntime.so.1: the runtime library path must be absolute");
    // A later load does not try again, whatever path it names.
    auto second = ChoiceModel::load("/nonexistent", "/usr/lib/libonnxruntime.so.1", 2);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().to_string(), first.error().to_string());
}

}  // namespace
