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
                reply = protocol::ServerMessage{protocol::SessionOpened{session, {}}};
            } else if (const auto* key = std::get_if<protocol::Key>(&m.value)) {
                ++keys_seen;
                if (silent) continue;
                reply = protocol::ServerMessage{answer(session, key->event)};
            } else if (std::holds_alternative<protocol::Commit>(m.value)) {
                reply = protocol::ServerMessage{protocol::Committed{session, std::nullopt}};
                preedit_.clear();
            } else if (std::holds_alternative<protocol::Poll>(m.value)) {
                reply = protocol::ServerMessage{protocol::Update{session, {}, std::nullopt}};
            } else if (std::holds_alternative<protocol::SyncMode>(m.value)) {
                protocol::ModeSync sync;
                sync.session = session;
                sync.english = false;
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
        check(press(sink, context, VK_SPACE), "Space is eaten");
        check(doc.text == L"\u4F60\u597D", "Space commits 你好 into the document");
        check(!doc.composing, "the commit ends the composition");
        check(doc.selection_start == 2 && doc.selection_end == 2, "the caret stands after 你好");

        // An engine that stops answering costs the key its deadline, and
        // the key goes on to the application.
        step("silent engine");
        engine->silent = true;
        const int before = engine->keys_seen;
        const bool eaten = press(sink, context, 'B');
        check(engine->keys_seen > before, "the key reached the silent engine");
        check(!eaten, "a key the engine does not answer passes through");
        check(doc.text == L"\u4F60\u597D", "the unanswered key leaves the document as it was");
        sink->Release();
    }

    step("deactivate");
    check(SUCCEEDED(service->Deactivate()), "the text service deactivates");
    check(threads->key_sink == nullptr, "deactivation takes the key event sink back");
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
