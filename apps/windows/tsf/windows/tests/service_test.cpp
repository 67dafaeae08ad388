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

#include "guids.hpp"
#include "named_pipe.hpp"
#include "test_pipe_server.hpp"
#include "tsf_stubs.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/identity.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace {

namespace protocol = veltrana::platform::pipe::protocol;
namespace win = veltrana::tsf::win;

int failures = 0;

void check(bool condition, const char* what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// ---- the document ----------------------------------------------------------------------

struct Document {
    std::wstring text;
    LONG selection_start = 0;
    LONG selection_end = 0;
    bool composing = false;
    ITfCompositionSink* composition_sink = nullptr;
};

template <typename Self>
class Counted {
public:
    ULONG add() { return ++references_; }
    ULONG drop(Self* self) {
        const ULONG left = --references_;
        if (left == 0) delete self;
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

#define COUNTED_IUNKNOWN(Self)                                              \
    ULONG STDMETHODCALLTYPE AddRef() override { return count_.add(); }      \
    ULONG STDMETHODCALLTYPE Release() override { return count_.drop(this); } \
    Counted<Self> count_;

class FakeRange final : public StubITfRange {
public:
    FakeRange(Document& doc, LONG start, LONG end) : doc_(doc), start_(start), end_(end) {}
    virtual ~FakeRange() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfRange)) {
            *out = static_cast<ITfRange*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeRange)

    HRESULT STDMETHODCALLTYPE GetText(TfEditCookie, DWORD, WCHAR* text, ULONG max, ULONG* got) override {
        const LONG end = std::min<LONG>(end_, start_ + static_cast<LONG>(max));
        const LONG n = std::max<LONG>(0, end - start_);
        doc_.text.copy(text, static_cast<std::size_t>(n), static_cast<std::size_t>(start_));
        *got = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetText(TfEditCookie, DWORD, const WCHAR* text, LONG count) override {
        const std::wstring put = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
        doc_.text.replace(static_cast<std::size_t>(start_), static_cast<std::size_t>(end_ - start_), put);
        end_ = start_ + static_cast<LONG>(put.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShiftStart(TfEditCookie, LONG want, LONG* got, const TF_HALTCOND*) override {
        const LONG moved = std::clamp<LONG>(start_ + want, 0, static_cast<LONG>(doc_.text.size()));
        *got = moved - start_;
        start_ = moved;
        if (end_ < start_) end_ = start_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShiftEnd(TfEditCookie, LONG want, LONG* got, const TF_HALTCOND*) override {
        const LONG moved = std::clamp<LONG>(end_ + want, 0, static_cast<LONG>(doc_.text.size()));
        *got = moved - end_;
        end_ = moved;
        if (start_ > end_) start_ = end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Collapse(TfEditCookie, TfAnchor anchor) override {
        if (anchor == TF_ANCHOR_START) {
            end_ = start_;
        } else {
            start_ = end_;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEmpty(TfEditCookie, WINBOOL* empty) override {
        *empty = start_ == end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(ITfRange** out) override {
        *out = new FakeRange(doc_, start_, end_);
        return S_OK;
    }

    LONG start() const { return start_; }
    LONG end() const { return end_; }

private:
    Document& doc_;
    LONG start_;
    LONG end_;
};

class FakeComposition final : public StubITfComposition {
public:
    FakeComposition(Document& doc, FakeRange* range) : doc_(doc), range_(range) {}
    virtual ~FakeComposition() { range_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfComposition)) {
            *out = static_cast<ITfComposition*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeComposition)

    HRESULT STDMETHODCALLTYPE GetRange(ITfRange** out) override {
        range_->AddRef();
        *out = range_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndComposition(TfEditCookie) override {
        doc_.composing = false;
        if (doc_.composition_sink != nullptr) doc_.composition_sink->Release();
        doc_.composition_sink = nullptr;
        return S_OK;
    }

private:
    Document& doc_;
    FakeRange* range_;
};

class FakeDocumentMgr;

class FakeContext final : public StubITfContext, public StubITfInsertAtSelection, public StubITfContextComposition {
public:
    explicit FakeContext(Document& doc) : doc_(doc) {}
    virtual ~FakeContext() = default;

    void set_document_manager(ITfDocumentMgr* manager) { manager_ = manager; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfContext)) {
            *out = static_cast<ITfContext*>(this);
        } else if (IsEqualIID(riid, IID_ITfInsertAtSelection)) {
            *out = static_cast<ITfInsertAtSelection*>(this);
        } else if (IsEqualIID(riid, IID_ITfContextComposition)) {
            *out = static_cast<ITfContextComposition*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    COUNTED_IUNKNOWN(FakeContext)

    // ITfContext
    HRESULT STDMETHODCALLTYPE RequestEditSession(TfClientId, ITfEditSession* session, DWORD, HRESULT* result) override {
        ++edit_sessions;
        *result = session->DoEditSession(++cookie_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(TfEditCookie, ULONG, ULONG count, TF_SELECTION* selection,
                                           ULONG* fetched) override {
        if (count == 0) return E_INVALIDARG;
        selection[0].range = new FakeRange(doc_, doc_.selection_start, doc_.selection_end);
        selection[0].style.ase = TF_AE_NONE;
        selection[0].style.fInterimChar = FALSE;
        *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSelection(TfEditCookie, ULONG count, const TF_SELECTION* selection) override {
        if (count == 0 || selection[0].range == nullptr) return E_INVALIDARG;
        const auto* range = static_cast<FakeRange*>(selection[0].range);
        doc_.selection_start = range->start();
        doc_.selection_end = range->end();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** out) override {
        *out = manager_;
        if (manager_ != nullptr) manager_->AddRef();
        return manager_ != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(TF_STATUS* status) override {
        status->dwDynamicFlags = 0;
        status->dwStaticFlags = 0;
        return S_OK;
    }

    // ITfInsertAtSelection
    HRESULT STDMETHODCALLTYPE InsertTextAtSelection(TfEditCookie, DWORD flags, const WCHAR* text, LONG count,
                                                    ITfRange** out) override {
        if ((flags & TF_IAS_QUERYONLY) != 0) {
            *out = new FakeRange(doc_, doc_.selection_start, doc_.selection_end);
            return S_OK;
        }
        const std::wstring put = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
        doc_.text.replace(static_cast<std::size_t>(doc_.selection_start),
                          static_cast<std::size_t>(doc_.selection_end - doc_.selection_start), put);
        const LONG end = doc_.selection_start + static_cast<LONG>(put.size());
        *out = new FakeRange(doc_, doc_.selection_start, end);
        doc_.selection_start = doc_.selection_end = end;
        return S_OK;
    }

    // ITfContextComposition
    HRESULT STDMETHODCALLTYPE StartComposition(TfEditCookie, ITfRange* range, ITfCompositionSink* sink,
                                               ITfComposition** out) override {
        const auto* at = static_cast<FakeRange*>(range);
        doc_.composing = true;
        if (sink != nullptr) sink->AddRef();
        doc_.composition_sink = sink;
        *out = new FakeComposition(doc_, new FakeRange(doc_, at->start(), at->end()));
        return S_OK;
    }

    int edit_sessions = 0;

private:
    Document& doc_;
    ITfDocumentMgr* manager_ = nullptr;
    TfEditCookie cookie_ = 0;
};

class FakeDocumentMgr final : public StubITfDocumentMgr {
public:
    explicit FakeDocumentMgr(FakeContext* context) : context_(context) {}
    virtual ~FakeDocumentMgr() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfDocumentMgr)) {
            *out = static_cast<ITfDocumentMgr*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeDocumentMgr)

    HRESULT STDMETHODCALLTYPE GetTop(ITfContext** out) override {
        context_->AddRef();
        *out = context_;
        return S_OK;
    }

private:
    FakeContext* context_;
};

class FakeThreadMgr final : public StubITfThreadMgr, public StubITfKeystrokeMgr, public StubITfSource {
public:
    explicit FakeThreadMgr(ITfDocumentMgr* focus) : focus_(focus) {}
    virtual ~FakeThreadMgr() {
        if (key_sink != nullptr) key_sink->Release();
        for (auto* sink : sinks_) {
            if (sink != nullptr) sink->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfThreadMgr)) {
            *out = static_cast<ITfThreadMgr*>(this);
        } else if (IsEqualIID(riid, IID_ITfKeystrokeMgr)) {
            *out = static_cast<ITfKeystrokeMgr*>(this);
        } else if (IsEqualIID(riid, IID_ITfSource)) {
            *out = static_cast<ITfSource*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    COUNTED_IUNKNOWN(FakeThreadMgr)

    // ITfThreadMgr
    HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** out) override {
        focus_->AddRef();
        *out = focus_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsThreadFocus(WINBOOL* focus) override {
        *focus = TRUE;
        return S_OK;
    }

    // ITfKeystrokeMgr
    HRESULT STDMETHODCALLTYPE AdviseKeyEventSink(TfClientId, ITfKeyEventSink* sink, WINBOOL) override {
        if (key_sink != nullptr) return CONNECT_E_ADVISELIMIT;
        sink->AddRef();
        key_sink = sink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnadviseKeyEventSink(TfClientId) override {
        if (key_sink == nullptr) return CONNECT_E_NOCONNECTION;
        key_sink->Release();
        key_sink = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreserveKey(TfClientId, REFGUID, const TF_PRESERVEDKEY*, const WCHAR*, ULONG) override {
        ++preserved;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnpreserveKey(REFGUID, const TF_PRESERVEDKEY*) override { return S_OK; }

    // ITfSource
    HRESULT STDMETHODCALLTYPE AdviseSink(REFIID, IUnknown* sink, DWORD* cookie) override {
        sink->AddRef();
        sinks_.push_back(sink);
        *cookie = static_cast<DWORD>(sinks_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD cookie) override {
        if (cookie == 0 || cookie > sinks_.size() || sinks_[cookie - 1] == nullptr) return CONNECT_E_NOCONNECTION;
        sinks_[cookie - 1]->Release();
        sinks_[cookie - 1] = nullptr;
        return S_OK;
    }

    ITfKeyEventSink* key_sink = nullptr;
    int preserved = 0;

private:
    ITfDocumentMgr* focus_;
    std::vector<IUnknown*> sinks_;
};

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

    if (failures != 0) {
        std::printf("%d failures\n", failures);
        return 1;
    }
    std::printf("text service under COM: all checks passed\n");
    return 0;
}
