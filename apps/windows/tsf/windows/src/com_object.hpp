#pragma once
// Reference counting and IUnknown for the DLL's COM objects that answer one
// interface besides IUnknown (and the interface it derives from, when that
// is not IUnknown itself). The last Release deletes the object.

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <string_view>

namespace veltrana::tsf::win {

template <typename Interface, const IID& interface_id, const IID& base_id = IID_IUnknown>
class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, interface_id) || IsEqualIID(riid, base_id)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// Hands `text` out as a BSTR the caller frees.
inline HRESULT put_bstr(BSTR* out, std::wstring_view text) {
    if (out == nullptr) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace veltrana::tsf::win
