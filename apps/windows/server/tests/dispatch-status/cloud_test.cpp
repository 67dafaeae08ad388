/*
 * Checks how apply_cloud_predict swaps the engine's prediction and gloss clients, and how
 * apply_learning_language swaps its glossary. The first tests pass in start functions from
 * fake_clients, which count their calls in a Starts record and succeed or fail as told; the later
 * ones leave them out and get the default clients. Each apply replaces what the one before
 * installed, and a client that fails to start gives way to one that does nothing. The glossary
 * works the other way round: a failed change keeps the one in use.
 */
#include "../support/dispatch_rig.hpp"

#include "dispatch/cloud.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include "veltrana-predict/gloss_filler.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server::dispatch::reload {
namespace {

using core::engine::CloudPredictor;
using core::engine::GlossFallback;
using testing::DispatchRig;
using ::testing::HasSubstr;
using ::testing::Not;

class LivePredictor final : public CloudPredictor {
public:
    bool is_active() const override { return true; }
};
// The test reads enabled() straight from the engine's gloss_fallback, so true here tells this
// client from the do-nothing one.
class LiveGloss final : public GlossFallback {
public:
    bool enabled() const override { return true; }
};

// Filled through references held by the fake start functions, so it has to outlive them. The usage
// path comes from the predictor's start; the gloss start ignores its own.
struct Starts {
    int predictor = 0;
    int gloss = 0;
    std::optional<std::filesystem::path> usage;
};

CloudClients fake_clients(Starts& starts, bool predictor_ok, bool gloss_ok) {
    return CloudClients{
        [&starts, predictor_ok](const PredictConfig&, std::optional<std::filesystem::path> usage)
            -> StartResult<CloudPredictor> {
            // Counted before the success check, so a failed start counts as an attempt too.
            ++starts.predictor;
            starts.usage = std::move(usage);
            if (!predictor_ok) return base::err(std::string("no API key"));
            // Converted to the base pointer here, so that the value given to StartResult already
            // has the type it carries.
            return std::unique_ptr<CloudPredictor>(std::make_unique<LivePredictor>());
        },
        [&starts, gloss_ok](const PredictConfig&, std::optional<std::filesystem::path>) -> StartResult<GlossFallback> {
            ++starts.gloss;
            if (!gloss_ok) return base::err(std::string("no API key"));
            return std::unique_ptr<GlossFallback>(std::make_unique<LiveGloss>());
        },
    };
}

// The key is left as constructed. The fakes ignore the configuration, so a missing key does not
// matter to them.
PredictConfig enabled() {
    PredictConfig predict;
    predict.enabled = true;
    return predict;
}

TEST(CloudSwitch, OffInstallsTheDoNothingClientsAndStartsNone) {
    DispatchRig rig;
    Starts starts;
    // Live clients go in first. Without them the checks after switching off would hold even if
    // that call did nothing.
    apply_cloud_predict(rig.state, enabled(), std::nullopt, fake_clients(starts, true, true));
    EXPECT_TRUE(rig.state.engine.prediction_enabled());
    EXPECT_TRUE(rig.state.engine.gloss_fallback->enabled());

    PredictConfig off;
    off.enabled = false;
    // With a key present, a missing key cannot be the reason why nothing starts; the switch alone
    // decides.
    off.api_key = "sk-valid";
    apply_cloud_predict(rig.state, off, std::nullopt, fake_clients(starts, true, true));
    // Still 1 from the first call: switching off made no further attempt, though the fakes would
    // have succeeded.
    EXPECT_EQ(starts.predictor, 1);
    EXPECT_EQ(starts.gloss, 1);
    EXPECT_FALSE(rig.state.engine.prediction_enabled());
    EXPECT_FALSE(rig.state.engine.gloss_fallback->enabled());
}

TEST(CloudSwitch, EachClientThatFailsWarnsAndStaysDoNothing) {
    DispatchRig rig;
    Starts starts;
    const std::filesystem::path usage = "/tmp/records/api-usage.json";
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    apply_cloud_predict(rig.state, enabled(), usage, fake_clients(starts, false, true));
    EXPECT_EQ(starts.usage, usage);
    EXPECT_FALSE(rig.state.engine.prediction_enabled());
    EXPECT_TRUE(rig.state.engine.gloss_fallback->enabled());
    EXPECT_THAT(capture.text(), HasSubstr("云联想接入失败（缺 API key？），退回本地候选"));
    EXPECT_THAT(capture.text(), Not(HasSubstr("释义兜底未启用")));

    // Drops the first round's lines, so the messages checked below must come from the second call.
    capture.clear();
    // The roles are swapped. The gloss client was live after the first call and is off after this
    // one, so a failed start also takes out the client installed earlier.
    apply_cloud_predict(rig.state, enabled(), usage, fake_clients(starts, true, false));
    EXPECT_TRUE(rig.state.engine.prediction_enabled());
    EXPECT_FALSE(rig.state.engine.gloss_fallback->enabled());
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底未启用"));
    EXPECT_THAT(capture.text(), HasSubstr("云联想已接入"));
}

TEST(CloudSwitch, ThisBuildsClientsNeverStartButTypingGoesOn) {
    veltrana::testing::ScopedEnv env;
    // Keeps the variable unset for this test, whatever the machine's environment holds, so that
    // looking up the key fails.
    env.set("VELTRANA_TEST_NO_SUCH_KEY", std::nullopt);
    DispatchRig rig;
    PredictConfig predict;
    predict.enabled = true;
    predict.api_key_env = "VELTRANA_TEST_NO_SUCH_KEY";
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    apply_cloud_predict(rig.state, predict, std::nullopt);
    EXPECT_FALSE(rig.state.engine.prediction_enabled());
    EXPECT_FALSE(rig.state.engine.gloss_fallback->enabled());
    EXPECT_THAT(capture.text(), HasSubstr("no API key"));
    // Without user folders there is no path for the usage record. With them it lies under the
    // first folder: "/r" gives /r/records/api-usage.json.
    EXPECT_EQ(usage_file_path(std::nullopt), std::nullopt);
    EXPECT_EQ(usage_file_path(platform::UserDirs{"/r", "/l"}), std::filesystem::path("/r/records/api-usage.json"));
}

TEST(CloudSwitch, AKeyStartsTheRealClientsAndPlainHttpIsRefused) {
    DispatchRig rig;
    PredictConfig predict;
    predict.enabled = true;
    predict.api_key = "sk-test";
    predict.base_url = "https://api.example.com/v1";
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    apply_cloud_predict(rig.state, predict, std::nullopt);
    EXPECT_TRUE(rig.state.engine.prediction_enabled());
    // Word glosses come at once; sentence translation waits until the user
    // turns it on.
    auto filler = [&] { return dynamic_cast<const predict::CloudGlossFiller*>(rig.state.engine.gloss_fallback.get()); };
    ASSERT_TRUE(filler());
    EXPECT_TRUE(filler()->enabled());
    EXPECT_FALSE(filler()->translates_sentences());
    predict.vocabulary_translation = true;
    apply_cloud_predict(rig.state, predict, std::nullopt);
    ASSERT_TRUE(filler());
    EXPECT_TRUE(filler()->translates_sentences());

    // The scheme is the one change from the call before, which had both clients running. Plain
    // http is refused, and the running clients are taken out.
    predict.base_url = "http://api.example.com/v1";
    apply_cloud_predict(rig.state, predict, std::nullopt);
    EXPECT_FALSE(rig.state.engine.prediction_enabled());
    EXPECT_FALSE(rig.state.engine.gloss_fallback->enabled());
    EXPECT_THAT(capture.text(), HasSubstr("refusing to send the API key in clear"));
    // The capture was not cleared on the way, so this covers the log of all three calls.
    EXPECT_THAT(capture.text(), Not(HasSubstr("sk-test")));
}

TEST(LearningLanguage, OffAlwaysSucceedsAndAMissingGlossaryKeepsTheOldOne) {
    veltrana::testing::ScratchDir dir;
    DispatchRig rig;
    auto& engine = rig.state.engine;
    // The "n." mark before the word is not part of the sense: the lookup below must give ねこ alone.
    // The user's own file, written next, has no such mark.
    veltrana::testing::write_text(dir / "data/generated/glossary-ja.tsv", "猫\tn. ねこ\n");
    platform::UserDirs dirs{dir / "roaming", dir / "local"};
    veltrana::testing::write_text(dirs.learning_dir() / "user-glossary-ja.tsv", "犬\tいぬ\n");

    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    EXPECT_TRUE(apply_learning_language(rig.state, core::Language::Japanese, dir.path(), dirs));
    EXPECT_EQ(engine.learning_translator->language(), core::Language::Japanese);
    // One word comes from the generated glossary and the other from the user's file, so both must
    // have been loaded into the same translator.
    EXPECT_EQ(engine.learning_translator->lookup("猫")->senses[0].text, "ねこ");
    EXPECT_EQ(engine.learning_translator->lookup("犬")->senses[0].text, "いぬ");
    EXPECT_THAT(capture.text(), HasSubstr("释义表已切换"));

    // No German glossary was written. The call returns false, and the Japanese one stays in use.
    EXPECT_FALSE(apply_learning_language(rig.state, core::Language::German, dir.path(), dirs));
    EXPECT_EQ(engine.learning_translator->language(), core::Language::Japanese);
    EXPECT_THAT(capture.text(), HasSubstr("没有这门语言的释义表，学习语言不变"));

    // This file exists, but its line has no tab and so no translation. It ends in the load-failure
    // message, not the one for a missing glossary, and again the old language stays.
    veltrana::testing::write_text(dir / "data/generated/glossary-es.tsv", "gato\n");
    EXPECT_FALSE(apply_learning_language(rig.state, core::Language::Spanish, dir.path(), std::nullopt));
    EXPECT_EQ(engine.learning_translator->language(), core::Language::Japanese);
    EXPECT_THAT(capture.text(), HasSubstr("释义表加载失败，学习语言不变"));

    // Switching off needs no file, so it returns true, and this time the Japanese glossary does
    // go.
    EXPECT_TRUE(apply_learning_language(rig.state, std::nullopt, dir.path(), dirs));
    EXPECT_EQ(engine.learning_translator->language(), std::nullopt);
    EXPECT_THAT(capture.text(), HasSubstr("学习语言已关，不显示译文"));
}

}  // namespace
}  // namespace veltrana::server::dispatch::reload
