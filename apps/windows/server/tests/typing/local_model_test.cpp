// The real engine with a local character model in the user's download
// folder: the model is loaded and warmed up off the worker loop, and the
// sentence candidates the engine shows are re-ordered by its scores once
// its worker has answered.

#include "typist.hpp"

#include "veltrana-neural/peltaris/random_model.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::Contains;
using namespace std::chrono_literals;

// A character model (without the pinyin tables, so it only scores) that
// gives `liked` a log-probability near 0 at every position and every other
// character about -40: a sentence holding `liked` once more gains 20 in the
// engine's order key, far beyond the language model's differences between
// such sentences. Its last layer norm has no weights, so every position
// sees the same distribution whatever came before. The model scores only
// texts whose every character it knows, so its vocabulary holds the whole
// CJK Unified Ideographs block.
void write_liking_model(const fs::path& folder, char32_t liked) {
    constexpr char32_t first = 0x4E00;
    constexpr char32_t last = 0x9FFF;
    const neural::ModelConfig config{3 + (last - first + 1), 1, 32, 2, 96};
    auto model = neural::peltaris::make_random_model(config, 7, false, 0.05f);
    model.tokens = {"<pad>", "<unk>", "<eos>"};
    for (char32_t c = first; c <= last; ++c) model.tokens.push_back(base::text::encode_utf8(c));
    auto& tok = model.tensors.at("tok_emb.weight").values;
    std::fill(tok.begin(), tok.end(), 0.0f);
    const std::size_t row = 3 + (liked - first);
    for (std::size_t j = 0; j < config.n_embd; ++j) tok[row * config.n_embd + j] = 40.0f / static_cast<float>(config.n_embd);
    auto& gain = model.tensors.at("ln_f.weight").values;
    std::fill(gain.begin(), gain.end(), 0.0f);
    auto& bias = model.tensors.at("ln_f.bias").values;
    std::fill(bias.begin(), bias.end(), 1.0f);
    neural::peltaris::write_model_folder(model, folder);
}

// Waits (bounded) until the engine's log holds `text`.
bool log_gets(const Home& home, std::string_view text) {
    for (int i = 0; i < 600; ++i) {
        if (home.log_text().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(LocalModel, ACharacterModelInTheDownloadFolderReordersTheSentences) {
    if (!have_installation_data()) GTEST_SKIP() << "needs the installation data the data build makes";
    Desk desk;
    desk.home.resources = VELTRANA_SOURCE_DIR;
    write_liking_model(desk.home.local / "Veltrana" / "downloads" / "models" / "peltaris-serradel", U'她');
    ASSERT_TRUE(desk.start("[model]\nenabled = true\nname = \"kelmor\"\n"));
    ASSERT_TRUE(log_gets(desk.home, "本地模型已加载并预热")) << desk.home.log_text();
    EXPECT_THAT(desk.home.log_text(), ::testing::HasSubstr("kind=珀岩·砚汀"));

    // Only whole-sentence results are rescored: a sentence of several
    // words, whose alternatives differ in one character.
    const std::string keys = "nimenmeikenengdangzhutamen";
    const std::string searched = "你们没可能挡住他们";
    const std::string liked = "你们没可能挡住她们";
    Screen typed;
    Screen shown;
    // The model reaches the engine on the worker loop's next step after the
    // load; a composition typed before that is typed again.
    for (int attempt = 0; attempt < 5 && shown.first() != liked; ++attempt) {
        typed = desk.user().type(keys);
        ASSERT_TRUE(typed.answered);
        if (attempt == 0) {
            // The key's own reply never waits for the model: the search's
            // order.
            EXPECT_EQ(typed.first(), searched);
            EXPECT_THAT(typed.candidates, Contains(liked));
        }
        shown = typed;
        for (int i = 0; i < 200 && shown.first() != liked; ++i) {
            std::this_thread::sleep_for(20ms);
            const auto update = variant(desk.client->ask(ClientMessage{protocol::Poll{1}}), "Update");
            ASSERT_TRUE(update.is_object());
            if (update.contains("frame") && update["frame"].is_object()) shown = screen_of(update);
        }
        if (shown.first() != liked) desk.user().escape();
    }
    EXPECT_EQ(shown.first(), liked) << "the worker's scores re-ordered the shown list";
    EXPECT_THAT(shown.candidates, Contains(searched));
    EXPECT_EQ(shown.kinds.front(), "Sentence");
    // Committing the re-ordered first candidate commits what is shown.
    const Screen committed = desk.user().press(U' ');
    EXPECT_EQ(committed.commit, liked);
}

}  // namespace
}  // namespace veltrana::server
