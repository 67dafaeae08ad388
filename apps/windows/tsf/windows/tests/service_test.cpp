// The text service as the framework meets it: created through
// CoCreateInstance from the registered DLL, activated on a thread manager of
// this program's own, and fed keys through the key event sink it advises,
// against an engine in this same program that speaks the pipe protocol.
// The program is run as veltrana-server.exe beside the DLL, so that the
// DLL's check of the pipe's server accepts it.

#include <windows.h>
#include <msctf.h>
#include <sddl.h>

#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checks.hpp"
#include "guids.hpp"
#include "named_pipe.hpp"
#include "test_pipe_server.hpp"
#include "fake_framework.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace {

namespace protocol = veltrana::platform::pipe::protocol;
namespace win = veltrana::tsf::win;

using win_checks::check;

using namespace tsf_fakes;

// ---- the engine ------------------------------------------------------------------------

// Turns letters into a preedit and "nihao" with Space into 你好; keys go
// unanswered while `silent` is set.
class TestEngine {
public:
    // The first instance of the pipe exists before the text service looks
    // for it.
    explicit TestEngine(std::wstring name) : name_(std::move(name)), first_(win::testing::create_engine_pipe(name_, PIPE_UNLIMITED_INSTANCES)) {
        check(first_ != INVALID_HANDLE_VALUE, "the engine's pipe is created");
        thread_ = std::thread([this] { serve(); });
    }
    // Ends the engine's thread when it can. One still waiting on the pipe
    // is left to the end of the process, and the engine with it: the test
    // must not wait on the pipe's goodwill.
    void stop() {
        stop_ = true;
        HANDLE late = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
        for (int i = 0; i < 50 && !finished_; ++i) Sleep(100);
        if (finished_) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }

    std::atomic<bool> silent{false};
    std::atomic<int> keys_seen{0};
    std::atomic<int> positions_seen{0};

private:
    void serve() {
        serve_all();
        finished_ = true;
    }

    void serve_all() {
        // A bounded number of connections: the text service reconnects after
        // a missed deadline.
        for (int connection = 0; connection < 8 && !stop_; ++connection) {
            HANDLE pipe = connection == 0 ? first_ : win::testing::create_engine_pipe(name_, PIPE_UNLIMITED_INSTANCES);
            if (pipe == INVALID_HANDLE_VALUE) return;
            if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
                if (!stop_) serve_one(pipe);
            }
            DisconnectNamedPipe(pipe);
            CloseHandle(pipe);
        }
    }

    void serve_one(HANDLE pipe) {
        win::testing::ServerStream stream(pipe);
        for (int message = 0; message < 1000 && !stop_; ++message) {
            auto request = veltrana::platform::pipe::read_frame<protocol::ClientMessage>(stream);
            if (!request || !*request) return;
            const protocol::ClientMessage& m = **request;
            const std::uint64_t session = m.session();
            std::optional<protocol::ServerMessage> reply;
            if (std::holds_alternative<protocol::OpenSession>(m.value)) {
                // The engine's settings as it ships them: the built-in English mode on.
                reply = protocol::ServerMessage{protocol::SessionOpened{session, protocol::default_input_settings()}};
            } else if (const auto* key = std::get_if<protocol::Key>(&m.value)) {
                ++keys_seen;
                if (silent) continue;
                reply = protocol::ServerMessage{answer(session, key->event)};
            } else if (std::holds_alternative<protocol::PositionCandidates>(m.value)) {
                ++positions_seen;
            } else if (std::holds_alternative<protocol::Commit>(m.value)) {
                reply = protocol::ServerMessage{protocol::Committed{session, std::nullopt}};
                preedit_.clear();
            } else if (std::holds_alternative<protocol::Poll>(m.value)) {
                reply = protocol::ServerMessage{protocol::Update{session, {}, std::nullopt}};
            } else if (std::holds_alternative<protocol::SyncMode>(m.value)) {
                protocol::ModeSync sync;
                sync.session = session;
                sync.english = false;
                sync.input = protocol::default_input_settings();
                reply = protocol::ServerMessage{sync};
            }
            if (reply && !veltrana::platform::pipe::write_frame(stream, *reply)) return;
        }
    }

    protocol::KeyResult answer(std::uint64_t session, const protocol::KeyEvent& key) {
        protocol::KeyResult result;
        result.session = session;
        const char32_t c = key.character.value_or(0);
        if (c >= U'a' && c <= U'z') {
            preedit_.push_back(static_cast<char>(c));
        } else if (c == U' ' && !preedit_.empty()) {
            result.commit = preedit_ == "nihao" ? std::string("你好") : preedit_;
            preedit_.clear();
        } else {
            result.outcome = protocol::KeyOutcome::Passthrough;
            return result;
        }
        if (!preedit_.empty()) {
            result.frame.preedit.push_back(protocol::PreeditSegment{preedit_, {}});
            result.frame.cursor = preedit_.size();
            // The word typed so far, and the letters themselves.
            protocol::Candidate word;
            word.text = preedit_ == "nihao" ? std::string("你好") : preedit_ + "?";
            protocol::Candidate letters;
            letters.text = preedit_;
            result.frame.candidates.items = {word, letters};
        }
        return result;
    }

    std::wstring name_;
    HANDLE first_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
    std::string preedit_;
};

// ---- the keys --------------------------------------------------------------------------

// Down (test phase, then for real) and up, as the framework asks; whether
// the press was eaten.
bool press(ITfKeyEventSink* sink, ITfContext* context, WPARAM key) {
    BOOL eaten = FALSE;
    sink->OnTestKeyDown(context, key, 1, &eaten);
    if (eaten) {
        eaten = FALSE;
        sink->OnKeyDown(context, key, 1, &eaten);
    }
    BOOL up_eaten = FALSE;
    sink->OnTestKeyUp(context, key, 0xC0000001, &up_eaten);
    return eaten != FALSE;
}

// The composition carries the text service's input attribute, by the atom
// the framework's category manager gives its GUID.
void check_underline(const FakeProperty& attribute) {
    check(attribute.values_set > 0, "the composition gets a display attribute");
    check(attribute.type == VT_I4, "the display attribute is an atom");
    check(attribute.start == 0 && attribute.end == 5, "the display attribute covers the whole composition");
    ITfCategoryMgr* categories = nullptr;
    GUID named{};
    if (SUCCEEDED(CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfCategoryMgr,
                                   reinterpret_cast<void**>(&categories)))) {
        categories->GetGUID(static_cast<TfGuidAtom>(attribute.atom), &named);
        categories->Release();
    }
    check(IsEqualGUID(named, win::guid_display_attribute_input), "the atom names the input display attribute");
}

std::wstring bstr_text(BSTR text) {
    std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"(none)";
    SysFreeString(text);
    return out;
}

// The candidates of "nihao" as the application reads them from the element
// the text service began.
void check_candidate_element(FakeThreadMgr& threads, ITfDocumentMgr* document) {
    check(threads.ui_begun == 1 && threads.ui_element != nullptr, "the candidates are published as one UI element");
    check(threads.ui_updates == 5, "each of the five letters' frames updates the element once");
    if (threads.ui_element == nullptr) return;
    ITfCandidateListUIElement* list = nullptr;
    threads.ui_element->QueryInterface(win::iid_itf_candidate_list_ui_element, reinterpret_cast<void**>(&list));
    check(list != nullptr, "the element is a candidate list");
    if (list == nullptr) return;

    UINT count = 0;
    check(list->GetCount(&count) == S_OK && count == 2, "the element holds the frame's two candidates");
    BSTR text = nullptr;
    list->GetString(0, &text);
    check(bstr_text(text) == L"\u4F60\u597D", "the first candidate is 你好");
    text = nullptr;
    list->GetString(1, &text);
    check(bstr_text(text) == L"nihao", "the second candidate is the letters");
    text = nullptr;
    check(list->GetString(2, &text) == E_INVALIDARG && text == nullptr, "no candidate past the count");
    UINT selection = 9;
    check(list->GetSelection(&selection) == S_OK && selection == 0, "the highlight is the first candidate");
    DWORD flags = 0;
    check(list->GetUpdatedFlags(&flags) == S_OK && flags == 0x3F, "every part is reported as updated");
    ITfDocumentMgr* named = nullptr;
    check(list->GetDocumentMgr(&named) == S_OK && named == document, "the element names the typed-in document");
    if (named != nullptr) named->Release();
    GUID guid{};
    check(list->GetGUID(&guid) == S_OK && IsEqualGUID(guid, win::guid_candidate_list_element), "the element's GUID");
    text = nullptr;
    list->GetDescription(&text);
    check(bstr_text(text) == L"\u5C9A\u6816\u5019\u9009", "the element is described as 岚栖候选");
    UINT index = 7;
    UINT pages = 0;
    check(list->GetPageIndex(nullptr, 0, nullptr) == E_POINTER, "the page count must have somewhere to go");
    check(list->GetPageIndex(&index, 1, &pages) == S_OK && pages == 1 && index == 0, "one page, starting at 0");
    UINT page = 7;
    check(list->GetCurrentPage(&page) == S_OK && page == 0, "the current page is the first");
    BOOL shown = FALSE;
    check(list->IsShown(&shown) == S_OK && shown, "the text service draws the candidates itself");
    list->Release();
}

// An application that draws the candidates: the element is begun not shown,
// and the engine is not told where to put a window of its own.
void check_drawn_by_application(FakeThreadMgr& threads, ITfKeyEventSink* sink, ITfContext* context,
                                const TestEngine& engine) {
    threads.draws_candidates = true;
    const int positions = engine.positions_seen;
    const int begun = threads.ui_begun;
    press(sink, context, 'N');
    press(sink, context, 'I');
    check(threads.ui_begun == begun + 1 && threads.ui_element != nullptr, "the element is begun for the new input");
    if (threads.ui_element != nullptr) {
        BOOL shown = TRUE;
        threads.ui_element->IsShown(&shown);
        check(!shown, "the element knows the application draws it");
    }
    // The Space's answer comes after every message sent before it.
    press(sink, context, VK_SPACE);
    check(engine.positions_seen == positions, "no candidate position is sent for an application that draws them");
    check(threads.ui_element == nullptr, "the commit ends the element");
    threads.draws_candidates = false;
}

std::wstring text_of(HRESULT (STDMETHODCALLTYPE ITfLangBarItemButton::*read)(BSTR*), ITfLangBarItemButton* button) {
    BSTR text = nullptr;
    if (FAILED((button->*read)(&text)) || text == nullptr) return L"(none)";
    std::wstring out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

std::wstring button_text(ITfLangBarItemButton* button) { return text_of(&ITfLangBarItemButton::GetText, button); }

// The mode button the bar was given: what it shows, and a left click that
// switches the mode and tells the bar. Returns the button, still held.
ITfLangBarItemButton* check_lang_bar(FakeThreadMgr& threads) {
    check(threads.bar_items.size() == 1, "activation puts one mode button on the language bar");
    if (threads.bar_items.size() != 1) return nullptr;
    check(threads.bar_sink_advised, "the button takes the bar's sink");
    ITfLangBarItemButton* button = nullptr;
    threads.bar_items[0]->QueryInterface(win::iid_itf_lang_bar_item_button, reinterpret_cast<void**>(&button));
    check(button != nullptr, "the bar's item is a button");
    if (button == nullptr) return nullptr;

    TF_LANGBARITEMINFO info{};
    check(button->GetInfo(&info) == S_OK, "the button describes itself");
    check(IsEqualCLSID(info.clsidService, win::clsid_text_service), "the button names the text service");
    check(IsEqualGUID(info.guidItem, win::guid_lang_bar_mode_button), "the button is the input-mode item");
    check(info.dwStyle == 0x00010000 && info.ulSort == 0, "a plain button, sorted first");
    check(std::wcscmp(info.szDescription, L"\u5C9A\u6816\u4E2D\u82F1\u6A21\u5F0F") == 0,
          "the button is described as 岚栖中英模式");
    DWORD status = 9;
    check(button->GetStatus(&status) == S_OK && status == 0, "the button is enabled and shown");
    check(button_text(button) == L"\u4E2D", "in Chinese mode the button shows 中");
    const std::wstring tooltip = text_of(&ITfLangBarItemButton::GetTooltipString, button);
    check(!tooltip.empty() && tooltip != L"(none)", "the tooltip explains the switch");

    HICON icon = nullptr;
    check(button->GetIcon(&icon) == S_OK && icon != nullptr, "the button has an icon");
    if (icon != nullptr) {
        ICONINFO parts{};
        BITMAP bitmap{};
        if (GetIconInfo(icon, &parts)) {
            GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap);
            DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
        }
        check(bitmap.bmWidth == 16 && bitmap.bmHeight == 16, "the icon is 16 pixels at 96 dpi");
        DestroyIcon(icon);
    }

    const RECT area{0, 0, 16, 16};
    const int updates = threads.bar_sink->updates;
    check(button->OnClick(TF_LBI_CLK_LEFT, POINT{4, 4}, &area) == S_OK, "a left click is taken");
    // 英 or EN, as the system's language has it.
    const std::wstring english = button_text(button);
    check(english == L"\u82F1" || english == L"EN", "a left click switches to English, and the button shows it");
    check(threads.bar_sink->updates > updates && threads.bar_sink->last_flags == 0x00010001,
          "the bar is told that the icon and status changed");
    button->OnClick(TF_LBI_CLK_LEFT, POINT{4, 4}, &area);
    check(button_text(button) == L"\u4E2D", "a second click switches back to Chinese");

    ITfSource* source = nullptr;
    button->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source));
    check(source != nullptr, "the button is a source of its sink");
    if (source != nullptr) {
        DWORD cookie = 0;
        check(source->AdviseSink(IID_ITfLangBarItemMgr, threads.bar_sink, &cookie) == E_NOINTERFACE,
              "only the item sink is advised");
        check(source->AdviseSink(IID_ITfLangBarItemSink, nullptr, &cookie) == E_POINTER, "a null sink is refused");
        source->Release();
    }
    return button;
}

}  // namespace

// Where the program stands, on stderr at once: a run that hangs shows its
// last step.
void step(const char* what) { std::fprintf(stderr, "step: %s\n", what); }

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("FAIL: COM starts\n");
        return 1;
    }
    // This program stands where the engine would be started from: the
    // installer's marker keeps the text service from starting it.
    HANDLE installer = CreateMutexW(nullptr, FALSE, L"Global\\VeltranaInstaller");

    auto name = win::own_pipe_name();
    check(static_cast<bool>(name), "the pipe name is built");
    if (!name) return 1;
    auto* engine = new TestEngine(*name);

    step("create");
    ITfTextInputProcessor* service = nullptr;
    const HRESULT created = CoCreateInstance(win::clsid_text_service, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ITfTextInputProcessor, reinterpret_cast<void**>(&service));
    check(SUCCEEDED(created) && service != nullptr, "CoCreateInstance makes the text service from the registered DLL");
    if (service == nullptr) {
        std::printf("  CoCreateInstance: 0x%08lX\n", static_cast<unsigned long>(created));
        engine->stop();
        return 1;
    }

    Document doc;
    auto* context = new FakeContext(doc);
    auto* manager = new FakeDocumentMgr(context);
    context->set_document_manager(manager);
    auto* threads = new FakeThreadMgr(manager);

    step("activate");
    check(SUCCEEDED(service->Activate(threads, 7)), "the text service activates");
    ITfLangBarItemButton* kept_button = nullptr;
    step("type");
    check(threads->key_sink != nullptr, "activation advises the key event sink");
    if (threads->key_sink != nullptr) {
        ITfKeyEventSink* sink = threads->key_sink;
        sink->AddRef();
        bool all_eaten = true;
        for (WPARAM key : {'N', 'I', 'H', 'A', 'O'}) all_eaten = press(sink, context, key) && all_eaten;
        check(all_eaten, "the letters of nihao are eaten");
        check(doc.composing, "the letters start a composition");
        check(doc.text == L"nihao", "the composition shows the preedit");
        check_underline(*context->attribute);
        check_candidate_element(*threads, manager);
        check(press(sink, context, VK_SPACE), "Space is eaten");
        check(doc.text == L"\u4F60\u597D", "Space commits 你好 into the document");
        check(!doc.composing, "the commit ends the composition");
        check(doc.selection_start == 2 && doc.selection_end == 2, "the caret stands after 你好");
        check(threads->ui_element == nullptr && threads->ui_ended == 1, "the commit ends the candidate element");
        check(engine->positions_seen > 0, "the engine is told where its candidate window goes");

        step("language bar");
        kept_button = check_lang_bar(*threads);

        step("candidates drawn by the application");
        check_drawn_by_application(*threads, sink, context, *engine);

        // An engine that stops answering costs the key its deadline, and
        // the key goes on to the application.
        step("silent engine");
        engine->silent = true;
        const int before = engine->keys_seen;
        const std::wstring text_before = doc.text;
        const bool eaten = press(sink, context, 'B');
        check(engine->keys_seen > before, "the key reached the silent engine");
        check(!eaten, "a key the engine does not answer passes through");
        check(doc.text == text_before, "the unanswered key leaves the document as it was");
        sink->Release();
    }

    step("deactivate");
    check(SUCCEEDED(service->Deactivate()), "the text service deactivates");
    check(threads->key_sink == nullptr, "deactivation takes the key event sink back");
    check(threads->bar_items.empty() && threads->bar_items_removed == 1, "deactivation takes the button off the bar");
    if (kept_button != nullptr) {
        // The bar may hold a button past the text service's time on the
        // thread; it still answers, from nothing of the service's.
        TF_LANGBARITEMINFO info{};
        check(kept_button->GetInfo(&info) == S_OK && button_text(kept_button) != L"(none)",
              "a button kept past deactivation still answers");
        check(kept_button->OnClick(TF_LBI_CLK_LEFT, POINT{0, 0}, nullptr) == S_OK,
              "a click on a button kept past deactivation does nothing");
        kept_button->Release();
    }
    service->Release();
    threads->Release();
    manager->Release();
    context->Release();
    step("engine stops");
    engine->stop();
    step("done");
    if (installer != nullptr) CloseHandle(installer);
    CoUninitialize();

    return win_checks::finish("text service under COM: all checks passed");
}
