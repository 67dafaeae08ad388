// The DLL's COM surface without a host: its exports and class factory, the
// count of live objects that lets COM unload it, and the display-attribute
// objects the framework reads the composition's look from. The DLL is
// loaded from beside this program, as COM would load it.

#include <windows.h>
#include <msctf.h>
#include <objbase.h>

#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "checks.hpp"
#include "guids.hpp"
#include "icon.hpp"
#include "tsf_interfaces.hpp"

namespace {

namespace win = veltrana::tsf::win;

using win_checks::check;

// Taken by pointer, as a caller in C passes the identities (which may then
// be null); the same call as the references of the C++ declaration.
using GetClassObject = HRESULT(STDAPICALLTYPE*)(const CLSID*, const IID*, void**);
using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

template <typename F>
F export_of(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// An outer object for an aggregation attempt: never asked anything.
class Outer final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

void check_exports(GetClassObject get_class_object, CanUnloadNow can_unload) {
    void* out = reinterpret_cast<void*>(1);
    check(get_class_object(nullptr, &IID_IClassFactory, &out) == E_FAIL, "a null CLSID fails");
    check(get_class_object(&win::clsid_text_service, nullptr, &out) == E_FAIL, "a null IID fails");
    check(get_class_object(&win::clsid_text_service, &IID_IClassFactory, nullptr) == E_FAIL, "a null out pointer fails");
    out = reinterpret_cast<void*>(1);
    check(get_class_object(&IID_IClassFactory, &IID_IClassFactory, &out) == CLASS_E_CLASSNOTAVAILABLE,
          "a foreign CLSID is not available");
    check(out == nullptr, "a foreign CLSID leaves the out pointer null");
    check(can_unload() == S_OK, "nothing alive: the DLL may unload");
}

void check_factory(IClassFactory* factory, CanUnloadNow can_unload) {
    check(can_unload() == S_OK, "a factory alone does not keep the DLL loaded");

    Outer outer;
    void* out = reinterpret_cast<void*>(1);
    check(factory->CreateInstance(&outer, IID_IUnknown, &out) == CLASS_E_NOAGGREGATION, "aggregation is refused");
    check(factory->CreateInstance(nullptr, IID_IUnknown, nullptr) == E_FAIL, "a null out pointer fails");

    out = reinterpret_cast<void*>(1);
    check(factory->CreateInstance(nullptr, IID_IClassFactory, &out) == E_NOINTERFACE,
          "an interface the text service lacks is E_NOINTERFACE");
    check(out == nullptr, "a refused interface leaves the out pointer null");
    check(can_unload() == S_OK, "the object of a refused interface is freed again");

    check(factory->LockServer(TRUE) == S_OK, "LockServer(TRUE)");
    check(can_unload() == S_FALSE, "a locked server stays loaded");
    check(factory->LockServer(TRUE) == S_OK && factory->LockServer(FALSE) == S_OK, "the locks count");
    check(can_unload() == S_FALSE, "one lock of two left keeps the DLL loaded");
    check(factory->LockServer(FALSE) == S_OK, "LockServer(FALSE)");
    check(can_unload() == S_OK, "the last unlock lets the DLL unload");

    ITfTextInputProcessor* service = nullptr;
    check(factory->CreateInstance(nullptr, IID_ITfTextInputProcessor, reinterpret_cast<void**>(&service)) == S_OK &&
              service != nullptr,
          "the factory makes the text service");
    if (service == nullptr) return;
    check(can_unload() == S_FALSE, "a live text service keeps the DLL loaded");
    IUnknown* second = nullptr;
    service->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second));
    service->Release();
    check(can_unload() == S_FALSE, "a text service with a reference left keeps the DLL loaded");
    if (second != nullptr) second->Release();
    check(can_unload() == S_OK, "after the text service's last release the DLL may unload");
}

void check_attribute_info(ITfDisplayAttributeInfo* info) {
    GUID guid{};
    check(info->GetGUID(&guid) == S_OK && IsEqualGUID(guid, win::guid_display_attribute_input),
          "the attribute names its GUID");
    BSTR description = nullptr;
    check(info->GetDescription(&description) == S_OK && description != nullptr &&
              std::wcscmp(description, L"\u5C9A\u6816\u62FC\u97F3") == 0,
          "the attribute is described as 岚栖拼音");
    SysFreeString(description);
    TF_DISPLAYATTRIBUTE look{};
    look.lsStyle = TF_LS_SQUIGGLE;
    look.bAttr = TF_ATTR_OTHER;
    look.fBoldLine = TRUE;
    check(info->GetAttributeInfo(&look) == S_OK, "the attribute's look is read");
    check(look.lsStyle == TF_LS_DOT && !look.fBoldLine, "a thin dotted underline");
    check(look.crText.type == TF_CT_NONE && look.crBk.type == TF_CT_NONE && look.crLine.type == TF_CT_NONE,
          "the application's own colours");
    check(look.bAttr == TF_ATTR_INPUT, "text being typed");
    check(info->GetAttributeInfo(nullptr) == E_POINTER, "a null look is refused");
    alignas(TF_DISPLAYATTRIBUTE) unsigned char bytes[sizeof(TF_DISPLAYATTRIBUTE) + 2] = {};
    check(info->GetAttributeInfo(reinterpret_cast<TF_DISPLAYATTRIBUTE*>(bytes + 2)) == E_POINTER,
          "a misaligned look is refused");
    check(info->SetAttributeInfo(&look) == S_OK && info->Reset() == S_OK, "changes are accepted and ignored");
}

void check_display_attributes(IClassFactory* factory) {
    IUnknown* service = nullptr;
    factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&service));
    if (service == nullptr) {
        check(false, "the text service for its display attributes");
        return;
    }
    ITfDisplayAttributeProvider* provider = nullptr;
    service->QueryInterface(win::iid_itf_display_attribute_provider, reinterpret_cast<void**>(&provider));
    service->Release();
    check(provider != nullptr, "the text service provides display attributes");
    if (provider == nullptr) return;

    ITfDisplayAttributeInfo* info = nullptr;
    check(provider->GetDisplayAttributeInfo(win::guid_display_attribute_input, &info) == S_OK && info != nullptr,
          "the input attribute is found by its GUID");
    if (info != nullptr) {
        check_attribute_info(info);
        info->Release();
    }
    info = reinterpret_cast<ITfDisplayAttributeInfo*>(1);
    check(provider->GetDisplayAttributeInfo(win::clsid_text_service, &info) == E_INVALIDARG && info == nullptr,
          "another GUID is no attribute of ours");
    check(provider->GetDisplayAttributeInfo(win::guid_display_attribute_input, nullptr) == E_POINTER,
          "a null out pointer is refused");

    IEnumTfDisplayAttributeInfo* list = nullptr;
    check(provider->EnumDisplayAttributeInfo(&list) == S_OK && list != nullptr, "the attributes are listed");
    if (list != nullptr) {
        ITfDisplayAttributeInfo* got[2] = {nullptr, nullptr};
        ULONG fetched = 9;
        check(list->Next(0, got, &fetched) == S_OK && fetched == 0, "asking for none gives none");
        check(list->Next(2, got, &fetched) == S_FALSE && fetched == 1 && got[0] != nullptr,
              "asking for two gives the one attribute");
        if (got[0] != nullptr) {
            check_attribute_info(got[0]);
            got[0]->Release();
            got[0] = nullptr;
        }
        check(list->Next(1, got, &fetched) == S_FALSE && fetched == 0, "the list ends after the one attribute");
        check(list->Reset() == S_OK && list->Next(1, got, nullptr) == S_OK && got[0] != nullptr,
              "a reset list gives it again, with no count asked for");
        if (got[0] != nullptr) got[0]->Release();
        list->Reset();
        IEnumTfDisplayAttributeInfo* copy = nullptr;
        check(list->Skip(1) == S_OK && list->Clone(&copy) == S_OK && copy != nullptr, "a skipped list is copied");
        if (copy != nullptr) {
            got[0] = nullptr;
            check(copy->Next(1, got, &fetched) == S_FALSE && fetched == 0, "the copy stands where the list stood");
            copy->Release();
        }
        check(list->Next(1, nullptr, &fetched) == E_POINTER, "a null array is refused");
        list->Release();
    }
    provider->Release();
}

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The profile's icon file: eight images, the small ones bitmaps and the
// large ones PNG, each of which the system reads back at its size.
void check_icon_file(bool light) {
    const std::vector<std::uint8_t> file = veltrana::tsf::win::icon_file(light);
    check(file.size() > 6 && le(file, 0, 2) == 0 && le(file, 2, 2) == 1 && le(file, 4, 2) == 8,
          "the icon file holds eight images");
    if (file.size() < 6 + 16 * 8) return;
    constexpr int sizes[8] = {16, 20, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 8; ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        const int size = sizes[i];
        const std::uint32_t bytes = le(file, entry + 8, 4);
        const std::uint32_t offset = le(file, entry + 12, 4);
        check(file[entry] == (size & 0xFF) && file[entry + 1] == (size & 0xFF), "an image of the listed size");
        check(le(file, entry + 6, 2) == 32, "32 bits per pixel");
        if (offset + bytes > file.size() || bytes < 8) {
            check(false, "the image lies inside the file");
            continue;
        }
        const bool png = file[offset] == 0x89 && file[offset + 1] == 'P' && file[offset + 2] == 'N' &&
                         file[offset + 3] == 'G';
        check(png == (size > 48), size > 48 ? "a large image is PNG" : "a small image is a bitmap");
        HICON icon = CreateIconFromResourceEx(const_cast<PBYTE>(file.data() + offset), bytes, TRUE, 0x00030000,
                                              size, size, 0);
        check(icon != nullptr, "the system reads the image");
        if (icon == nullptr) continue;
        ICONINFO parts{};
        BITMAP bitmap{};
        if (GetIconInfo(icon, &parts)) {
            GetObjectW(parts.hbmColor != nullptr ? parts.hbmColor : parts.hbmMask, sizeof bitmap, &bitmap);
            if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
        }
        check(bitmap.bmWidth == size, "the image read back has its size");
        DestroyIcon(icon);
    }
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("FAIL: COM starts\n");
        return 1;
    }
    HMODULE dll = LoadLibraryW(L"veltrana_tsf.dll");
    check(dll != nullptr, "the DLL loads");
    if (dll == nullptr) return 1;
    auto get_class_object = export_of<GetClassObject>(dll, "DllGetClassObject");
    auto can_unload = export_of<CanUnloadNow>(dll, "DllCanUnloadNow");
    check(get_class_object != nullptr && can_unload != nullptr, "the DLL exports its entry points");
    if (get_class_object == nullptr || can_unload == nullptr) return 1;

    check_exports(get_class_object, can_unload);
    IClassFactory* factory = nullptr;
    check(get_class_object(&win::clsid_text_service, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK &&
              factory != nullptr,
          "the text service's class factory");
    if (factory != nullptr) {
        check_factory(factory, can_unload);
        check_display_attributes(factory);
        factory->Release();
        check(can_unload() == S_OK, "everything released: the DLL may unload");
    }
    FreeLibrary(dll);
    check_icon_file(false);
    check_icon_file(true);
    check(veltrana::tsf::win::icon_file(false) != veltrana::tsf::win::icon_file(true),
          "a light taskbar gets an icon of its own");
    CoUninitialize();

    return win_checks::finish("COM objects of the DLL: all checks passed");
}
