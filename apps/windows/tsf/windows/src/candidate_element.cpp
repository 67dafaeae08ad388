/*
 * Presents the host's candidate list to the text services framework as a COM object and keeps
 * track of the elements the framework currently knows. The COM object copies nothing: it shares
 * one CandidateElement with the portable rules, so each query answers from the state at that
 * moment, and Show writes back into it. begin_element registers an object and yields the id that
 * update_element and end_element need afterwards. The framework then reads count, selection and
 * strings through the object.
 */
#include "candidate_element.hpp"

#include <new>

#include "com_object.hpp"
#include "guids.hpp"

namespace veltrana::tsf::win {
namespace {

constexpr wchar_t element_description[] = L"岚栖候选";
// Reported after each update whatever really changed, so no differences are tracked and an
// application rereads the whole list.
constexpr DWORD all_updated = tf_cluie_documentmgr | tf_cluie_count | tf_cluie_selection | tf_cluie_string |
                              tf_cluie_pageindex | tf_cluie_currentpage;

// Lives as long as its COM reference count, which an application may hold beyond end_element;
// shared ownership of the element keeps the answers valid until then.
class CandidateListElement final
    : public ComObject<ITfCandidateListUIElement, iid_itf_candidate_list_ui_element, IID_ITfUIElement> {
public:
    CandidateListElement(std::shared_ptr<host::CandidateElement> element, Com<ITfDocumentMgr> document)
        : element_(std::move(element)), document_(std::move(document)) {}

    // ---- ITfUIElement
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return put_bstr(out, element_description); }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* out) override {
        if (out == nullptr) return E_POINTER;
        *out = guid_candidate_list_element;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(BOOL show) override {
        // Lands in the shared element, which is how the portable side learns that the list was
        // hidden or shown.
        element_->shown = show != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsShown(BOOL* out) override {
        if (out == nullptr) return E_POINTER;
        *out = element_->shown ? TRUE : FALSE;
        return S_OK;
    }

    // ---- ITfCandidateListUIElement
    HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* out) override {
        if (out == nullptr) return E_POINTER;
        *out = all_updated;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // Without a document the out pointer stays null and the call fails, which happens when
        // begin_element could not match the focused document.
        if (!document_) return E_FAIL;
        // The caller receives a reference of its own and releases it, so one is added before the
        // pointer is handed out.
        document_->AddRef();
        *out = document_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCount(UINT* out) override {
        if (out == nullptr) return E_POINTER;
        *out = static_cast<UINT>(element_->candidates.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(UINT* out) override {
        if (out == nullptr) return E_POINTER;
        *out = element_->selection;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetString(UINT index, BSTR* out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // The list may have shrunk since the caller asked for the count. With 5 candidates,
        // indexes 0 to 4 are valid and 5 is refused; an empty list refuses every index.
        if (index >= element_->candidates.size()) return E_INVALIDARG;
        return put_bstr(out, to_wide(element_->candidates[index]));
    }
    // One page: the engine pages with its own keys.
    HRESULT STDMETHODCALLTYPE GetPageIndex(UINT* index, UINT size, UINT* pages) override {
        if (pages == nullptr) return E_POINTER;
        *pages = 1;
        // The array is optional, so a caller can first ask for the page count alone. The single
        // page starts at candidate 0: nine candidates still give one page and index[0] = 0.
        if (index != nullptr && size > 0) index[0] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPageIndex(UINT*, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT* out) override {
        if (out == nullptr) return E_POINTER;
        *out = 0;
        return S_OK;
    }

private:
    std::shared_ptr<host::CandidateElement> element_;
    Com<ITfDocumentMgr> document_;
};

}  // namespace

ITfCandidateListUIElement* create_candidate_element(std::shared_ptr<host::CandidateElement> element,
                                                    Com<ITfDocumentMgr> document) {
    return new (std::nothrow) CandidateListElement(std::move(element), std::move(document));
}

TsfUiElementManager::~TsfUiElementManager() {
    // Elements the rules did not end go with the host: the framework is
    // told, so that an application drawing them stops.
    for (const auto& [id, element] : begun_) manager_->EndUIElement(id);
}

host::Status TsfUiElementManager::begin_element(std::shared_ptr<host::CandidateElement> element, bool& show,
                                                std::uint32_t& id) {
    if (!element) return base::err(error_of("BeginUIElement", E_INVALIDARG));
    // The element names the document it was begun for; the framework's
    // focused one is that document when the rules saw the same.
    Com<ITfDocumentMgr> document;
    if (element->document_id && thread_manager_ && SUCCEEDED(thread_manager_->GetFocus(document.out())) &&
        document) {
        // The id is the document's address as a number. If focus has moved to another document,
        // the reference is dropped rather than naming the wrong one, and the element begins
        // without a document.
        if (reinterpret_cast<std::uintptr_t>(document.get()) != *element->document_id) document.reset();
    }
    // The element is moved from here, so its document id has to be read before this line.
    Com<ITfCandidateListUIElement> com(create_candidate_element(std::move(element), std::move(document)));
    if (!com) return base::err(error_of("BeginUIElement", E_OUTOFMEMORY));
    BOOL shown = TRUE;
    DWORD given = 0;
    const HRESULT hr = manager_->BeginUIElement(com.get(), &shown, &given);
    // Returning here leaves `show` and `id` untouched and records nothing in begun_, so a failed
    // begin needs no matching end.
    if (FAILED(hr)) return base::err(error_of("BeginUIElement", hr));
    show = shown != FALSE;
    id = given;
    // Held under the framework's id so the destructor can end whatever end_element has not.
    begun_[given] = com;
    return host::ok();
}

host::Status TsfUiElementManager::update_element(std::uint32_t id) {
    const HRESULT hr = manager_->UpdateUIElement(id);
    return FAILED(hr) ? base::err(error_of("UpdateUIElement", hr)) : host::ok();
}

void TsfUiElementManager::end_element(std::uint32_t id) {
    // The framework is told first, while begun_ still holds the object; erasing drops that
    // reference.
    manager_->EndUIElement(id);
    begun_.erase(id);
}

}  // namespace veltrana::tsf::win
