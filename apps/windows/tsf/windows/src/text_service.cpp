#include "text_service.hpp"

#include <msctf.h>

#include <atomic>
#include <new>

#include "com_object.hpp"
#include "module.hpp"

namespace veltrana::tsf::win {
namespace {

constexpr TfClientId no_client = 0;

class TextService final : public ComObject<ITfTextInputProcessor, IID_ITfTextInputProcessor> {
public:
    TextService() { add_live_object(); }

    HRESULT STDMETHODCALLTYPE Activate(ITfThreadMgr* thread_manager, TfClientId client) override {
        if (thread_manager == nullptr) return E_INVALIDARG;
        if (thread_manager_ != nullptr) thread_manager_->Release();
        thread_manager_ = thread_manager;
        thread_manager_->AddRef();
        client_ = client;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Deactivate() override {
        if (thread_manager_ != nullptr) thread_manager_->Release();
        thread_manager_ = nullptr;
        client_ = no_client;
        return S_OK;
    }

private:
    ~TextService() override {
        if (thread_manager_ != nullptr) thread_manager_->Release();
        release_live_object();
    }

    ITfThreadMgr* thread_manager_ = nullptr;
    TfClientId client_ = no_client;
};

}  // namespace

IUnknown* create_text_service() {
    return static_cast<ITfTextInputProcessor*>(new (std::nothrow) TextService());
}

}  // namespace veltrana::tsf::win
