/*
 * Checks what validating a shuangpin layout gives back: on success the syllables that no keys can
 * type, on failure a message for the user. Cases start from a renamed built-in layout, make an
 * edit and validate. The last part sends the same checks through the process-wide layout service,
 * which the fixture installs and afterwards puts back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-platform/scheme/shuangpin_layout.hpp"

namespace veltrana::core::shuangpin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A user layout: a built-in one copied under a new name.
Layout user_copy(ShuangpinScheme scheme) {
    // `auto` drops any reference, so a test edits its own Layout and not the built-in one.
    auto layout = builtin_layout(scheme);
    layout.name = "mine";
    return layout;
}

TEST(Validate, UntypeableSyllablesOfEachBuiltinLayout) {
    for (std::size_t i = 0; i < builtin_count; ++i) {
        // The cast needs the scheme values to run from 0 without gaps up to builtin_count.
        auto scheme = static_cast<ShuangpinScheme>(i);
        auto r = user_copy(scheme).validate();
        // Must stop the test on failure, since *r below has no value when validation fails.
        ASSERT_TRUE(r.ok()) << scheme_name(scheme) << ": " << r.error();
        if (scheme == ShuangpinScheme::Xiaolang) {
            EXPECT_THAT(*r, ElementsAre("eng", "biang", "dia", "nen", "lia"));
        } else if (scheme == ShuangpinScheme::Shoudao) {
            EXPECT_THAT(*r, ElementsAre("dia"));
        } else {
            EXPECT_THAT(*r, IsEmpty()) << scheme_name(scheme);
        }
    }
}

TEST(Validate, RemovingAFinalMakesItsSyllablesUntypeable) {
    auto layout = user_copy(ShuangpinScheme::Xiaohe);
    // An empty list takes iu off q. The layout stays valid: the seven syllables ending in iu are
    // reported as untypeable, not refused.
    layout.add_final(U'q', {});  // iu
    auto r = layout.validate();
    ASSERT_TRUE(r.ok());
    EXPECT_THAT(*r, ElementsAre("miu", "diu", "niu", "liu", "jiu", "qiu", "xiu"));
}

struct Failure {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(Layout&);
    const char* message;
};

TEST(Validate, FirstFailureMessage) {
    // The messages name the offending key and text. With {"iu", "xyz"} on q, iu passes and the
    // error quotes xyz. The letter a may carry an initial because it is not one itself, while b
    // is.
    const Failure cases[] = {
        {"initial key not a letter", [](Layout& l) { l.add_initial(U'1', "zh"); }, "声母键 '1' 不是小写字母"},
        {"initial not retroflex", [](Layout& l) { l.add_initial(U'a', "zz"); }, "a 键上的声母 \"zz\" 不是 zh / ch / sh"},
        {"initial on an initial letter", [](Layout& l) { l.add_initial(U'b', "zh"); }, "b 本身就是声母，不能再放 zh"},
        {"finals key", [](Layout& l) { l.add_final(U',', {"a"}); }, "韵母键 ',' 不是小写字母或 ;"},
        {"empty final", [](Layout& l) { l.add_final(U'q', {""}); }, "q 键上的 \"\" 不是韵母"},
        {"no syllable", [](Layout& l) { l.add_final(U'q', {"iu", "xyz"}); }, "q 键上的 \"xyz\" 不是韵母"},
        {"zero-initial syllable", [](Layout& l) { l.add_zero_initial("ab", {"ab"}); }, "零声母 \"ab\" 不是音节"},
        {"semicolon first", [](Layout& l) { l.add_zero_initial("a", {";a"}); },
         "a 的写法 \";a\" 不是两个键（; 只能放第二个）"},
        {"three keys", [](Layout& l) { l.add_zero_initial("o", {"ooo"}); },
         "o 的写法 \"ooo\" 不是两个键（; 只能放第二个）"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that an earlier bad edit cannot cause a later case's
        // message.
        auto layout = user_copy(ShuangpinScheme::Xiaohe);
        c.edit(layout);
        auto r = layout.validate();
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.message) << c.what;
    }
    // A final that needs an initial to form a syllable is fine; so is ; second.
    auto layout = user_copy(ShuangpinScheme::Xiaohe);
    layout.add_final(U';', {"iong"});
    layout.add_zero_initial("a", {"a;"});
    EXPECT_TRUE(layout.validate().ok());
}

class ServiceTest : public ::testing::Test {
protected:
    // The old service has to be saved before the new one is installed; the other way round,
    // TearDown would put back the one under test.
    void SetUp() override { previous_ = platform::scheme::layout_service(); install_layout_service(); }
    void TearDown() override { platform::scheme::install_layout_service(previous_); }

private:
    std::shared_ptr<const platform::scheme::LayoutService> previous_;
};

TEST_F(ServiceTest, UserLayoutValidatesThroughTheCatalogueSeam) {
    auto service = platform::scheme::layout_service();
    auto xiaolang = service->builtin(5);
    EXPECT_EQ(xiaolang.name, "xiaolang");
    // Turning the parts back into a Layout must give an equal one, so nothing is lost on the way
    // through the service.
    EXPECT_EQ(Layout::from_parts(xiaolang), builtin_layout(ShuangpinScheme::Xiaolang));

    platform::scheme::LayoutBuilder builder("mine", xiaolang);
    auto untypeable = service->validate(builder.parts());
    ASSERT_TRUE(untypeable.ok());
    EXPECT_THAT(*untypeable, ElementsAre("eng", "biang", "dia", "nen", "lia"));

    // The same builder is edited further, so this second validation sees the first state plus one
    // bad initial.
    builder.add_initial(U'b', std::string("zh"));
    auto failed = service->validate(builder.parts());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "b 本身就是声母，不能再放 zh");

    EXPECT_EQ(service->builtin(9).name, "");  // past the built-in ones: the seam's default
}

}  // namespace
}  // namespace veltrana::core::shuangpin
