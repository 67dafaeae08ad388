/*
 * Registers the DLL as a COM class and as a text input profile, and removes both again.
 * Registration writes the class key first, then the icon, the profile and its categories, and
 * stops at the first failure; register_server then runs the whole removal. Removal tries each step
 * it can reach and deletes the class key last, because that key's presence decides which failures
 * count. Registry statuses are turned into HRESULTs, and small owning types release handles and
 * interfaces on the early returns.
 */
#include "registration.hpp"

#include <msctf.h>

#include <cstdint>
#include <vector>

#include "guids.hpp"
#include "icon.hpp"
#include "module.hpp"

namespace veltrana::tsf::win {
namespace {

// Enough to set values and to create InprocServer32 through the handle of the class key.
constexpr REGSAM class_key_access = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Creation, the presence check and the deletion all take the name from here, so they cannot drift
// apart.
std::wstring class_key_name() { return std::wstring(L"CLSID\\") + clsid_text; }

// Owns one registry handle and closes it at scope end. Use out() for one open per object: a second
// would overwrite the first handle without closing it.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle_ != nullptr) RegCloseKey(handle_);
    }
    HKEY* out() { return &handle_; }
    HKEY get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

// ERROR_SUCCESS becomes S_OK and an error becomes a failing HRESULT: access denied, 5, becomes
// 0x80070005.
HRESULT from_status(LSTATUS status) { return HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

HRESULT create_key(HKEY parent, const std::wstring& name, Key& key) {
    return from_status(RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       class_key_access, nullptr, key.out(), nullptr));
}

// REG_SZ data counts its terminating NUL.
HRESULT set_string(HKEY key, const wchar_t* name, const std::wstring& value) {
    // \"Apartment\" has 9 characters, so (9 + 1) * 2 = 20 bytes are stored.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return from_status(RegSetValueExW(key, name, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(value.c_str()), bytes));
}

// CoUninitialize only pairs with an initialisation that worked; one that
// fails because the thread is in another apartment leaves COM usable.
class ComScope {
public:
    // S_FALSE, for a thread that already has COM in this mode, counts as success and needs its own
    // CoUninitialize too.
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }

private:
    bool initialised_;
};

// Owns one COM reference. CoCreateInstance stores a pointer that is already counted, so out() adds
// no reference. operator-> does not test for null; callers check the HRESULT first.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    void** out() { return reinterpret_cast<void**>(&pointer_); }
    T* operator->() const { return pointer_; }

private:
    T* pointer_ = nullptr;
};

// A missing value, a value of another type or a failed read counts as a dark taskbar. The setting
// is that of the account running the registration.
bool light_taskbar() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 1;
}

// The icon lives beside the DLL, in the folder the installer wrote and
// ordinary users cannot: a shared data folder would let any user replace
// the file an elevated registration writes. Empty when it cannot be written;
// the profile is then registered without an icon.
std::wstring write_icon(const std::wstring& dll_path) {
    const std::wstring path = icon_path(dll_path);
    if (path.empty()) return {};
    // The result is not checked: CREATE_ALWAYS also truncates a file that is still there.
    DeleteFileW(path.c_str());
    const std::vector<std::uint8_t> bytes = icon_file(light_taskbar());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                 nullptr);
    CloseHandle(file);
    // A short write is treated like a failed one, and the partial file is removed so that no
    // broken icon gets registered. The handle is closed first because it was opened without
    // sharing, which would block the deletion.
    if (!wrote || written != bytes.size()) {
        DeleteFileW(path.c_str());
        return {};
    }
    return path;
}

HRESULT register_profile(const std::wstring& dll_path) {
    // Declared before the interface holders, so that it is destroyed after them: they must release
    // their pointers while COM is still initialised.
    ComScope com;
    Ref<ITfInputProcessorProfiles> profiles;
    HRESULT result = CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr,
                                      CLSCTX_INPROC_SERVER, IID_ITfInputProcessorProfiles,
                                      profiles.out());
    if (FAILED(result)) return result;
    const std::wstring icon = write_icon(dll_path);
    // The service has to be known to the framework before a language profile can be added under
    // its CLSID.
    result = profiles->Register(clsid_text_service);
    if (FAILED(result)) return result;
    const std::wstring text = description;
    result = profiles->AddLanguageProfile(clsid_text_service, profile_langid, guid_profile,
                                          text.c_str(), static_cast<ULONG>(text.size() + 1),
                                          icon.c_str(), static_cast<ULONG>(icon.size() + 1), 0);
    if (FAILED(result)) return result;

    Ref<ITfCategoryMgr> categories_manager;
    result = CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITfCategoryMgr, categories_manager.out());
    if (FAILED(result)) return result;
    for (const GUID* category : categories()) {
        result = categories_manager->RegisterCategory(clsid_text_service, *category,
                                                      clsid_text_service);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// Leaves whatever it has written in place when a step fails; cleaning up is left to
// register_server. The DLL's current path is stored, so a DLL that is moved must be registered
// again.
HRESULT register_all() {
    const std::wstring path = module_path();
    if (path.empty()) return E_FAIL;
    Key class_key;
    HRESULT result = create_key(HKEY_CLASSES_ROOT, class_key_name(), class_key);
    if (FAILED(result)) return result;
    result = set_string(class_key.get(), nullptr, description);
    if (FAILED(result)) return result;
    Key server_key;
    result = create_key(class_key.get(), L"InprocServer32", server_key);
    if (FAILED(result)) return result;
    result = set_string(server_key.get(), nullptr, path);
    if (FAILED(result)) return result;
    // Tells COM to create the objects in a single-threaded apartment; the text service keeps its
    // pointers without a lock.
    result = set_string(server_key.get(), L"ThreadingModel", L"Apartment");
    if (FAILED(result)) return result;
    return register_profile(path);
}

// Deleting a key or file that does not exist ends in one of these two codes, which lets removal be
// repeated without an error.
bool absent(HRESULT result) {
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

// The slash is kept: \"C:\\App\\x.dll\" gives \"C:\\App\\veltrana.ico\". A path without a slash,
// an empty one included, gives an empty result, which writing and removal both take as no icon.
std::wstring icon_path(const std::wstring& dll_path) {
    const auto slash = dll_path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return dll_path.substr(0, slash + 1) + L"veltrana.ico";
}

HRESULT register_server() {
    const HRESULT result = register_all();
    // The result of the cleanup is dropped, so the caller sees the error that stopped the
    // registration.
    if (FAILED(result)) unregister_server();
    return result;
}

HRESULT unregister_server() {
    // Without the class key nothing of ours is registered (it is written
    // first and removed last): the framework then answers its removals with
    // failures for what it never had, and those are no failure of ours.
    bool registered = false;
    {
        // The inner block closes this handle before the tree is deleted at the end.
        Key class_key;
        registered = RegOpenKeyExW(HKEY_CLASSES_ROOT, class_key_name().c_str(), 0, KEY_READ,
                                   class_key.out()) == ERROR_SUCCESS;
    }
    HRESULT first = S_OK;
    // Keeps the first real failure and never stops the sequence. The icon and class key steps use
    // it directly, since absent() is enough to judge them; the framework steps go through `note`,
    // which also needs the class key to have existed.
    const auto note_always = [&first](HRESULT result) {
        if (FAILED(result) && !absent(result) && SUCCEEDED(first)) first = result;
    };
    const auto note = [&](HRESULT result) {
        if (registered) note_always(result);
    };
    {
        ComScope com;
        Ref<ITfCategoryMgr> categories_manager;
        HRESULT result = CoCreateInstance(CLSID_TF_CategoryMgr, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_ITfCategoryMgr, categories_manager.out());
        note(result);
        if (SUCCEEDED(result)) {
            for (const GUID* category : categories()) {
                note(categories_manager->UnregisterCategory(clsid_text_service, *category,
                                                            clsid_text_service));
            }
        }
        Ref<ITfInputProcessorProfiles> profiles;
        result = CoCreateInstance(CLSID_TF_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITfInputProcessorProfiles, profiles.out());
        note(result);
        if (SUCCEEDED(result)) {
            // Unregister removes the service's profiles with it, so a profile
            // that could not be removed alone (some frameworks do not
            // implement that call) only counts when Unregister fails too.
            const HRESULT removed =
                profiles->RemoveLanguageProfile(clsid_text_service, profile_langid, guid_profile);
            const HRESULT unregistered = profiles->Unregister(clsid_text_service);
            // Noted before the Unregister result, so when both fail the earlier call is the one
            // reported.
            if (FAILED(unregistered)) note(removed);
            note(unregistered);
        }
    }
    const std::wstring icon = icon_path(module_path());
    if (!icon.empty() && !DeleteFileW(icon.c_str())) {
        note_always(HRESULT_FROM_WIN32(GetLastError()));
    }
    // Comes last so that a removal cut short still finds the key on the next run and counts the
    // framework's failures.
    note_always(from_status(RegDeleteTreeW(HKEY_CLASSES_ROOT, class_key_name().c_str())));
    return first;
}

}  // namespace veltrana::tsf::win
