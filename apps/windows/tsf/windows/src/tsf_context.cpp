#include "tsf_context.hpp"

#include <inputscope.h>

#include <fmt/format.h>

#include <new>
#include <vector>

#include "com_object.hpp"
#include "display_attribute.hpp"
#include "guids.hpp"
#include "veltrana-base/text/utf16.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::tsf::win {

std::wstring to_wide(std::string_view utf8) {
    const std::u16string units = base::text::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string from_wide(std::wstring_view wide) {
    return base::text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::optional<std::int32_t> compartment_value(ITfCompartment* compartment) {
    VARIANT value;
    VariantInit(&value);
    std::optional<std::int32_t> out;
    if (compartment->GetValue(&value) == S_OK && value.vt == VT_I4) out = value.lVal;
    VariantClear(&value);
    return out;
}

host::HostError error_of(const char* what, HRESULT hr) {
    return host::HostError{fmt::format("{} 0x{:08X}", what, static_cast<std::uint32_t>(hr))};
}

namespace {

host::Status failed(const char* what, HRESULT hr) { return base::err(error_of(what, hr)); }

// Ends when the application ends the composition on its own.
class CompositionSink final : public ComObject<ITfCompositionSink, IID_ITfCompositionSink> {
public:
    explicit CompositionSink(std::function<void()> terminated) : terminated_(std::move(terminated)) {}

    HRESULT STDMETHODCALLTYPE OnCompositionTerminated(TfEditCookie, ITfComposition*) override {
        if (terminated_) {
            // The rules may drop the composition, and with it this sink,
            // while they run.
            auto run = terminated_;
            run();
        }
        return S_OK;
    }

private:
    std::function<void()> terminated_;
};

class TsfComposition final : public host::Composition {
public:
    explicit TsfComposition(Com<ITfComposition> composition) : composition_(std::move(composition)) {}
    ITfComposition* get() const { return composition_.get(); }

private:
    Com<ITfComposition> composition_;
};

// Counts the UTF-16 units of the first `characters` code points of
// `units`, or of all of them when there are fewer.
LONG units_for(std::wstring_view units, std::uint32_t characters, bool from_end) {
    LONG count = 0;
    std::size_t i = from_end ? units.size() : 0;
    for (std::uint32_t c = 0; c < characters; ++c) {
        if (from_end) {
            if (i == 0) break;
            std::size_t step = 1;
            if (i >= 2 && IS_LOW_SURROGATE(units[i - 1]) && IS_HIGH_SURROGATE(units[i - 2])) step = 2;
            i -= step;
            count += static_cast<LONG>(step);
        } else {
            if (i >= units.size()) break;
            std::size_t step = 1;
            if (i + 1 < units.size() && IS_HIGH_SURROGATE(units[i]) && IS_LOW_SURROGATE(units[i + 1])) step = 2;
            i += step;
            count += static_cast<LONG>(step);
        }
    }
    return count;
}

std::wstring range_text(TfEditCookie cookie, ITfRange* range, std::size_t limit) {
    std::wstring text(limit, L'\0');
    ULONG got = 0;
    if (FAILED(range->GetText(cookie, 0, text.data(), static_cast<ULONG>(limit), &got))) return {};
    text.resize(got);
    return text;
}

class TsfEdit final : public host::Edit {
public:
    TsfEdit(ITfContext* context, TfClientId client, TfEditCookie cookie)
        : context_(context), client_(client), cookie_(cookie) {}

    base::Result<std::shared_ptr<host::Composition>, host::HostError> start_composition(
        std::function<void()> terminated) override {
        Com<ITfInsertAtSelection> insert;
        HRESULT hr = context_->QueryInterface(IID_ITfInsertAtSelection, reinterpret_cast<void**>(insert.out()));
        if (FAILED(hr)) return base::err(error_of("ITfInsertAtSelection", hr));
        Com<ITfRange> range;
        hr = insert->InsertTextAtSelection(cookie_, TF_IAS_QUERYONLY, nullptr, 0, range.out());
        if (FAILED(hr) || !range) return base::err(error_of("InsertTextAtSelection", hr));
        Com<ITfContextComposition> compose;
        hr = context_->QueryInterface(IID_ITfContextComposition, reinterpret_cast<void**>(compose.out()));
        if (FAILED(hr)) return base::err(error_of("ITfContextComposition", hr));
        auto* sink = new (std::nothrow) CompositionSink(std::move(terminated));
        if (sink == nullptr) return base::err(error_of("StartComposition", E_OUTOFMEMORY));
        Com<ITfCompositionSink> sink_ref(sink);
        Com<ITfComposition> composition;
        hr = compose->StartComposition(cookie_, range.get(), sink_ref.get(), composition.out());
        if (FAILED(hr) || !composition) return base::err(error_of("StartComposition", hr));
        return std::shared_ptr<host::Composition>(std::make_shared<TsfComposition>(std::move(composition)));
    }

    host::Status set_composition_text(host::Composition& composition, std::string_view text) override {
        Com<ITfRange> range;
        HRESULT hr = static_cast<TsfComposition&>(composition).get()->GetRange(range.out());
        if (FAILED(hr)) return failed("GetRange", hr);
        const std::wstring wide = to_wide(text);
        hr = range->SetText(cookie_, 0, wide.data(), static_cast<LONG>(wide.size()));
        if (FAILED(hr)) return failed("SetText", hr);
        return caret_at_end(range.get());
    }

    host::Status mark_composition(host::Composition& composition) override {
        TfGuidAtom atom = 0;
        HRESULT hr = display_attribute_atom(atom);
        if (FAILED(hr)) return failed("RegisterGUID", hr);
        Com<ITfProperty> property;
        hr = context_->GetProperty(GUID_PROP_ATTRIBUTE, property.out());
        if (FAILED(hr) || !property) return failed("GetProperty(GUID_PROP_ATTRIBUTE)", FAILED(hr) ? hr : E_FAIL);
        Com<ITfRange> range;
        hr = static_cast<TsfComposition&>(composition).get()->GetRange(range.out());
        if (FAILED(hr) || !range) return failed("GetRange", FAILED(hr) ? hr : E_FAIL);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(atom);
        hr = property->SetValue(cookie_, range.get(), &value);
        return FAILED(hr) ? failed("SetValue", hr) : host::ok();
    }

    host::Status end_composition(host::Composition& composition) override {
        const HRESULT hr = static_cast<TsfComposition&>(composition).get()->EndComposition(cookie_);
        return FAILED(hr) ? failed("EndComposition", hr) : host::ok();
    }

    host::Status insert_at_selection(std::string_view text) override {
        Com<ITfInsertAtSelection> insert;
        HRESULT hr = context_->QueryInterface(IID_ITfInsertAtSelection, reinterpret_cast<void**>(insert.out()));
        if (FAILED(hr)) return failed("ITfInsertAtSelection", hr);
        const std::wstring wide = to_wide(text);
        Com<ITfRange> range;
        hr = insert->InsertTextAtSelection(cookie_, 0, wide.data(), static_cast<LONG>(wide.size()), range.out());
        if (FAILED(hr) || !range) return failed("InsertTextAtSelection", hr);
        return caret_at_end(range.get());
    }

    host::Status move_caret(std::int32_t delta) override {
        Com<ITfRange> range = selection();
        if (!range) return host::ok();
        range->Collapse(cookie_, TF_ANCHOR_END);
        if (delta != 0) {
            // The document counts UTF-16 units, the rules count characters.
            const std::uint32_t characters = static_cast<std::uint32_t>(delta < 0 ? -static_cast<std::int64_t>(delta) : delta);
            Com<ITfRange> probe;
            if (FAILED(range->Clone(probe.out()))) return host::ok();
            LONG shifted = 0;
            const LONG want = static_cast<LONG>(characters) * 2;
            std::wstring around;
            if (delta > 0) {
                probe->ShiftEnd(cookie_, want, &shifted, nullptr);
            } else {
                probe->ShiftStart(cookie_, -want, &shifted, nullptr);
            }
            around = range_text(cookie_, probe.get(), static_cast<std::size_t>(want));
            const LONG units = units_for(around, characters, delta < 0);
            range->ShiftStart(cookie_, delta > 0 ? units : -units, &shifted, nullptr);
            range->Collapse(cookie_, TF_ANCHOR_START);
        }
        return select(range.get());
    }

    std::optional<char32_t> next_character() override {
        Com<ITfRange> range = selection();
        if (!range) return std::nullopt;
        range->Collapse(cookie_, TF_ANCHOR_END);
        LONG shifted = 0;
        if (FAILED(range->ShiftEnd(cookie_, 2, &shifted, nullptr)) || shifted <= 0) return std::nullopt;
        const std::wstring text = range_text(cookie_, range.get(), 2);
        if (text.empty()) return std::nullopt;
        if (text.size() == 2 && IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1])) {
            return static_cast<char32_t>(0x10000 + ((text[0] - 0xD800) << 10) + (text[1] - 0xDC00));
        }
        if (IS_HIGH_SURROGATE(text[0]) || IS_LOW_SURROGATE(text[0])) return std::nullopt;
        return static_cast<char32_t>(text[0]);
    }

    std::optional<std::u16string> text_before_caret(std::size_t limit) override {
        Com<ITfRange> range = selection();
        if (!range || limit == 0) return std::nullopt;
        range->Collapse(cookie_, TF_ANCHOR_START);
        LONG shifted = 0;
        if (FAILED(range->ShiftStart(cookie_, -static_cast<LONG>(limit), &shifted, nullptr)) || shifted == 0) {
            return std::nullopt;
        }
        const std::wstring text = range_text(cookie_, range.get(), limit);
        if (text.empty()) return std::nullopt;
        return std::u16string(text.begin(), text.end());
    }

    std::optional<std::u16string> selection_text(std::size_t limit) override {
        Com<ITfRange> range = selection();
        if (!range) return std::nullopt;
        const std::wstring text = range_text(cookie_, range.get(), limit);
        return std::u16string(text.begin(), text.end());
    }

    std::vector<std::int32_t> input_scopes() override {
        std::vector<std::int32_t> scopes;
        Com<ITfRange> range = selection();
        Com<ITfReadOnlyProperty> property;
        if (!range || FAILED(context_->GetAppProperty(guid_prop_inputscope, property.out())) || !property) {
            return scopes;
        }
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(property->GetValue(cookie_, range.get(), &value)) && value.vt == VT_UNKNOWN &&
            value.punkVal != nullptr) {
            Com<ITfInputScope> scope;
            if (SUCCEEDED(value.punkVal->QueryInterface(iid_itf_input_scope, reinterpret_cast<void**>(scope.out())))) {
                InputScope* list = nullptr;
                UINT count = 0;
                if (SUCCEEDED(scope->GetInputScopes(&list, &count)) && list != nullptr) {
                    for (UINT i = 0; i < count && i < 64; ++i) scopes.push_back(static_cast<std::int32_t>(list[i]));
                    CoTaskMemFree(list);
                }
            }
        }
        VariantClear(&value);
        return scopes;
    }

    std::optional<host::Rect> text_extent(host::Extent which) override {
        Com<ITfContextView> view;
        if (FAILED(context_->GetActiveView(view.out())) || !view) return std::nullopt;
        Com<ITfRange> range;
        if (which == host::Extent::Selection || which == host::Extent::SelectionStart) {
            range = selection();
        } else {
            range = composition_range();
        }
        if (!range) return std::nullopt;
        if (which == host::Extent::SelectionStart || which == host::Extent::CompositionStart) {
            range->Collapse(cookie_, TF_ANCHOR_START);
        }
        RECT rect{};
        BOOL clipped = FALSE;
        if (FAILED(view->GetTextExt(cookie_, range.get(), &rect, &clipped))) return std::nullopt;
        host::Rect out;
        out.left = rect.left;
        out.top = rect.top;
        out.right = rect.right;
        out.bottom = rect.bottom;
        return out;
    }

private:
    Com<ITfRange> selection() {
        TF_SELECTION selection{};
        ULONG fetched = 0;
        if (FAILED(context_->GetSelection(cookie_, TF_DEFAULT_SELECTION, 1, &selection, &fetched)) || fetched == 0) {
            return {};
        }
        return Com<ITfRange>(selection.range);
    }

    // The range of this client's composition in the context, when one runs.
    Com<ITfRange> composition_range() {
        Com<ITfContextComposition> compose;
        if (FAILED(context_->QueryInterface(IID_ITfContextComposition, reinterpret_cast<void**>(compose.out())))) {
            return {};
        }
        Com<IEnumITfCompositionView> views;
        if (FAILED(compose->EnumCompositions(views.out())) || !views) return {};
        Com<ITfCompositionView> view;
        ULONG fetched = 0;
        while (views->Next(1, view.out(), &fetched) == S_OK && fetched == 1) {
            CLSID owner{};
            if (SUCCEEDED(view->GetOwnerClsid(&owner))) {
                Com<ITfRange> range;
                if (SUCCEEDED(view->GetRange(range.out()))) return range;
            }
        }
        return {};
    }

    host::Status caret_at_end(ITfRange* range) {
        Com<ITfRange> caret;
        if (FAILED(range->Clone(caret.out()))) return host::ok();
        caret->Collapse(cookie_, TF_ANCHOR_END);
        return select(caret.get());
    }

    host::Status select(ITfRange* range) {
        TF_SELECTION selection{};
        selection.range = range;
        selection.style.ase = TF_AE_NONE;
        selection.style.fInterimChar = FALSE;
        const HRESULT hr = context_->SetSelection(cookie_, 1, &selection);
        return FAILED(hr) ? failed("SetSelection", hr) : host::ok();
    }

    ITfContext* context_;
    [[maybe_unused]] TfClientId client_;
    TfEditCookie cookie_;
};

class EditSession final : public ComObject<ITfEditSession, IID_ITfEditSession> {
public:
    EditSession(ITfContext* context, TfClientId client, std::function<host::Status(host::Edit&)> session)
        : context_(context), client_(client), session_(std::move(session)) {}

    HRESULT STDMETHODCALLTYPE DoEditSession(TfEditCookie cookie) override {
        TsfEdit edit(context_, client_, cookie);
        result_ = session_(edit);
        ran_ = true;
        return result_ ? S_OK : E_FAIL;
    }

    bool ran() const { return ran_; }
    const host::Status& result() const { return result_; }

private:
    ITfContext* context_;
    TfClientId client_;
    std::function<host::Status(host::Edit&)> session_;
    host::Status result_ = host::ok();
    bool ran_ = false;
};

GUID compartment_guid(host::Compartment which) {
    switch (which) {
        case host::Compartment::KeyboardDisabled:
            return GUID_COMPARTMENT_KEYBOARD_DISABLED;
        case host::Compartment::EmptyContext:
            return GUID_COMPARTMENT_EMPTYCONTEXT;
        case host::Compartment::OpenClose:
        case host::Compartment::Conversion:
            break;
    }
    return GUID_COMPARTMENT_KEYBOARD_OPENCLOSE;
}

class TsfContext final : public host::Context {
public:
    TsfContext(ITfContext* context, TfClientId client) : context_(Com<ITfContext>::shared(context)), client_(client) {}

    ITfContext* get() const { return context_.get(); }

    std::optional<std::int32_t> compartment(host::Compartment which) override {
        Com<ITfCompartmentMgr> manager;
        if (FAILED(context_->QueryInterface(IID_ITfCompartmentMgr, reinterpret_cast<void**>(manager.out())))) {
            return std::nullopt;
        }
        Com<ITfCompartment> compartment;
        if (FAILED(manager->GetCompartment(compartment_guid(which), compartment.out())) || !compartment) {
            return std::nullopt;
        }
        return compartment_value(compartment.get());
    }

    std::optional<std::uint64_t> document_id() override {
        Com<ITfDocumentMgr> document;
        if (FAILED(context_->GetDocumentMgr(document.out())) || !document) return std::nullopt;
        return reinterpret_cast<std::uintptr_t>(document.get());
    }

    bool transitory() override {
        TF_STATUS status{};
        return SUCCEEDED(context_->GetStatus(&status)) && (status.dwStaticFlags & TS_SS_TRANSITORY) != 0;
    }

    std::optional<char32_t> control_next_character() override {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || info.hwndFocus == nullptr) return std::nullopt;
        wchar_t class_name[32] = {};
        if (GetClassNameW(info.hwndFocus, class_name, 32) == 0 || lstrcmpiW(class_name, L"Edit") != 0) {
            return std::nullopt;
        }
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(info.hwndFocus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const LRESULT length = SendMessageW(info.hwndFocus, WM_GETTEXTLENGTH, 0, 0);
        // A plain edit control holds at most a few megabytes; a longer one
        // is not read through.
        if (length <= 0 || length > (1 << 22) || end >= static_cast<DWORD>(length)) return std::nullopt;
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        const LRESULT got = SendMessageW(info.hwndFocus, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        if (got <= static_cast<LRESULT>(end)) return std::nullopt;
        const wchar_t c = text[end];
        if (IS_HIGH_SURROGATE(c) && end + 1 < static_cast<DWORD>(got) && IS_LOW_SURROGATE(text[end + 1])) {
            return static_cast<char32_t>(0x10000 + ((c - 0xD800) << 10) + (text[end + 1] - 0xDC00));
        }
        if (IS_HIGH_SURROGATE(c) || IS_LOW_SURROGATE(c)) return std::nullopt;
        return static_cast<char32_t>(c);
    }

    host::Status request_edit_session(bool read_write, std::function<host::Status(host::Edit&)> session) override {
        auto* edit = new (std::nothrow) EditSession(context_.get(), client_, std::move(session));
        if (edit == nullptr) return failed("RequestEditSession", E_OUTOFMEMORY);
        Com<EditSession> hold(edit);
        const DWORD access = read_write ? TF_ES_READWRITE : TF_ES_READ;
        HRESULT session_result = S_OK;
        HRESULT hr = context_->RequestEditSession(client_, edit, TF_ES_SYNC | access, &session_result);
        if (FAILED(hr) || session_result == TS_E_SYNCHRONOUS) {
            // The document is locked elsewhere: the session runs when the
            // framework grants it, later on this thread.
            hr = context_->RequestEditSession(client_, edit, TF_ES_ASYNCDONTCARE | access, &session_result);
        }
        if (FAILED(hr)) return failed("RequestEditSession", hr);
        if (edit->ran()) return edit->result();
        return FAILED(session_result) ? failed("RequestEditSession", session_result) : host::ok();
    }

private:
    Com<ITfContext> context_;
    TfClientId client_;
};

}  // namespace

host::ContextPtr wrap_context(ITfContext* context, TfClientId client) {
    if (context == nullptr) return nullptr;
    return std::make_shared<TsfContext>(context, client);
}

ITfContext* context_of(const host::Context& context) {
    const auto* tsf = dynamic_cast<const TsfContext*>(&context);
    return tsf != nullptr ? tsf->get() : nullptr;
}

}  // namespace veltrana::tsf::win
