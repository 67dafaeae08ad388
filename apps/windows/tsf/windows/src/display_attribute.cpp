/*
 * Describes to the framework how text being composed should look, using a single fixed display
 * attribute. The framework can list the attributes through the enumerator or look one up by GUID,
 * and both ways lead to a fresh DisplayAttributeInfo with the same answers. The atom function
 * registers that same GUID with the category manager, giving the number by which text ranges refer
 * to the attribute.
 */
#include "display_attribute.hpp"

#include <cstdint>
#include <new>

#include "com_object.hpp"
#include "guids.hpp"

namespace veltrana::tsf::win {
namespace {

constexpr wchar_t attribute_description[] = L"岚栖拼音";
// The framework never hands out atom 0.
constexpr TfGuidAtom no_atom = 0;

// Out arrays of pointers and records come from the caller: one that is not
// aligned for its type is as unusable as a null one.
template <typename T>
bool usable(const T* out) {
    // Null is tested first, then the address. For a type aligned to 8, 0x1008 passes, while 0x100C
    // leaves a remainder of 4 and is refused.
    return out != nullptr && reinterpret_cast<std::uintptr_t>(out) % alignof(T) == 0;
}

class DisplayAttributeInfo final : public ComObject<ITfDisplayAttributeInfo, IID_ITfDisplayAttributeInfo> {
public:
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* out) override {
        if (out == nullptr) return E_POINTER;
        *out = guid_display_attribute_input;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return put_bstr(out, attribute_description); }
    HRESULT STDMETHODCALLTYPE GetAttributeInfo(TF_DISPLAYATTRIBUTE* out) override {
        if (!usable(out)) return E_POINTER;
        *out = TF_DISPLAYATTRIBUTE{};
        // No text, background or line colour is imposed, so the application's own colours stay;
        // only the dotted underline marks the input.
        out->crText.type = TF_CT_NONE;
        out->crBk.type = TF_CT_NONE;
        out->lsStyle = TF_LS_DOT;
        out->fBoldLine = FALSE;
        out->crLine.type = TF_CT_NONE;
        out->bAttr = TF_ATTR_INPUT;
        return S_OK;
    }
    // The look is fixed: an application's changes are not kept.
    HRESULT STDMETHODCALLTYPE SetAttributeInfo(const TF_DISPLAYATTRIBUTE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
};

// The sequence has exactly one item, so the whole position is one flag: false before the item,
// true after it.
class DisplayAttributeEnum final : public ComObject<IEnumTfDisplayAttributeInfo, IID_IEnumTfDisplayAttributeInfo> {
public:
    explicit DisplayAttributeEnum(bool done) : done_(done) {}

    // The copy starts at the same position and then moves independently.
    HRESULT STDMETHODCALLTYPE Clone(IEnumTfDisplayAttributeInfo** out) override {
        if (out == nullptr) return E_POINTER;
        *out = new (std::nothrow) DisplayAttributeEnum(done_);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ITfDisplayAttributeInfo** out, ULONG* fetched) override {
        // Cleared before any return, so the caller reads 0 on every path that delivers nothing.
        if (fetched != nullptr) *fetched = 0;
        if (count == 0) return S_OK;
        if (!usable(out)) return E_POINTER;
        if (done_) return S_FALSE;
        out[0] = new (std::nothrow) DisplayAttributeInfo();
        if (out[0] == nullptr) return E_OUTOFMEMORY;
        // Set only once the object exists, so a Next that ran out of memory can be repeated
        // without losing the item.
        done_ = true;
        if (fetched != nullptr) *fetched = 1;
        // S_FALSE means fewer items than asked for. Next(3) at the start fills out[0], sets
        // fetched to 1 and returns S_FALSE; Next(1) returns S_OK.
        return count == 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        done_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // Any nonzero count passes the only item; Skip(0) leaves the position alone.
        if (count != 0) done_ = true;
        return S_OK;
    }

private:
    bool done_;
};

}  // namespace

HRESULT enum_display_attributes(IEnumTfDisplayAttributeInfo** out) {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) DisplayAttributeEnum(false);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT display_attribute_info(REFGUID guid, ITfDisplayAttributeInfo** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(guid, guid_display_attribute_input)) return E_INVALIDARG;
    *out = new (std::nothrow) DisplayAttributeInfo();
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Needs COM initialised on the calling thread, at least for the first successful call. On failure
// `atom` is left unchanged.
HRESULT display_attribute_atom(TfGuidAtom& atom) {
    // The framework's atoms are per thread, as the text service is.
    thread_local TfGuidAtom cached = no_atom;
    if (cached == no_atom) {
        ITfCategoryMgr* categories = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ITfCategoryMgr,
                                      reinterpret_cast<void**>(&categories));
        if (FAILED(hr)) return hr;
        if (categories == nullptr) return E_NOINTERFACE;
        TfGuidAtom registered = no_atom;
        hr = categories->RegisterGUID(guid_display_attribute_input, &registered);
        // Released before the result is checked, so the failure path does not leak the manager.
        categories->Release();
        if (FAILED(hr)) return hr;
        // Stored only after success: a failed attempt leaves no_atom behind, and the next call on
        // this thread tries again.
        cached = registered;
    }
    atom = cached;
    return S_OK;
}

}  // namespace veltrana::tsf::win
