/*
 * Checks how a model directory is found, read and refused by load_char_lm and locate_model, and
 * how strictly the JSON records inside it are parsed. The tests build a tiny random model, write
 * it to a fresh temporary directory as loose files or as one .vtm container, and load it back.
 * Failure cases start from a good model and spoil one thing, so the start of the error text shows
 * which check answered. The element type comes from an environment variable, which is process-wide
 * state that a scope guard sets and clears around the loads.
 */
#include "tiny_model.hpp"

#include "veltrana-neural/peltaris/char_model.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using namespace veltrana::neural;
using namespace veltrana::neural::peltaris;
namespace fs = std::filesystem;
namespace ff = veltrana::format::file;

// Owns one directory for as long as the object lives. The reference from path() points into the
// object, so it must not outlive it.
class TempDir {
public:
    TempDir() {
        // The process id keeps test processes running in parallel apart, and the counter keeps
        // directories within one process apart: the first two objects get names ending in -0 and
        // -1.
        path_ = fs::temp_directory_path() / ("neural-load-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
        // A directory left behind by an earlier process with the same id would otherwise leak its
        // files into this test.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int next_ = 0;
    fs::path path_;
};

// The fields are vocabulary size, layers, width, heads and context. Width 8 over 2 heads gives 4
// columns per head.
const ModelConfig small{12, 1, 8, 2, 16};

// An empty string for a section means "take the good content from the model", so a caller replaces
// just the section it wants to spoil. To drop the weights altogether it passes with_saft as false.
std::string container(const tiny::Model& m, std::string conf, std::string vocab, std::string saft, bool with_saft = true) {
    ff::Metadata meta;
    meta.name = "tiny test model";
    auto w = ff::ContainerWriter::create(ff::DataKind::Model, meta);
    EXPECT_TRUE(w);
    w->add_section(ff::tag("CONF"), conf.empty() ? tiny::config_json(m.config) : conf);
    w->add_section(ff::tag("VOCB"), vocab.empty() ? tiny::vocab_json(m.tokens) : vocab);
    if (with_saft) w->add_section(ff::tag("SAFT"), saft.empty() ? tiny::weights(m) : saft);
    auto bytes = w->to_bytes();
    EXPECT_TRUE(bytes);
    // The length is passed explicitly because the container is binary and may hold zero bytes,
    // where a plain C string would end.
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Sets the variable for one scope, or removes it when given nullptr. The destructor removes it
// rather than restoring an earlier value, so guards must not be nested.
struct DtypeGuard {
    explicit DtypeGuard(const char* value) {
        if (value) {
            setenv("VELTRANA_NEURAL_DTYPE", value, 1);
        } else {
            unsetenv("VELTRANA_NEURAL_DTYPE");
        }
    }
    ~DtypeGuard() { unsetenv("VELTRANA_NEURAL_DTYPE"); }
};

TEST(LoadCharLm, LoadsTheFolderFormAndTheContainerForm) {
    TempDir dir;
    auto m = tiny::make(small);
    tiny::write_folder(m, dir.path());
    auto loaded = load_char_lm(dir.path());
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    // Metadata belongs to the container, so the folder form has none.
    EXPECT_FALSE(loaded->metadata());
    EXPECT_EQ(loaded->vocab().tokens.size(), 12u);
    EXPECT_EQ(loaded->model().config, small);

    // A container beats the folder form, and the smallest name wins.
    tiny::write_file(dir.path() / "b.vtm", "not a container");
    // The loose files are still there, and b.vtm would not load, so a successful load with
    // metadata can come from a.vtm alone.
    tiny::write_file(dir.path() / "a.vtm", container(m, "", "", ""));
    EXPECT_EQ(locate_model(dir.path()), dir.path() / "a.vtm");
    // The filter has to let info messages through before the capture starts, or the load message
    // checked below would be missing.
    veltrana::base::log::set_filter("info");
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto from_vtm = load_char_lm(dir.path());
    ASSERT_TRUE(from_vtm) << from_vtm.error().to_string();
    ASSERT_TRUE(from_vtm->metadata());
    EXPECT_EQ(from_vtm->metadata()->name, "tiny test model");
    EXPECT_NE(capture.text().find("神经语言模型已加载"), std::string::npos) << capture.text();
}

TEST(LoadCharLm, LocatesOnlyLowerCaseRegularContainers) {
    TempDir dir;
    tiny::write_file(dir.path() / "x.VTM", "");
    // A directory with a matching name must be passed over, just like the upper-case extension
    // above.
    fs::create_directories(dir.path() / "m.vtm");
    EXPECT_FALSE(locate_model(dir.path()));
    auto none = load_char_lm(dir.path());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(),
              "no model in " + dir.path().string() + ": neither a .vtm file nor model.safetensors");
    // A directory that does not exist gives an empty result, the same as one without a model.
    EXPECT_FALSE(locate_model(dir.path() / "missing"));
}

TEST(LoadCharLm, ChoosesTheElementTypeAndQuantisationFromTheEnvironment) {
    {
        DtypeGuard g("f16");
        EXPECT_EQ(compute_type_from_environment(), ComputeType::F16);
    }
    // The match is exact: other case, a trailing space or another type name all fall back to F32.
    // A value that is set but not recognised therefore also turns quantisation off.
    for (const char* v : {"F16", "f16 ", "f32"}) {
        DtypeGuard g(v);
        EXPECT_EQ(compute_type_from_environment(), ComputeType::F32) << v;
        TempDir dir;
        // Width 32 fills exactly one quantisation block, so F32 here is the effect of the variable
        // and not of a width that could not be quantised.
        tiny::write_folder(tiny::make({12, 1, 32, 2, 8}), dir.path());
        auto lm = load_char_lm(dir.path());
        ASSERT_TRUE(lm);
        EXPECT_EQ(lm->model().compute, ComputeType::F32) << v;
    }
    DtypeGuard absent(nullptr);
    TempDir dir;
    tiny::write_folder(tiny::make({12, 1, 32, 2, 8}), dir.path());
    auto lm = load_char_lm(dir.path());
    ASSERT_TRUE(lm);
    // Both sides are booleans, so this holds in both directions: with the variable unset the model
    // is quantised exactly when the AVX2 kernel is the best one.
    EXPECT_EQ(lm->model().compute == ComputeType::Quantised, best_q8_kernel() == Q8Kernel::Avx2);
}

// One way to break a model: `make` fills an empty directory, and loading it must fail with an
// error that starts with `expected`.
struct BadCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string expected;  // the start of the display text
};

TEST(LoadCharLm, RefusesBrokenModelsWithAClearMessage) {
    auto m = tiny::make(small);
    auto with_config = [&](ModelConfig c) {
        // The inner lambda outlives this call, so it copies the config and the model. Only
        // config.json is replaced; weights and vocabulary still describe `small`, which is what
        // makes the two disagree.
        return [c, m](const fs::path& dir) {
            tiny::write_folder(m, dir);
            tiny::write_file(dir / "config.json", tiny::config_json(c));
        };
    };
    const std::string w = tiny::weights(m);
    std::string past_end = w;
    // A safetensors file starts with its header length as a little-endian 64-bit number. Setting
    // the two lowest bytes to 0xff makes it at least 65535, far more than this small file holds.
    past_end[0] = static_cast<char>(0xff);
    past_end[1] = static_cast<char>(0xff);
    std::string wrong_dtype = w;
    // Both names are 5 characters long with their quotes, so the header keeps its length and stays
    // readable; only the first tensor's type is wrong.
    wrong_dtype.replace(wrong_dtype.find("\"F32\""), 5, "\"I64\"");
    std::string offsets_past = w;
    const auto at = offsets_past.find("\"data_offsets\":[0,");
    ASSERT_NE(at, std::string::npos);
    // The text is 18 characters before and after, so the header length still fits. Starting at 9
    // instead of 0 leaves the tensor 9 bytes short of what its shape needs.
    offsets_past.replace(at, 18, "\"data_offsets\":[9,");
    // The first six cases change numbers in the config only. 8 columns do not split over 3 heads,
    // and a context of 15 contradicts the 16 stored position rows. With 13 against 12 tokens the
    // embedding shape is wrong too, so the expected text also pins that the vocabulary is compared
    // before the tensor shapes.
    const BadCase cases[] = {
        {"n_head 0", with_config({12, 1, 8, 0, 16}), "model error: n_head is 0"},
        {"heads do not divide the width", with_config({12, 1, 8, 3, 16}), "model error: n_embd 8 is not divisible"},
        {"huge width", with_config({12, 1, 1ull << 40, 1, 16}), "model error: n_embd"},
        {"huge context", with_config({12, 1, 8, 2, 1ull << 40}), "model error: context"},
        {"vocab size differs", with_config({13, 1, 8, 2, 16}), "corrupt model: vocab size differs from config"},
        {"shape differs", with_config({12, 1, 8, 2, 15}), "model error: shape mismatch for pos_emb.weight"},
        {"truncated weights",
         [&](const fs::path& d) {
             tiny::write_folder(m, d);
             // The header comes first and survives the cut, so the failure shows at a tensor whose
             // data is gone.
             tiny::write_file(d / "model.safetensors", w.substr(0, w.size() / 2));
         },
         "model error: safetensors tensor"},
        {"header past the end",
         [&](const fs::path& d) {
             tiny::write_folder(m, d);
             tiny::write_file(d / "model.safetensors", past_end);
         },
         "model error: safetensors header"},
        {"wrong element type",
         [&](const fs::path& d) {
             tiny::write_folder(m, d);
             tiny::write_file(d / "model.safetensors", wrong_dtype);
         },
         "model error: safetensors tensor"},
        {"data offsets past their size",
         [&](const fs::path& d) {
             tiny::write_folder(m, d);
             tiny::write_file(d / "model.safetensors", offsets_past);
         },
         "model error: safetensors tensor"},
        {"context written 512.0",
         [&](const fs::path& d) {
             tiny::write_folder(m, d);
             // The number is whole but written as a fraction, and the integer fields do not accept
             // that.
             tiny::write_file(d / "config.json",
                              "{\"vocab_size\":12,\"n_layer\":1,\"n_embd\":8,\"n_head\":2,\"context\":512.0}");
         },
         "bad json in "},
        {"empty token",
         [&](const fs::path& d) {
             auto copy = m;
             copy.tokens[5] = "";
             tiny::write_folder(copy, d);
         },
         "corrupt model: empty vocab token"},
        {"missing vocab", [&](const fs::path& d) {
             tiny::write_folder(m, d);
             fs::remove(d / "vocab.json");
         },
         "io error reading "},
        {"container without SAFT",
         [&](const fs::path& d) { tiny::write_file(d / "m.vtm", container(m, "", "", "", false)); },
         "bad .vtm container: missing section SAFT"},
        {"container of another kind",
         [&](const fs::path& d) { tiny::write_file(d / "m.vtm", "VELTRANA"); },
         "bad .vtm container: "},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so files from the previous one cannot satisfy or disturb
        // the load.
        TempDir dir;
        c.make(dir.path());
        auto lm = load_char_lm(dir.path());
        ASSERT_FALSE(lm);
        EXPECT_TRUE(lm.error().to_string().starts_with(c.expected)) << lm.error().to_string();
    }
}

TEST(ModelRecords, ConfigAndVocabularyAreReadStrictly) {
    // The array form lists the five fields in order, so a list of four is refused. So are a
    // repeated key, a negative number and text after the value.
    EXPECT_TRUE(parse_model_config("[1, 2, 3, 4, 5]"));
    EXPECT_FALSE(parse_model_config("[1, 2, 3, 4]"));
    EXPECT_FALSE(parse_model_config("{\"vocab_size\":1,\"vocab_size\":1,\"n_layer\":1,\"n_embd\":1,\"n_head\":1,\"context\":1}"));
    EXPECT_FALSE(parse_model_config("{\"vocab_size\":-1,\"n_layer\":1,\"n_embd\":1,\"n_head\":1,\"context\":1}"));
    EXPECT_FALSE(parse_model_config("[1, 2, 3, 4, 5] x"));
    // Token ids are positions in the list. "a" stands at 0 and 3 and the later one wins; "ab" is
    // two characters and "<sep>" is special, so the character map ends with one entry. The unknown
    // key is ignored.
    auto v = parse_char_vocab("{\"tokens\": [\"a\", \"<sep>\", \"ab\", \"a\"], \"other\": 1}");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->has_sep);
    EXPECT_EQ(v->sep_id, 1u);
    EXPECT_EQ(v->char_ids.at(U'a'), 3u);
    EXPECT_EQ(v->char_ids.size(), 1u);
    // The array form wraps the token list in an outer array, as its first field.
    auto no_sep = parse_char_vocab("[[\"a\"]]");
    ASSERT_TRUE(no_sep);
    EXPECT_FALSE(no_sep->has_sep);
}

}  // namespace
