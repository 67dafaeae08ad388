/*
 * Drives the dispatch state's rescoring step and the background loading of local models, with the
 * time handed in as a value. PollRig holds a state and a start time; the polling tests place
 * trigger, request and hint times relative to it, run a step and look at which fields were
 * cleared. The loading tests put a pending load into state.model_load, wait for it, and let a step
 * or collect_model_load move the result into one of the engine's workers. Model selection is tried
 * against files laid out in a scratch folder. Log text counts as a result too, so a capture is
 * opened before the step that logs.
 */
#include "dispatch/rescore/loader.hpp"
#include "dispatch/rescore/models.hpp"
#include "dispatch/state.hpp"

#include "../support/dispatch_rig.hpp"

#include "veltrana-neural/peltaris/random_model.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <string>
#include <vector>

namespace veltrana::server::dispatch {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using namespace std::chrono_literals;

// Debug lines pass while it lives.
class DebugLog {
public:
    // The initialiser list runs before the body, so saved_ holds the filter that was in force
    // before "debug" replaced it.
    DebugLog() : saved_(*base::log::current_filter()) { base::log::set_filter("debug"); }
    // The filter is set through free functions, not held by this object, so without the restore
    // the debug level would carry over into later tests. A destructor also covers an early return
    // from an ASSERT.
    ~DebugLog() { base::log::set_filter(saved_); }

private:
    base::log::Filter saved_;
};

// A composition under way, no configuration to watch, the time in the
// test's hands.
struct PollRig {
    PollRig() {
        // Leaves five letters in the composition. A step ends the cycle when the composition is
        // empty, so the timing tests need this text to be there.
        for (char32_t c : std::u32string_view(U"nihao")) rig.state.engine.composition.insert_char(c);
    }
    // The offset counts from the start time, which does not move: poll(4ms) followed by poll(5ms)
    // means 4 and 5 ms after the start, not 9.
    void poll(Clock::duration after = {}) { rescore::poll(rig.state, now + after); }

    testing::DispatchRig rig;
    // Read once. Ages and deadlines are computed from this value, so a slow machine cannot push a
    // case over an edge.
    Clock::time_point now = Clock::now();
};

TEST(RescorePoll, TheQueuedWorkIsSentOnceTheLastKeyIsThirtyMillisecondsOld) {
    struct Case {
        Clock::duration age;
        bool kept;
    };
    // The limit is inclusive: at 29 ms the trigger is kept, at exactly 30 ms it is taken. The 3 s
    // case shows that a long overdue trigger is taken in the same way.
    for (const Case& c : {Case{0ms, true}, Case{29ms, true}, Case{30ms, false}, Case{3s, false}}) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.age).count());
        PollRig p;
        p.rig.state.trigger_at = p.now - c.age;
        p.poll();
        EXPECT_EQ(p.rig.state.trigger_at.has_value(), c.kept);
        // Without a model nothing was sent, so no answers are awaited.
        EXPECT_FALSE(p.rig.state.requests_sent_at);
    }
}

TEST(RescorePoll, ACycleEndsWithTheCompositionOrWhileASelectionIsTranslated) {
    {
        PollRig p;
        // An empty composition takes the place of the typed one. Both times are set to now, an age
        // of zero, which by age alone would keep them; their clearing therefore comes from the
        // composition.
        p.rig.state.engine.composition = core::composition::Composition();
        p.rig.state.trigger_at = p.now;
        p.rig.state.requests_sent_at = p.now;
        p.poll();
        EXPECT_FALSE(p.rig.state.trigger_at);
        EXPECT_FALSE(p.rig.state.requests_sent_at);
    }
    {
        PollRig p;
        // The composition still holds its letters here, so the waiting translation is what ends
        // the cycle.
        p.rig.state.selection_translation.state = SelectionTranslation::State::Waiting;
        p.rig.state.trigger_at = p.now;
        p.rig.state.requests_sent_at = p.now;
        p.poll();
        EXPECT_FALSE(p.rig.state.trigger_at);
        EXPECT_FALSE(p.rig.state.requests_sent_at);
    }
}

TEST(RescorePoll, AnswersLaterThanTwoSecondsAbandonTheCycle) {
    // Declared outside the loop, so the debug filter is in force for the capture of each case.
    DebugLog debug;
    struct Case {
        Clock::duration age;
        bool waiting;
    };
    // Here the limit itself still counts as waiting: 2 s is kept and one nanosecond more gives up.
    // The 30 ms trigger limit goes the other way. The implicit conversion of 2s + 1ns compiles
    // only while Clock's tick is a nanosecond or finer.
    for (const Case& c : {Case{1s, true}, Case{2s, true}, Case{2s + 1ns, false}}) {
        // Printed in nanoseconds, because in milliseconds the last two cases would both read 2000.
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::nanoseconds>(c.age).count());
        PollRig p;
        base::log::ScopedCapture capture;
        p.rig.state.requests_sent_at = p.now - c.age;
        p.poll();
        EXPECT_EQ(p.rig.state.requests_sent_at.has_value(), c.waiting);
        // The timeout line must be there exactly when the wait was given up; a line logged while
        // still waiting fails the case as well.
        EXPECT_EQ(capture.text().find("等本地整句模型超时，本轮不重排") != std::string::npos, !c.waiting);
    }
}

TEST(RescorePoll, TheKeyHintFiresAtItsDeadline) {
    PollRig p;
    Debounce& hint = p.rig.state.key_hint_debounce;
    // At 4 ms the hint is still pending; at 5 ms, the deadline itself, it fires. Firing also
    // clears the deadline, so the two fields change together.
    hint.deadline = p.now + 5ms;
    p.poll(4ms);
    EXPECT_TRUE(hint.deadline);
    EXPECT_FALSE(hint.fired);
    p.poll(5ms);
    EXPECT_FALSE(hint.deadline);
    EXPECT_TRUE(hint.fired);
}

TEST(RescorePoll, EndsWithTheConfigurationCheck) {
    ScratchDir dir;
    PollRig p;
    p.rig.state.reload.config_path = dir / "config.toml";
    // Five seconds old is enough for a check to be due. The stamp afterwards equals the time
    // passed to the step, not a fresh clock reading, which is why an exact comparison works.
    p.rig.state.reload.last_check = p.now - 5s;
    p.poll();
    EXPECT_EQ(p.rig.state.reload.last_check, p.now);
}

// Prefers the rarer spelling, so that a re-ranked list differs from the
// dictionary's order.
class PreferringScorer final : public core::engine::SentenceScorer {
public:
    // Returns one score per text, in the order given, and ignores the context and the pinyin. With
    // 你好 and 拟好 as input the answer is -100 and 100, which puts 拟好 first by a wide margin.
    std::vector<double> rescore(std::string_view, std::string_view, std::span<const std::string> texts) override {
        std::vector<double> scores;
        for (const std::string& text : texts) scores.push_back(text == "拟好" ? 100.0 : -100.0);
        return scores;
    }
};

std::vector<std::string> candidate_texts(std::span<const core::Candidate> list) {
    std::vector<std::string> out;
    for (const core::Candidate& c : list) out.push_back(c.text);
    return out;
}

// Plays the cycle through with a real worker thread, once with the list untouched and once after
// the user has navigated. The answer has to be collected in both rounds; what differs is whether
// the shown list is replaced.
TEST(RescorePoll, AnswersReplaceTheShownListUnlessTheUserHasMovedOn) {
    for (const bool navigated : {false, true}) {
        SCOPED_TRACE(navigated ? "navigated" : "untouched");
        PollRig p;
        DispatchState& s = p.rig.state;
        // Set before the query, since it is the query that queues work for the model.
        s.engine.set_rescoring_model(std::make_unique<PreferringScorer>());
        auto first = s.engine.query();
        ASSERT_TRUE(first);
        // The skip returns from the whole test, so a skip in the first round leaves the navigated
        // round out too.
        if (!s.engine.has_pending_model_work()) GTEST_SKIP() << "the engine queued no rescoring for this input";
        ASSERT_FALSE(first->candidates.empty());
        // Copied now because *first is moved into the shared result further down, after which its
        // candidates can no longer be relied on.
        const std::vector<std::string> first_texts = candidate_texts(first->candidates);
        s.composed.kind = ComposedResult::Kind::Ready;
        // Initialisers in braces run in the order written: .layout reads first->candidates before
        // .result moves *first away. Moving ahead of the layout would build the list from a
        // moved-from result.
        s.composed.query = QueryLayout{.generation = 0,
                                       .segments = {},
                                       .layout = CandidateLayout(first->candidates, s.options.page_size, 0),
                                       .inline_text = std::nullopt,
                                       .inline_cursor = 0,
                                       .result = std::make_shared<QueryResult>(std::move(*first)),
                                       .cursor = 0};
        s.navigated = navigated;
        // Kept for its address alone and not dereferenced. A different address after polling tells
        // that the query's result was replaced.
        const QueryResult* before = s.composed.query->result.get();
        // Exactly the age at which a trigger is taken, so the first step already sends the work.
        s.trigger_at = p.now - 30ms;
        p.poll();
        // A fast worker may have answered within this same step, which then
        // took the answer at once.
        ASSERT_TRUE(s.requests_sent_at || !s.engine.has_pending_model_work()) << "the work went to the model worker";
        // The worker answers on its own thread; the step picks the answer
        // up whenever it has come.
        for (int i = 0; i < 2000 && s.requests_sent_at; ++i) {
            std::this_thread::sleep_for(1ms);
            p.poll();
        }
        ASSERT_FALSE(s.requests_sent_at);
        EXPECT_FALSE(s.trigger_at);
        ASSERT_TRUE(s.composed.query);
        // Untouched must give a new result object, navigated the old one; the inequality is
        // therefore compared with !navigated.
        EXPECT_EQ(s.composed.query->result.get() != before, !navigated) << "the query ran again with the answer";
        // The list shown is the query's with the answer, unless the user had
        // moved on: then it stays the first one.
        auto again = s.engine.query();
        ASSERT_TRUE(again);
        EXPECT_EQ(candidate_texts(s.composed.query->layout.candidates()),
                  navigated ? first_texts : candidate_texts(again->candidates));
        EXPECT_EQ(p.rig.calls->shown.empty(), navigated) << "the new list went to the candidate window";
    }
}

// Adds nothing to the base class and does no counting. Installing a model takes no more than an
// object to own, so the inherited behaviour will do.
class CountingScorer final : public core::engine::SentenceScorer {};
// The same kind of filler for the choice side, held by shared_ptr where the rescoring model is
// held by unique_ptr.
class FixedChoice final : public core::engine::ChoiceScorer {};

// Packs a filler model the way a loader would hand it over. The kind and the filled pointer have
// to agree, and the label is the text that shows up after "kind=" in the log line.
rescore::LoadedModel rescoring_model(std::string label) {
    rescore::LoadedModel model;
    model.kind = rescore::LoadedModel::Kind::Rescoring;
    model.rescoring = std::make_unique<CountingScorer>();
    model.label = std::move(label);
    return model;
}

TEST(ModelLoad, AFinishedLoadIsInstalledByTheNextStep) {
    PollRig p;
    base::log::ScopedCapture capture;
    // The function passed in stands in for reading the disk, so the path need not exist; it still
    // reaches the log through the spec.
    p.rig.state.model_load = rescore::loader::spawn_loader(
        rescore::PeltarisSpec{"/models/m.vtm"}, [](const rescore::ModelSpec&) -> rescore::LoadResult {
            return rescoring_model("珀岩·砚汀");
        });
    ASSERT_TRUE(p.rig.state.model_load);
    // Makes the outcome certain: once the load has finished, a single step is enough to collect
    // it. Without the wait the step could come too early and leave model_load set.
    p.rig.state.model_load->wait();
    p.poll();
    EXPECT_FALSE(p.rig.state.model_load);
    ASSERT_TRUE(p.rig.state.engine.rescore_worker);
    // The expected text stops at "total_ms=" because the duration after it differs from run to
    // run.
    EXPECT_THAT(capture.text(), HasSubstr("本地模型已加载并预热 path=/models/m.vtm kind=珀岩·砚汀 total_ms="));
}

TEST(ModelLoad, AChoiceModelGoesToTheChoiceWorker) {
    PollRig p;
    p.rig.state.model_load = rescore::loader::spawn_loader(
        rescore::TavunSpec{"/models/tavun-onnx", "/rt/onnxruntime.dll"},
        [](const rescore::ModelSpec&) -> rescore::LoadResult {
            rescore::LoadedModel model;
            // The kind and the choice pointer are set together; the result must reach
            // choice_worker and leave rescore_worker empty.
            model.kind = rescore::LoadedModel::Kind::Choice;
            model.choice = std::make_shared<FixedChoice>();
            model.label = "澄舟";
            return model;
        });
    p.rig.state.model_load->wait();
    p.rig.state.collect_model_load();
    EXPECT_TRUE(p.rig.state.engine.choice_worker);
    EXPECT_FALSE(p.rig.state.engine.rescore_worker);
}

TEST(ModelLoad, AFailedLoadLeavesTheEngineWithoutAModel) {
    PollRig p;
    base::log::ScopedCapture capture;
    p.rig.state.model_load = rescore::loader::spawn_loader(
        rescore::PeltarisSpec{"/models/m.vtm"},
        [](const rescore::ModelSpec&) -> rescore::LoadResult { return base::err(std::string("bad header")); });
    p.rig.state.model_load->wait();
    p.rig.state.collect_model_load();
    EXPECT_FALSE(p.rig.state.model_load);
    EXPECT_FALSE(p.rig.state.engine.rescore_worker);
    EXPECT_THAT(capture.text(), HasSubstr("本地模型加载失败，不重排 error=bad header"));
    EXPECT_THAT(capture.text(), Not(HasSubstr("本地模型已加载并预热")));
}

TEST(ModelLoad, TheWorkerLoopNeverWaitsForTheLoader) {
    PollRig p;
    // A gate that keeps the loader busy until the test opens it. The lambda takes its own copy of
    // the shared_future, which can be copied where a plain future cannot.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    p.rig.state.model_load = rescore::loader::spawn_loader(
        rescore::PeltarisSpec{"/models/m.vtm"}, [released](const rescore::ModelSpec&) -> rescore::LoadResult {
            released.wait();
            return rescoring_model("珀岩·栖纹");
        });
    // The gate is still shut here. If the step or collect_model_load waited for the loader, the
    // test would hang at this point, as the release comes later on this same thread.
    p.poll();
    p.rig.state.collect_model_load();
    EXPECT_TRUE(p.rig.state.model_load) << "still loading";
    // A second request while one is pending starts nothing.
    p.rig.state.model_settings.enabled = true;
    p.rig.state.request_model_load();
    // Has to come before the wait: the loader cannot finish until the gate opens, so the other
    // order would block forever.
    release.set_value();
    p.rig.state.model_load->wait();
    p.rig.state.collect_model_load();
    EXPECT_FALSE(p.rig.state.model_load);
    EXPECT_TRUE(p.rig.state.engine.rescore_worker);
}

TEST(ModelLoad, TheLoadersRefuseMissingModelsAndLibrariesNamingThem) {
    base::log::ScopedCapture capture;
    // Neither path exists. The loaders report this through the returned error, and the log must
    // not claim a loaded model.
    auto peltaris = rescore::loader::load_models(rescore::PeltarisSpec{"/m/model.vtm"});
    ASSERT_FALSE(peltaris);
    EXPECT_THAT(peltaris.error(), HasSubstr("bad .vtm container: "));
    // The folder and the runtime are both absent; the error expected is the one that names the
    // runtime.
    auto tavun = rescore::loader::load_models(rescore::TavunSpec{"/m/tavun-onnx", "/rt/onnxruntime.dll"});
    ASSERT_FALSE(tavun);
    EXPECT_THAT(tavun.error(), HasSubstr("onnx runtime: /rt/onnxruntime.dll: "));
    EXPECT_THAT(capture.text(), Not(HasSubstr("本地模型已加载并预热")));
}

TEST(ModelLoad, ACharacterModelOnDiskIsLoadedWarmedUpAndInstalled) {
    ScratchDir dir;
    const neural::ModelConfig config{30, 1, 16, 2, 32};
    // The two folders share one configuration and differ in the last two arguments. The model made
    // with true comes back able to generate and labelled 珀岩·栖纹, the one made with false is
    // labelled 珀岩·砚汀, so the label follows what is on disk.
    neural::peltaris::write_model_folder(neural::peltaris::make_random_model(config, 3, true), dir / "p2c");
    neural::peltaris::write_model_folder(neural::peltaris::make_random_model(config, 4, false), dir / "plain");
    auto p2c = rescore::loader::load_models(rescore::PeltarisSpec{dir / "p2c"});
    ASSERT_TRUE(p2c) << p2c.error();
    EXPECT_EQ(p2c->label, "珀岩·栖纹");
    EXPECT_TRUE(p2c->rescoring->can_generate());
    auto plain = rescore::loader::load_models(rescore::PeltarisSpec{dir / "plain"});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->label, "珀岩·砚汀");
    const std::vector<std::string> texts = {"你好", "他们"};
    // Two texts must give two scores. The weights are random, so the number of scores is checked
    // and not their values.
    EXPECT_EQ(plain->rescoring->rescore("我", "nihao", texts).size(), 2u);

    PollRig p;
    base::log::ScopedCapture capture;
    // No load function is passed, so the default one reads the folder on the loader's thread.
    p.rig.state.model_load = rescore::loader::spawn_loader(rescore::PeltarisSpec{dir / "p2c"});
    ASSERT_TRUE(p.rig.state.model_load);
    p.rig.state.model_load->wait();
    p.rig.state.collect_model_load();
    EXPECT_TRUE(p.rig.state.engine.rescore_worker);
    EXPECT_THAT(capture.text(), HasSubstr("kind=珀岩·栖纹"));
}

// Damages the weights file in three ways and expects the same outcome for each: no worker, one
// failure line in the log, and an error that says what was wrong.
TEST(ModelLoad, ABrokenCharacterModelLeavesTheEngineTypingWithOneLine) {
    ScratchDir dir;
    const neural::ModelConfig config{30, 1, 16, 2, 32};
    const auto model = neural::peltaris::make_random_model(config, 3, true);
    const std::string weights = neural::peltaris::safetensors_bytes(model);
    std::string wrong_dtype = weights;
    // "F32" and "I64" with their quotes are both five characters, so the header keeps its length
    // and the first type name found is the one thing that changes. A different length would break
    // the header and test something else.
    wrong_dtype.replace(wrong_dtype.find("\"F32\""), 5, "\"I64\"");
    std::string past_end = weights;
    // A safetensors file starts with the header's length as eight little-endian bytes. Setting
    // byte 3 to 1 adds 256 * 256 * 256 = 16777216 to it, far beyond the end of this small file.
    past_end[3] = '\x01';
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"truncated", weights.substr(0, weights.size() - 100), "model error: safetensors tensor "},
        {"wrong element type", wrong_dtype, "unsupported element type I64"},
        {"header past the end", past_end, "model error: safetensors header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A complete folder is written first and then its weights are overwritten, so nothing but
        // the weights can be the cause of the failure.
        neural::peltaris::write_model_folder(model, dir / c.name);
        write_text(dir / c.name / "model.safetensors", c.bytes);
        PollRig p;
        base::log::ScopedCapture capture;
        p.rig.state.model_load = rescore::loader::spawn_loader(rescore::PeltarisSpec{dir / c.name});
        ASSERT_TRUE(p.rig.state.model_load);
        p.rig.state.model_load->wait();
        p.rig.state.collect_model_load();
        EXPECT_FALSE(p.rig.state.engine.rescore_worker);
        const auto lines = capture.lines();
        // Counted line by line, since a plain text search could not tell one failure line from
        // two.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("本地模型加载失败，不重排") != std::string::npos; }),
                  1);
        EXPECT_THAT(capture.text(), HasSubstr(c.error));
    }
}

TEST(ModelLoad, ARequestWithoutModelFilesStartsNoThread) {
    ScratchDir dir;
    testing::DispatchRig rig;
    base::log::ScopedCapture capture;
    rescore::ModelSettings settings;
    settings.enabled = true;
    settings.name = platform::config::LocalModel::Tavun;
    settings.tavun_tier = platform::config::TavunTier::Saver;
    // The scratch folder is empty and "downloads" is not created, so no spec is found and no load
    // becomes pending. The Saver tier still sets choice_tier to 0.
    rig.state.set_rescore_config(settings, rescore::ModelPaths{dir.path(), dir / "downloads"});
    EXPECT_FALSE(rig.state.model_load);
    EXPECT_EQ(rig.state.engine.choice_tier, 0u);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("选了澄舟但没下载，不用模型")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("没有本地模型文件，不重排")));
}

TEST(ModelSelection, FindsTheConfiguredModelWhereItLies) {
    using platform::config::LocalModel;
    struct Case {
        const char* name;
        LocalModel model;
        std::vector<std::string> files;  // under the scratch folder
        // Paths are relative to the scratch folder, whose location is not known when the table is
        // built; they are joined to it in the loop.
        std::optional<rescore::ModelSpec> expected;
        // Null means that the log is not looked at for that case.
        const char* warning;
    };
    // The rows fix the order of preference. A downloaded model wins over the installed one, a .vtm
    // container over model.safetensors, and a.vtm over b.vtm although b.vtm is written first. A
    // folder holding just a readme counts as missing. Tavun needs its model file and a runtime,
    // and without the model file the warning is about the download even when the runtime is there.
    const Case cases[] = {
        {"serradel downloaded", LocalModel::Serradel,
         {"dl/peltaris-serradel/model.safetensors", "res/data/models/peltaris-serradel/model.safetensors"},
         rescore::PeltarisSpec{"dl/peltaris-serradel"}, nullptr},
        {"container before safetensors", LocalModel::Serradel,
         {"dl/peltaris-serradel/model.safetensors", "dl/peltaris-serradel/b.vtm", "dl/peltaris-serradel/a.vtm"},
         rescore::PeltarisSpec{"dl/peltaris-serradel/a.vtm"}, nullptr},
        {"serradel installed", LocalModel::Serradel, {"res/data/models/peltaris-serradel/model.safetensors"},
         rescore::PeltarisSpec{"res/data/models/peltaris-serradel"}, nullptr},
        {"serradel missing", LocalModel::Serradel, {"dl/peltaris-serradel/readme.txt"}, std::nullopt,
         "选了珀岩·栖纹但没下载，不用模型"},
        {"tavun ready", LocalModel::Tavun, {"dl/tavun-onnx/mova.int8g.onnx", "res/onnxruntime.dll"},
         rescore::TavunSpec{"dl/tavun-onnx", "res/onnxruntime.dll"}, nullptr},
        {"tavun development runtime", LocalModel::Tavun,
         {"dl/tavun-onnx/mova.int8g.onnx", "res/target/installer/onnxruntime/onnxruntime.dll"},
         rescore::TavunSpec{"dl/tavun-onnx", "res/target/installer/onnxruntime/onnxruntime.dll"}, nullptr},
        {"tavun without runtime", LocalModel::Tavun, {"dl/tavun-onnx/mova.int8g.onnx"}, std::nullopt,
         "找不到 onnxruntime.dll，澄舟不可用，不用模型"},
        {"tavun not downloaded", LocalModel::Tavun, {"res/onnxruntime.dll"}, std::nullopt, "选了澄舟但没下载，不用模型"},
        {"tavun nothing", LocalModel::Tavun, {}, std::nullopt, "选了澄舟但没下载，不用模型"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // One byte of content will do, because selection goes by which files exist; opening them
        // as models is left to the loader.
        for (const std::string& file : c.files) write_text(dir / file, "x");
        base::log::ScopedCapture capture;
        auto found = rescore::models::select_model(rescore::ModelPaths{dir / "res", dir / "dl"}, c.model);
        std::optional<rescore::ModelSpec> expected;
        if (c.expected) {
            expected = std::visit(
                [&](auto spec) -> rescore::ModelSpec {
                    // Must be decided at compile time: the two specs have different members, and
                    // with a plain if both branches would have to compile for both types.
                    if constexpr (std::is_same_v<decltype(spec), rescore::PeltarisSpec>) {
                        return rescore::PeltarisSpec{dir / spec.path};
                    } else {
                        return rescore::TavunSpec{dir / spec.folder, dir / spec.runtime};
                    }
                },
                *c.expected);
        }
        // Compares the optional, the kind of spec inside and its paths in one go, so the right
        // path under the wrong kind fails too.
        EXPECT_EQ(found, expected);
        if (c.warning) {
            EXPECT_THAT(capture.text(), HasSubstr(c.warning));
        }
    }
    // Without a download folder only the installation is searched.
    ScratchDir dir;
    EXPECT_EQ(rescore::models::select_model(rescore::ModelPaths{dir.path(), std::nullopt}, LocalModel::Tavun),
              std::nullopt);
}

}  // namespace
}  // namespace veltrana::server::dispatch
