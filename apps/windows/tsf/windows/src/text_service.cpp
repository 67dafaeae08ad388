/*
 * Provides the COM object through which the text framework reaches the portable input rules.
 * Activate builds a TsfHost and a tsf::TextService over it, and Deactivate takes them down again.
 * In between, key questions go through `key` and most notices through `guarded`; both do nothing
 * while no service is active. Calls into the rules run inside try blocks, because an exception
 * must not cross a COM method. The object lives by its reference count and can be activated again
 * after a deactivation.
 */
#include "text_service.hpp"

#include <msctf.h>

#include <atomic>
#include <memory>
#include <new>

#include "display_attribute.hpp"
#include "guids.hpp"
#include "key_sink/key_sink.hpp"
#include "mode/mode.hpp"
#include "module.hpp"
#include "preserved/preserved.hpp"
#include "processor/processor.hpp"
#include "tsf_context.hpp"
#include "tsf_host.hpp"
#include "tsf_interfaces.hpp"

namespace veltrana::tsf::win {
namespace {

// What client_ holds outside an activation; Deactivate and both failure paths of Activate put it
// back.
constexpr TfClientId no_client = 0;

host::Guid from_guid(REFGUID g) {
    host::Guid out;
    out.data1 = g.Data1;
    out.data2 = g.Data2;
    out.data3 = g.Data3;
    for (int i = 0; i < 8; ++i) out.data4[i] = g.Data4[i];
    return out;
}

// The text input processor the framework activates on each thread, and the
// sinks it advises: every call goes to the portable rules over a TsfHost.
class TextService final : public ITfTextInputProcessor,
                          public ITfKeyEventSink,
                          public ITfDisplayAttributeProvider,
                          public ITfThreadFocusSink,
                          public ITfInputProcessorProfileActivationSink,
                          public ITfCompartmentEventSink {
public:
    // Paired with release_live_object in the destructor, so the object is counted for its whole
    // life.
    TextService() { add_live_object(); }
    TextService(const TextService&) = delete;
    TextService& operator=(const TextService&) = delete;

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // COM compares objects by their IUnknown pointer, so that request must give the same
        // address each time. Each base has its own IUnknown, which is why the cast goes through
        // one fixed base.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfTextInputProcessor)) {
            *out = static_cast<ITfTextInputProcessor*>(this);
        } else if (IsEqualIID(riid, IID_ITfKeyEventSink)) {
            *out = static_cast<ITfKeyEventSink*>(this);
        } else if (IsEqualIID(riid, iid_itf_display_attribute_provider)) {
            *out = static_cast<ITfDisplayAttributeProvider*>(this);
        } else if (IsEqualIID(riid, IID_ITfThreadFocusSink)) {
            *out = static_cast<ITfThreadFocusSink*>(this);
        } else if (IsEqualIID(riid, IID_ITfInputProcessorProfileActivationSink)) {
            *out = static_cast<ITfInputProcessorProfileActivationSink*>(this);
        } else if (IsEqualIID(riid, IID_ITfCompartmentEventSink)) {
            *out = static_cast<ITfCompartmentEventSink*>(this);
        } else {
            // *out is already null here, as COM asks of a refused interface.
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the members are gone after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // ---- ITfTextInputProcessor
    HRESULT STDMETHODCALLTYPE Activate(ITfThreadMgr* thread_manager, TfClientId client) override {
        if (thread_manager == nullptr) return E_INVALIDARG;
        // A second activation ends the first one properly. Otherwise the assignment to host_ below
        // would destroy the host that the old service still refers to.
        if (service_) Deactivate();
        // All entries are this same object, seen through a different base each time.
        Sinks sinks;
        sinks.key = this;
        sinks.thread_focus = this;
        sinks.profile_activation = this;
        sinks.compartment = this;
        host_ = std::make_unique<TsfHost>(thread_manager, client, sinks);
        // The service keeps working on *host_, so the host is created first. service_ and client_
        // are both set before processor::activate runs, so a callback that arrives during it finds
        // them in place.
        service_ = std::make_unique<tsf::TextService>(*host_);
        client_ = client;
        try {
            // A returned error and an exception end the same way: service before host, the client
            // id cleared, and E_FAIL. Only the returned error has a text to log.
            if (auto started = processor::activate(*service_, client); !started) {
                log_line("TSF 激活失败: " + started.error().text);
                service_.reset();
                host_.reset();
                client_ = no_client;
                return E_FAIL;
            }
        } catch (...) {
            service_.reset();
            host_.reset();
            client_ = no_client;
            return E_FAIL;
        }
        return S_OK;
    }

    // Can be called when nothing is active, and reports S_OK even if the rules threw. The service
    // goes before the host it refers to.
    HRESULT STDMETHODCALLTYPE Deactivate() override {
        if (service_) {
            try {
                processor::deactivate(*service_);
            } catch (...) {
                // Nothing may escape into the host; the objects go all the same.
            }
        }
        service_.reset();
        host_.reset();
        client_ = no_client;
        return S_OK;
    }

    // ---- ITfKeyEventSink
    HRESULT STDMETHODCALLTYPE OnSetFocus(BOOL foreground) override {
        return guarded([&] { key_sink::set_focus(*service_, foreground != FALSE); });
    }
    HRESULT STDMETHODCALLTYPE OnTestKeyDown(ITfContext* context, WPARAM wparam, LPARAM lparam, BOOL* eaten) override {
        // Only asks whether the key would be taken; OnKeyDown is the call that acts on it. The
        // context is wrapped anew for each call with the current client id.
        return key(eaten, [&] {
            return key_sink::test_key(*service_, wrap_context(context, client_), static_cast<std::uint32_t>(wparam),
                                      static_cast<std::uint32_t>(lparam));
        });
    }
    HRESULT STDMETHODCALLTYPE OnTestKeyUp(ITfContext*, WPARAM wparam, LPARAM, BOOL* eaten) override {
        // The rules are told of the release, but the answer is fixed at false, so the application
        // still receives it.
        return key(eaten, [&] {
            key_sink::key_up(*service_, static_cast<std::uint32_t>(wparam));
            return false;
        });
    }
    HRESULT STDMETHODCALLTYPE OnKeyDown(ITfContext* context, WPARAM wparam, LPARAM lparam, BOOL* eaten) override {
        return key(eaten, [&] {
            return key_sink::key_down(*service_, wrap_context(context, client_), static_cast<std::uint32_t>(wparam),
                                      static_cast<std::uint32_t>(lparam));
        });
    }
    HRESULT STDMETHODCALLTYPE OnKeyUp(ITfContext* context, WPARAM wparam, LPARAM lparam, BOOL* eaten) override {
        // The test and the real call share one path, so key_sink::key_up has to bear hearing of
        // the same release twice.
        return OnTestKeyUp(context, wparam, lparam, eaten);
    }
    HRESULT STDMETHODCALLTYPE OnPreservedKey(ITfContext* context, REFGUID guid, BOOL* eaten) override {
        return key(eaten, [&] {
            // A preserved key is identified by the GUID it was registered under, not by a key
            // code.
            return preserved::preserved_key(*service_, wrap_context(context, client_), from_guid(guid));
        });
    }

    // ---- ITfDisplayAttributeProvider
    HRESULT STDMETHODCALLTYPE EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** out) override {
        // Neither this method nor the next looks at service_, so they also answer on an instance
        // that was never activated.
        return enum_display_attributes(out);
    }
    HRESULT STDMETHODCALLTYPE GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** out) override {
        return display_attribute_info(guid, out);
    }

    // ---- ITfThreadFocusSink
    HRESULT STDMETHODCALLTYPE OnSetThreadFocus() override {
        return guarded([&] { mode::on_thread_focus(*service_, true); });
    }
    HRESULT STDMETHODCALLTYPE OnKillThreadFocus() override {
        return guarded([&] { mode::on_thread_focus(*service_, false); });
    }

    // ---- ITfInputProcessorProfileActivationSink
    HRESULT STDMETHODCALLTYPE OnActivated(DWORD, LANGID, REFCLSID clsid, REFGUID, REFGUID profile, HKL,
                                          DWORD flags) override {
        // The class and the profile must both match. Notices about other profiles are passed on
        // too, with `own` false.
        const bool own = IsEqualCLSID(clsid, clsid_text_service) && IsEqualGUID(profile, guid_profile);
        // The thread id stands for the session. The call takes no service, so it bypasses
        // `guarded` and goes through even while none is active.
        const std::uint64_t session = GetCurrentThreadId();
        try {
            mode::on_profile_activated(session, (flags & TF_IPSINK_FLAG_ACTIVE) != 0, own);
        } catch (...) {
        }
        return S_OK;
    }

    // ---- ITfCompartmentEventSink
    HRESULT STDMETHODCALLTYPE OnChange(REFGUID guid) override {
        // A change to a compartment that TsfHost does not recognise is ignored and still answered
        // with S_OK.
        const auto which = TsfHost::compartment_of(guid);
        if (!which) return S_OK;
        return guarded([&] { mode::on_compartment_change(*service_, *which); });
    }

private:
    // Private, so that outside code has to end the object through Release. The live count drops
    // last, after the service and host are gone.
    ~TextService() {
        service_.reset();
        host_.reset();
        release_live_object();
    }

    // Runs a notice while a service is active; nothing escapes into the host.
    template <typename F>
    HRESULT guarded(F&& run) {
        // A notice that comes before Activate or after Deactivate is dropped and reported as
        // success, since the lambdas dereference service_ without a test.
        if (!service_) return S_OK;
        try {
            run();
        } catch (...) {
        }
        return S_OK;
    }

    // A key question: not eaten unless the rules say so.
    template <typename F>
    HRESULT key(BOOL* eaten, F&& decide) {
        if (eaten == nullptr) return E_INVALIDARG;
        *eaten = FALSE;
        // *eaten is already FALSE, so without an active service the key stays with the
        // application. An exception from the rules has the same outcome.
        if (!service_) return S_OK;
        try {
            *eaten = decide() ? TRUE : FALSE;
        } catch (...) {
            *eaten = FALSE;
        }
        return S_OK;
    }

    // Starts at 1: whoever creates the object holds the first reference.
    std::atomic<ULONG> references_{1};
    // Declared before service_, so that destruction in reverse order would also remove the service
    // first.
    std::unique_ptr<TsfHost> host_;
    std::unique_ptr<tsf::TextService> service_;
    TfClientId client_ = no_client;
};

}  // namespace

// Returns null when memory runs out, and otherwise an object whose single reference belongs to the
// caller. The cast to one base is needed because a direct conversion to IUnknown would be
// ambiguous.
IUnknown* create_text_service() {
    return static_cast<ITfTextInputProcessor*>(new (std::nothrow) TextService());
}

}  // namespace veltrana::tsf::win
