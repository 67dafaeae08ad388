// The DLL's exports and its class factory.

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <new>

#include "guids.hpp"
#include "com_object.hpp"
#include "module.hpp"
#include "registration.hpp"
#include "text_service.hpp"

namespace veltrana::tsf::win {
namespace {


// COM's callers in C may pass a null where C++ sees a reference; the barrier
// keeps the compiler from assuming the address is never null.
bool null_address(const void* address) {
    asm volatile("" : "+r"(address));
    return address == nullptr;
}
// Not counted as a live object: COM holds factories only while it creates.
class ClassFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        if (null_address(&riid) || out == nullptr) return E_FAIL;
        *out = nullptr;
        IUnknown* service = create_text_service();
        if (service == nullptr) return E_OUTOFMEMORY;
        // The creator's reference goes either way, so a failed query frees
        // the object again.
        const HRESULT result = service->QueryInterface(riid, out);
        service->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            add_live_object();
        } else {
            release_live_object();
        }
        return S_OK;
    }
};

}  // namespace

}  // namespace veltrana::tsf::win

namespace win = veltrana::tsf::win;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) win::set_module_handle(instance);
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* out) {
    if (win::null_address(&rclsid) || win::null_address(&riid) || out == nullptr) return E_FAIL;
    *out = nullptr;
    if (!IsEqualCLSID(rclsid, win::clsid_text_service)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) win::ClassFactory();
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(riid, out);
    factory->Release();
    return result;
}

STDAPI DllCanUnloadNow() { return win::live_objects() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return win::register_server(); }

STDAPI DllUnregisterServer() { return win::unregister_server(); }

}  // extern "C"
