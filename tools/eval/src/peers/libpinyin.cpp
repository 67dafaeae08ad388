// libpinyin with its system data and a user folder that starts empty; the
// options are those of its own front ends for full pinyin. Nothing is
// trained or saved.
#include "typist.hpp"

#include <pinyin.h>

#include <algorithm>

namespace veltrana::tools::eval {

namespace {

class LibpinyinTypist final : public Typist {
public:
    LibpinyinTypist(pinyin_context_t* context, pinyin_instance_t* instance) : context_(context), instance_(instance) {}
    ~LibpinyinTypist() override {
        pinyin_free_instance(instance_);
        pinyin_fini(context_);
    }

    void begin_line() override {
        pinyin_reset(instance_);
        typed_.clear();
    }
    // libpinyin parses the whole buffer again on every key, as its front
    // ends do, then guesses the sentence and the candidates.
    void type(char letter) override {
        typed_.push_back(letter);
        pinyin_parse_more_full_pinyins(instance_, typed_.c_str());
        pinyin_guess_sentence(instance_);
        pinyin_guess_candidates(instance_, 0, SORT_BY_PHRASE_LENGTH_AND_FREQUENCY);
    }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        char* sentence = nullptr;
        if (pinyin_get_sentence(instance_, 0, &sentence) && sentence != nullptr) {
            out.emplace_back(sentence);
            g_free(sentence);
        }
        guint count = 0;
        pinyin_get_n_candidate(instance_, &count);
        for (guint i = 0; i < count && out.size() < n; ++i) {
            lookup_candidate_t* candidate = nullptr;
            const gchar* text = nullptr;
            if (!pinyin_get_candidate(instance_, i, &candidate)) continue;
            if (!pinyin_get_candidate_string(instance_, candidate, &text) || text == nullptr) continue;
            if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
        }
        if (out.size() > n) out.resize(n);
        return out;
    }

private:
    pinyin_context_t* context_;
    pinyin_instance_t* instance_;
    std::string typed_;
};

}  // namespace

TypistResult make_libpinyin_typist(const TypistSetup& setup) {
    const std::filesystem::path user = setup.user_folder / "libpinyin";
    std::filesystem::create_directories(user);
    pinyin_context_t* context = pinyin_init(VELTRANA_LIBPINYIN_DATA, user.c_str());
    if (context == nullptr) return base::err(std::string("libpinyin: cannot load ") + VELTRANA_LIBPINYIN_DATA);
    pinyin_set_options(context, IS_PINYIN | USE_DIVIDED_TABLE | USE_RESPLIT_TABLE | DYNAMIC_ADJUST);
    pinyin_instance_t* instance = pinyin_alloc_instance(context);
    if (instance == nullptr) {
        pinyin_fini(context);
        return base::err(std::string("libpinyin: no instance"));
    }
    return std::unique_ptr<Typist>(std::make_unique<LibpinyinTypist>(context, instance));
}

}  // namespace veltrana::tools::eval
