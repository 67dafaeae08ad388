// Our engine in this process, assembled as the engine process assembles it
// (the installation's data, default settings, user folders that start
// empty) and driven with the calls its key dispatch makes for a letter: the
// key into the composition, then the candidate query, laid out as the
// candidate window lists it.
#include "typist.hpp"

#include "child_run.hpp"

#include <cstdio>
#include <cstdlib>

#include "assembly/assemble.hpp"
#include "assembly/inputs.hpp"
#include "options/engine_options.hpp"
#include "startup/engine_settings.hpp"

#include "veltrana-core/candidate/layout/candidate_layout.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/memory.hpp"
#include "veltrana-platform/resources.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

namespace veltrana::tools::eval {

namespace {

namespace assembly = server::assembly;
using core::candidate::layout::CandidateLayout;
using core::engine::Engine;

class VeltranaTypist final : public Typist {
public:
    VeltranaTypist(Engine engine, server::options::EngineOptions options, std::FILE* lists)
        : engine_(std::move(engine)), options_(std::move(options)), lists_(lists) {}
    ~VeltranaTypist() override {
        if (lists_ != nullptr && std::fclose(lists_) != 0) lists_failed();
    }
    VeltranaTypist(const VeltranaTypist&) = delete;
    VeltranaTypist& operator=(const VeltranaTypist&) = delete;

    void begin_line() override {
        engine_.reset_composition();
        result_.reset();
        typed_.clear();
    }
    void type(char letter) override {
        engine_.type_char(static_cast<unsigned char>(letter));
        engine_.new_request_generation();
        result_ = engine_.query();
        if (lists_ != nullptr) write_list(letter);
    }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        if (!result_) return out;
        const CandidateLayout layout(result_->candidates, options_.page_size, options_.cloud_slots);
        for (std::size_t i = 0; i < layout.slot_count() && out.size() < n; ++i) {
            std::vector<core::Candidate> shown;
            if (const core::Candidate* c = layout.candidate_at(i)) shown.push_back(*c);
            if (shown.empty()) continue;
            engine_.traditional.convert_candidates(shown);
            out.push_back(std::move(shown.front().text));
        }
        return out;
    }

private:
    // Inside the timed step: a pass that writes the lists is for comparing
    // them, not for its times.
    void write_list(char letter) {
        typed_.push_back(letter);
        put_clean(lists_, typed_);
        if (result_) {
            for (const core::Candidate& c : result_->candidates) {
                std::fputc('\t', lists_);
                put_clean(lists_, c.text);
                std::fprintf(lists_, "|%d", static_cast<int>(c.kind));
                for (std::string_view s : c.syllables) {
                    std::fputc(' ', lists_);
                    put_clean(lists_, s);
                }
            }
        }
        std::fputc('\n', lists_);
        if (std::ferror(lists_)) lists_failed();
    }
    // A list cut short must not pass for a whole one, and the typist has no
    // way to report after a key: the pass ends with a failing status.
    [[noreturn]] static void lists_failed() {
        std::fprintf(stderr, "veltrana-eval: the lists could not be written\n");
        std::_Exit(1);
    }

    Engine engine_;
    server::options::EngineOptions options_;
    std::optional<core::engine::query::QueryResult> result_;
    std::FILE* lists_;
    std::string typed_;
};

}  // namespace

TypistResult make_veltrana_typist(const TypistSetup& setup) {
    // The shared tables are found beside the program in an installation;
    // this program may be built anywhere.
    platform::resources::set_resource_folder(setup.resources);
    std::FILE* lists = nullptr;
    if (setup.lists) {
        lists = std::fopen(setup.lists->c_str(), "w");
        if (lists == nullptr) return base::err("veltrana: cannot write " + setup.lists->string());
    }
    const platform::UserDirs dirs{setup.user_folder / "roaming", setup.user_folder / "local"};
    const platform::config::Config config;
    const assembly::FoundInputs found = assembly::find_inputs(setup.resources, dirs, config);
    auto engine = assembly::assemble_learning_data(found.inputs);
    if (!engine) {
        if (lists != nullptr) std::fclose(lists);
        return base::err("veltrana: " + engine.error().to_string());
    }
    server::startup::apply_engine_settings(*engine, config);
    platform::memory::release_free_memory();
    (void)platform::memory::release_code_pages();
    return std::unique_ptr<Typist>(
        std::make_unique<VeltranaTypist>(std::move(*engine), server::options::engine_options_from_config(config), lists));
}

}  // namespace veltrana::tools::eval
