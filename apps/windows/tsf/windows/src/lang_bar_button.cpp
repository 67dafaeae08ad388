#include "lang_bar_button.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "com_object.hpp"
#include "glyph_masks.hpp"
#include "guids.hpp"
#include "mode/button.hpp"
#include "tsf_context.hpp"

namespace veltrana::tsf::win {
namespace {

constexpr wchar_t button_description[] = L"岚栖中英模式";
// The one sink the button keeps answers to this cookie.
constexpr DWORD sink_cookie = 1;

// Tells the language bar's sink that the button changed.
class ItemSink final : public host::LangBarItemSink {
public:
    explicit ItemSink(Com<ITfLangBarItemSink> sink) : sink_(std::move(sink)) {}
    void on_update(std::uint32_t flags) override { sink_->OnUpdate(flags); }

private:
    Com<ITfLangBarItemSink> sink_;
};

bool light_theme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"SystemUsesLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 1;
}

int icon_size() {
    const UINT dpi = GetDpiForSystem();
    if (dpi < 102) return 16;
    if (dpi < 126) return 20;
    if (dpi <= 149) return 24;
    return 32;
}

class LangBarButton final : public ITfLangBarItemButton, public ITfSource {
public:
    explicit LangBarButton(std::shared_ptr<host::LangBarItem> item) : item_(std::move(item)) {}
    LangBarButton(const LangBarButton&) = delete;
    LangBarButton& operator=(const LangBarButton&) = delete;

    void detach() {
        if (auto* mode_button = dynamic_cast<ModeButton*>(item_.get())) mode_button->unadvise_sink();
        item_.reset();
    }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfLangBarItem) ||
            IsEqualIID(riid, iid_itf_lang_bar_item_button)) {
            *out = static_cast<ITfLangBarItemButton*>(this);
        } else if (IsEqualIID(riid, IID_ITfSource)) {
            *out = static_cast<ITfSource*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // ---- ITfLangBarItem
    HRESULT STDMETHODCALLTYPE GetInfo(TF_LANGBARITEMINFO* info) override {
        if (info == nullptr) return E_INVALIDARG;
        *info = TF_LANGBARITEMINFO{};
        info->clsidService = clsid_text_service;
        info->guidItem = guid_lang_bar_mode_button;
        info->dwStyle = tf_lbi_style_btn_button;
        info->ulSort = 0;
        const std::size_t units = std::min<std::size_t>(std::wcslen(button_description), TF_LBI_DESC_MAXLEN - 1);
        std::wmemcpy(info->szDescription, button_description, units);
        info->szDescription[units] = L'\0';
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) override {
        if (status == nullptr) return E_INVALIDARG;
        *status = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTooltipString(BSTR* out) override {
        return answer_text(out, [](const host::LangBarItem& item) { return item.tooltip(); });
    }

    // ---- ITfLangBarItemButton
    HRESULT STDMETHODCALLTYPE OnClick(TfLBIClick click, POINT point, const RECT*) override {
        if (!item_) return S_OK;
        // The item may be let go from inside the click (the menu can end
        // English mode and with it the button): it is held for the call.
        const std::shared_ptr<host::LangBarItem> item = item_;
        try {
            item->on_click(click == TF_LBI_CLK_RIGHT, point.x, point.y);
        } catch (...) {
            // Nothing escapes into the language bar.
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitMenu(ITfMenu*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMenuSelect(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetIcon(HICON* out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        int kind = 0;
        try {
            if (item_) kind = item_->icon_kind();
        } catch (...) {
        }
        return mode_icon(kind, out);
    }
    HRESULT STDMETHODCALLTYPE GetText(BSTR* out) override {
        return answer_text(out, [](const host::LangBarItem& item) { return item.text(); });
    }

    // ---- ITfSource
    HRESULT STDMETHODCALLTYPE AdviseSink(REFIID riid, IUnknown* sink, DWORD* cookie) override {
        if (!IsEqualIID(riid, IID_ITfLangBarItemSink)) return E_NOINTERFACE;
        if (sink == nullptr || cookie == nullptr) return E_POINTER;
        Com<ITfLangBarItemSink> item_sink;
        const HRESULT hr = sink->QueryInterface(IID_ITfLangBarItemSink, reinterpret_cast<void**>(item_sink.out()));
        if (FAILED(hr)) return hr;
        if (!item_sink) return E_NOINTERFACE;
        auto* mode_button = dynamic_cast<ModeButton*>(item_.get());
        if (mode_button == nullptr) return E_FAIL;
        auto adapter = std::make_shared<ItemSink>(std::move(item_sink));
        mode_button->advise_sink(std::move(adapter));
        *cookie = sink_cookie;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD) override {
        if (auto* mode_button = dynamic_cast<ModeButton*>(item_.get())) mode_button->unadvise_sink();
        return S_OK;
    }

private:
    ~LangBarButton() = default;

    template <typename F>
    HRESULT answer_text(BSTR* out, F&& text_of) {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        std::string text;
        try {
            if (item_) text = text_of(*item_);
        } catch (...) {
            text.clear();
        }
        return put_bstr(out, to_wide(text));
    }

    std::atomic<ULONG> references_{1};
    std::shared_ptr<host::LangBarItem> item_;
};

}  // namespace

ITfLangBarItemButton* create_lang_bar_button(std::shared_ptr<host::LangBarItem> item) {
    return new (std::nothrow) LangBarButton(std::move(item));
}

void detach_lang_bar_button(ITfLangBarItemButton* button) {
    if (button != nullptr) static_cast<LangBarButton*>(button)->detach();
}

HRESULT mode_icon(int kind, HICON* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    const int size = icon_size();
    const unsigned char* mask = glyph_mask(kind, size);
    if (mask == nullptr) return E_INVALIDARG;
    const bool black = light_theme();

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top-down, as the mask's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr || bits == nullptr) {
        if (colour != nullptr) DeleteObject(colour);
        return HRESULT_FROM_WIN32(GetLastError() != 0 ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
    }
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < size * size; ++i) {
        const std::uint32_t alpha = mask[i];
        // Premultiplied: white is the alpha in every colour byte.
        const std::uint32_t rgb = black ? 0 : (alpha << 16 | alpha << 8 | alpha);
        pixels[i] = alpha << 24 | rgb;
    }
    HBITMAP monochrome = CreateBitmap(size, size, 1, 1, nullptr);
    if (monochrome == nullptr) {
        const DWORD error = GetLastError();
        DeleteObject(colour);
        return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY);
    }
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = monochrome;
    icon.hbmColor = colour;
    *out = CreateIconIndirect(&icon);
    const DWORD error = GetLastError();
    DeleteObject(monochrome);
    DeleteObject(colour);
    if (*out == nullptr) return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_INVALID_DATA);
    return S_OK;
}

}  // namespace veltrana::tsf::win
