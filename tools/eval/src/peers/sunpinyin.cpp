// sunpinyin in quanpin with its system data; its user folder lies in a HOME
// that starts empty, and nothing is committed, so it learns nothing.
#include "typist.hpp"

#include <sunpinyin.h>

#include <algorithm>

namespace veltrana::tools::eval {

namespace {

// The default window handler prints; this one shows nothing.
class SilentWindow final : public CIMIWinHandler {
public:
    void commit(const TWCHAR*) override {}
    void updatePreedit(const IPreeditString*) override {}
    void updateCandidates(const ICandidateList*) override {}
    void updateStatus(int, int) override {}
    void throwBackKey(unsigned, unsigned, unsigned) override {}
};

// Encodes each TWCHAR as one whole code point and stops at `length` or at the first zero,
// whichever comes first. U+4F60 falls in the three-byte case: 0xE0 | 4, 0x80 | 0x3D and 0x80 |
// 0x20 give the bytes E4 BD A0.
std::string utf8_of(const TWCHAR* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && text[i] != 0; ++i) {
        const char32_t c = text[i];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Ties one session to its own silent window. The view is given the address of `window_`, so the
// object must stay where it was built; make_sunpinyin_typist hands it out by pointer. The
// destructor's body runs before the members are destroyed, so the handler still exists while the
// session is being destroyed.
class SunpinyinTypist final : public Typist {
public:
    explicit SunpinyinTypist(CIMIView* view) : view_(view) { view_->attachWinHandler(&window_); }
    ~SunpinyinTypist() override { CSunpinyinSessionFactory::getFactory().destroySession(view_); }

    void begin_line() override { view_->clearIC(); }
    void type(char letter) override {
        const unsigned c = static_cast<unsigned char>(letter);
        // The letter serves as both key code and key value, with no modifiers; the cast through
        // unsigned char keeps the value from being negative.
        view_->onKeyEvent(CKeyEvent(c, c, 0));
    }
    std::vector<std::string> candidates(std::size_t n) override {
        std::vector<std::string> out;
        wstring best;
        view_->getIC()->getBestSentence(best, 0);
        // The best sentence takes the first place, so it counts as the top candidate; an empty one
        // takes no place.
        if (!best.empty()) out.push_back(utf8_of(best.c_str(), best.size()));
        CCandidateList list;
        view_->getCandidateList(list, 0, static_cast<int>(n));
        for (int i = 0; i < list.size() && out.size() < n; ++i) {
            const TWCHAR* text = list.candiString(static_cast<unsigned>(i));
            if (text == nullptr) continue;
            std::string s = utf8_of(text, static_cast<std::size_t>(list.candiSize(static_cast<unsigned>(i))));
            // The list may repeat the best sentence or an earlier text. Such a repeat is skipped,
            // so it does not use up one of the n places.
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
        }
        // Fewer than n texts come back when the list is short or holds repeats; no second page is
        // asked for.
        return out;
    }

private:
    CIMIView* view_;
    SilentWindow window_;
};

}  // namespace

TypistResult make_sunpinyin_typist(const TypistSetup& setup) {
    const std::filesystem::path user = setup.user_folder / ".sunpinyin";
    std::filesystem::create_directories(user);
    // The user folder, the scheme and the window size are set on objects shared by the whole
    // process, and before createSession(), so that the session starts with them in place.
    ASimplifiedChinesePolicy::instance().setUserDataDir(user.string());
    CSunpinyinSessionFactory& factory = CSunpinyinSessionFactory::getFactory();
    factory.setPinyinScheme(CSunpinyinSessionFactory::QUANPIN);
    factory.setCandiWindowSize(10);
    CIMIView* view = factory.createSession();
    if (view == nullptr) return base::err(std::string("sunpinyin: no session (is sunpinyin-data installed?)"));
    return std::unique_ptr<Typist>(std::make_unique<SunpinyinTypist>(view));
}

}  // namespace veltrana::tools::eval
