// librime with the luna_pinyin_simp schema (luna_pinyin with simplified
// output) from its prebuilt shared data. The user folder is new each run and
// nothing is committed, so its user dictionary never learns.
#include "typist.hpp"

#include <rime_api.h>

#include <cstring>

namespace veltrana::tools::eval {

namespace {

// Holds the session and the duty to shut the library down. The destructor destroys the session
// before finalize(), which ends the service the session belongs to. An object is built only once a
// schema is selected, so make_rime_typist undoes the same steps itself on its failure paths.
class RimeTypist final : public Typist {
public:
    explicit RimeTypist(RimeApi* api, RimeSessionId session) : api_(api), session_(session) {}
    ~RimeTypist() override {
        api_->destroy_session(session_);
        api_->finalize();
    }

    void begin_line() override { api_->clear_composition(session_); }
    void type(char letter) override {
        // A plain letter's key code is its ASCII value, so 'a' goes in as 97; the 0 means no
        // modifier is held.
        api_->process_key(session_, static_cast<unsigned char>(letter), 0);
        // A front end reads the menu after every key.
        RIME_STRUCT(RimeContext, context);
        // The context is dropped unread: fetching it puts the cost of building the menu into the
        // key's step. It is freed only after a successful get_context.
        if (api_->get_context(session_, &context)) api_->free_context(&context);
    }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        RimeCandidateListIterator it;
        std::memset(&it, 0, sizeof it);
        if (!api_->candidate_list_begin(session_, &it)) return out;
        // The size is tested first, so no candidate beyond the n-th is fetched, and n = 0 gives an
        // empty list.
        while (out.size() < n && api_->candidate_list_next(&it)) {
            out.emplace_back(it.candidate.text != nullptr ? it.candidate.text : "");
        }
        api_->candidate_list_end(&it);
        return out;
    }

private:
    RimeApi* api_;
    RimeSessionId session_;
};

}  // namespace

TypistResult make_rime_typist(const TypistSetup& setup) {
    RimeApi* api = rime_get_api();
    if (api == nullptr) return base::err(std::string("librime: no API"));
    // The traits take bare c_str() pointers, so these strings are static to outlive this call. A
    // later call overwrites them, and finalize() acts on the whole process, so keep to one typist
    // at a time.
    static std::string user, staging, logs;
    user = (setup.user_folder / "rime").string();
    staging = (setup.user_folder / "rime" / "build").string();
    logs = (setup.user_folder / "rime-logs").string();
    std::filesystem::create_directories(staging);
    std::filesystem::create_directories(logs);
    RIME_STRUCT(RimeTraits, traits);
    traits.shared_data_dir = VELTRANA_RIME_SHARED;
    traits.user_data_dir = user.c_str();
    traits.prebuilt_data_dir = VELTRANA_RIME_SHARED "/build";
    traits.staging_dir = staging.c_str();
    traits.distribution_name = "veltrana-eval";
    traits.distribution_code_name = "veltrana-eval";
    traits.distribution_version = "1";
    traits.app_name = "rime.veltrana-eval";
    traits.min_log_level = 2;
    traits.log_dir = logs.c_str();
    api->setup(&traits);
    api->initialize(&traits);
    const RimeSessionId session = api->create_session();
    // From here on each failure must undo what has been done so far, in reverse order: first the
    // session, if there is one, then the library.
    if (session == 0) {
        api->finalize();
        return base::err(std::string("librime: no session"));
    }
    if (!api->select_schema(session, "luna_pinyin_simp")) {
        api->destroy_session(session);
        api->finalize();
        return base::err(std::string("librime: the schema luna_pinyin_simp cannot be selected"));
    }
    return std::unique_ptr<Typist>(std::make_unique<RimeTypist>(api, session));
}

}  // namespace veltrana::tools::eval
