// libime, the pinyin engine of fcitx5, with its system dictionary and
// language model; the user dictionary and history start empty and nothing
// is selected, so it learns nothing.
#include "typist.hpp"

#include <libime/core/userlanguagemodel.h>
#include <libime/pinyin/pinyincontext.h>
#include <libime/pinyin/pinyindictionary.h>
#include <libime/pinyin/pinyinime.h>

#include <exception>

namespace veltrana::tools::eval {

namespace {

class LibimeTypist final : public Typist {
public:
    LibimeTypist() {
        auto dict = std::make_unique<libime::PinyinDictionary>();
        dict->load(libime::PinyinDictionary::SystemDict, VELTRANA_LIBIME_DICT, libime::PinyinDictFormat::Binary);
        auto model = std::make_unique<libime::UserLanguageModel>(VELTRANA_LIBIME_LM);
        ime_ = std::make_unique<libime::PinyinIME>(std::move(dict), std::move(model));
        // The context gets a plain pointer and does not own the engine, so the engine must be
        // built first and outlive it.
        context_ = std::make_unique<libime::PinyinContext>(ime_.get());
    }
    // Drops the context before the engine it points to. The member order below already gives this;
    // the explicit reset keeps it if the members are ever swapped.
    ~LibimeTypist() override { context_.reset(); }

    void begin_line() override { context_->clear(); }
    // The view covers the parameter itself and is valid only during this call.
    void type(char letter) override { context_->type(std::string_view(&letter, 1)); }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        for (const auto& c : context_->candidates()) {
            // Tested before adding, so n = 0 gives an empty list and the rest are never converted
            // to text.
            if (out.size() == n) break;
            out.push_back(c.toString());
        }
        return out;
    }

private:
    std::unique_ptr<libime::PinyinIME> ime_;
    std::unique_ptr<libime::PinyinContext> context_;
};

}  // namespace

TypistResult make_libime_typist(const TypistSetup&) {
    // The constructor loads the dictionary and the model; an exception from it becomes an error
    // value here, so the caller can report it as this engine's failure.
    try {
        return std::unique_ptr<Typist>(std::make_unique<LibimeTypist>());
    } catch (const std::exception& e) {
        return base::err(std::string("libime: ") + e.what());
    }
}

}  // namespace veltrana::tools::eval
