#pragma once
// A document, its context and a thread manager of the test's own: the
// framework interfaces the text service calls, implemented as far as it
// calls them, with what it did kept for the checks.

#include <windows.h>
#include <msctf.h>
#include <ctfutb.h>

#include <olectl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "tsf_interfaces.hpp"
#include "tsf_stubs.hpp"

namespace tsf_fakes {

// ---- the document ----------------------------------------------------------------------

struct Document {
    std::wstring text;
    LONG selection_start = 0;
    LONG selection_end = 0;
    bool composing = false;
    ITfCompositionSink* composition_sink = nullptr;
};

template <typename Self>
class Counted {
public:
    ULONG add() { return ++references_; }
    ULONG drop(Self* self) {
        const ULONG left = --references_;
        if (left == 0) delete self;
        return left;
    }

private:
    std::atomic<ULONG> references_{1};
};

#define COUNTED_IUNKNOWN(Self)                                              \
    ULONG STDMETHODCALLTYPE AddRef() override { return count_.add(); }      \
    ULONG STDMETHODCALLTYPE Release() override { return count_.drop(this); } \
    Counted<Self> count_;

class FakeRange final : public StubITfRange {
public:
    FakeRange(Document& doc, LONG start, LONG end) : doc_(doc), start_(start), end_(end) {}
    virtual ~FakeRange() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfRange)) {
            *out = static_cast<ITfRange*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeRange)

    HRESULT STDMETHODCALLTYPE GetText(TfEditCookie, DWORD, WCHAR* text, ULONG max, ULONG* got) override {
        const LONG end = std::min<LONG>(end_, start_ + static_cast<LONG>(max));
        const LONG n = std::max<LONG>(0, end - start_);
        doc_.text.copy(text, static_cast<std::size_t>(n), static_cast<std::size_t>(start_));
        *got = static_cast<ULONG>(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetText(TfEditCookie, DWORD, const WCHAR* text, LONG count) override {
        const std::wstring put = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
        doc_.text.replace(static_cast<std::size_t>(start_), static_cast<std::size_t>(end_ - start_), put);
        end_ = start_ + static_cast<LONG>(put.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShiftStart(TfEditCookie, LONG want, LONG* got, const TF_HALTCOND*) override {
        const LONG moved = std::clamp<LONG>(start_ + want, 0, static_cast<LONG>(doc_.text.size()));
        *got = moved - start_;
        start_ = moved;
        if (end_ < start_) end_ = start_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShiftEnd(TfEditCookie, LONG want, LONG* got, const TF_HALTCOND*) override {
        const LONG moved = std::clamp<LONG>(end_ + want, 0, static_cast<LONG>(doc_.text.size()));
        *got = moved - end_;
        end_ = moved;
        if (start_ > end_) start_ = end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Collapse(TfEditCookie, TfAnchor anchor) override {
        if (anchor == TF_ANCHOR_START) {
            end_ = start_;
        } else {
            start_ = end_;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEmpty(TfEditCookie, WINBOOL* empty) override {
        *empty = start_ == end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(ITfRange** out) override {
        *out = new FakeRange(doc_, start_, end_);
        return S_OK;
    }

    LONG start() const { return start_; }
    LONG end() const { return end_; }

private:
    Document& doc_;
    LONG start_;
    LONG end_;
};

class FakeComposition final : public StubITfComposition {
public:
    FakeComposition(Document& doc, FakeRange* range) : doc_(doc), range_(range) {}
    virtual ~FakeComposition() { range_->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfComposition)) {
            *out = static_cast<ITfComposition*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeComposition)

    HRESULT STDMETHODCALLTYPE GetRange(ITfRange** out) override {
        range_->AddRef();
        *out = range_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndComposition(TfEditCookie) override {
        doc_.composing = false;
        if (doc_.composition_sink != nullptr) doc_.composition_sink->Release();
        doc_.composition_sink = nullptr;
        return S_OK;
    }

private:
    Document& doc_;
    FakeRange* range_;
};

// The display attribute the text service gave the text, as the
// application would read it back.
class FakeProperty final : public StubITfProperty {
public:
    virtual ~FakeProperty() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfProperty) ||
            IsEqualIID(riid, IID_ITfReadOnlyProperty)) {
            *out = static_cast<ITfProperty*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeProperty)

    HRESULT STDMETHODCALLTYPE SetValue(TfEditCookie, ITfRange* range, const VARIANT* value) override {
        if (range == nullptr || value == nullptr) return E_INVALIDARG;
        const auto* at = static_cast<FakeRange*>(range);
        ++values_set;
        start = at->start();
        end = at->end();
        type = value->vt;
        atom = value->vt == VT_I4 ? value->lVal : 0;
        return S_OK;
    }

    int values_set = 0;
    LONG start = -1;
    LONG end = -1;
    VARTYPE type = VT_EMPTY;
    LONG atom = 0;
};

class FakeDocumentMgr;

class FakeContext final : public StubITfContext, public StubITfInsertAtSelection, public StubITfContextComposition {
public:
    explicit FakeContext(Document& doc) : attribute(new FakeProperty()), doc_(doc) {}
    virtual ~FakeContext() { attribute->Release(); }

    void set_document_manager(ITfDocumentMgr* manager) { manager_ = manager; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfContext)) {
            *out = static_cast<ITfContext*>(this);
        } else if (IsEqualIID(riid, IID_ITfInsertAtSelection)) {
            *out = static_cast<ITfInsertAtSelection*>(this);
        } else if (IsEqualIID(riid, IID_ITfContextComposition)) {
            *out = static_cast<ITfContextComposition*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    COUNTED_IUNKNOWN(FakeContext)

    // ITfContext
    HRESULT STDMETHODCALLTYPE RequestEditSession(TfClientId, ITfEditSession* session, DWORD, HRESULT* result) override {
        ++edit_sessions;
        *result = session->DoEditSession(++cookie_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelection(TfEditCookie, ULONG, ULONG count, TF_SELECTION* selection,
                                           ULONG* fetched) override {
        if (count == 0) return E_INVALIDARG;
        selection[0].range = new FakeRange(doc_, doc_.selection_start, doc_.selection_end);
        selection[0].style.ase = TF_AE_NONE;
        selection[0].style.fInterimChar = FALSE;
        *fetched = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSelection(TfEditCookie, ULONG count, const TF_SELECTION* selection) override {
        if (count == 0 || selection[0].range == nullptr) return E_INVALIDARG;
        const auto* range = static_cast<FakeRange*>(selection[0].range);
        doc_.selection_start = range->start();
        doc_.selection_end = range->end();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** out) override {
        *out = manager_;
        if (manager_ != nullptr) manager_->AddRef();
        return manager_ != nullptr ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(REFGUID guid, ITfProperty** out) override {
        if (!IsEqualGUID(guid, GUID_PROP_ATTRIBUTE)) {
            *out = nullptr;
            return E_INVALIDARG;
        }
        attribute->AddRef();
        *out = attribute;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(TF_STATUS* status) override {
        status->dwDynamicFlags = 0;
        status->dwStaticFlags = 0;
        return S_OK;
    }

    // ITfInsertAtSelection
    HRESULT STDMETHODCALLTYPE InsertTextAtSelection(TfEditCookie, DWORD flags, const WCHAR* text, LONG count,
                                                    ITfRange** out) override {
        if ((flags & TF_IAS_QUERYONLY) != 0) {
            *out = new FakeRange(doc_, doc_.selection_start, doc_.selection_end);
            return S_OK;
        }
        const std::wstring put = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
        doc_.text.replace(static_cast<std::size_t>(doc_.selection_start),
                          static_cast<std::size_t>(doc_.selection_end - doc_.selection_start), put);
        const LONG end = doc_.selection_start + static_cast<LONG>(put.size());
        *out = new FakeRange(doc_, doc_.selection_start, end);
        doc_.selection_start = doc_.selection_end = end;
        return S_OK;
    }

    // ITfContextComposition
    HRESULT STDMETHODCALLTYPE StartComposition(TfEditCookie, ITfRange* range, ITfCompositionSink* sink,
                                               ITfComposition** out) override {
        const auto* at = static_cast<FakeRange*>(range);
        doc_.composing = true;
        if (sink != nullptr) sink->AddRef();
        doc_.composition_sink = sink;
        *out = new FakeComposition(doc_, new FakeRange(doc_, at->start(), at->end()));
        return S_OK;
    }

    int edit_sessions = 0;
    FakeProperty* attribute;

private:
    Document& doc_;
    ITfDocumentMgr* manager_ = nullptr;
    TfEditCookie cookie_ = 0;
};

class FakeDocumentMgr final : public StubITfDocumentMgr {
public:
    explicit FakeDocumentMgr(FakeContext* context) : context_(context) {}
    virtual ~FakeDocumentMgr() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfDocumentMgr)) {
            *out = static_cast<ITfDocumentMgr*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeDocumentMgr)

    HRESULT STDMETHODCALLTYPE GetTop(ITfContext** out) override {
        context_->AddRef();
        *out = context_;
        return S_OK;
    }

private:
    FakeContext* context_;
};

// The language bar's sink for an item: what it was told changed.
class FakeBarSink final : public ITfLangBarItemSink {
public:
    virtual ~FakeBarSink() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfLangBarItemSink)) {
            *out = static_cast<ITfLangBarItemSink*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    COUNTED_IUNKNOWN(FakeBarSink)

    HRESULT STDMETHODCALLTYPE OnUpdate(DWORD flags) override {
        ++updates;
        last_flags = flags;
        return S_OK;
    }

    int updates = 0;
    DWORD last_flags = 0;
};

class FakeThreadMgr final : public StubITfThreadMgr,
                            public StubITfKeystrokeMgr,
                            public StubITfSource,
                            public StubITfLangBarItemMgr,
                            public StubITfUIElementMgr {
public:
    explicit FakeThreadMgr(ITfDocumentMgr* focus) : bar_sink(new FakeBarSink()), focus_(focus) {}
    virtual ~FakeThreadMgr() {
        for (auto* item : bar_items) item->Release();
        if (ui_element != nullptr) ui_element->Release();
        bar_sink->Release();
        if (key_sink != nullptr) key_sink->Release();
        for (auto* sink : sinks_) {
            if (sink != nullptr) sink->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITfThreadMgr)) {
            *out = static_cast<ITfThreadMgr*>(this);
        } else if (IsEqualIID(riid, IID_ITfKeystrokeMgr)) {
            *out = static_cast<ITfKeystrokeMgr*>(this);
        } else if (IsEqualIID(riid, IID_ITfSource)) {
            *out = static_cast<ITfSource*>(this);
        } else if (IsEqualIID(riid, IID_ITfLangBarItemMgr)) {
            *out = static_cast<ITfLangBarItemMgr*>(this);
        } else if (IsEqualIID(riid, IID_ITfUIElementMgr)) {
            *out = static_cast<ITfUIElementMgr*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    COUNTED_IUNKNOWN(FakeThreadMgr)

    // ITfLangBarItemMgr: the bar advises its sink on each item it takes, as
    // the system's does.
    HRESULT STDMETHODCALLTYPE AddItem(ITfLangBarItem* item) override {
        if (item == nullptr) return E_INVALIDARG;
        item->AddRef();
        bar_items.push_back(item);
        ITfSource* source = nullptr;
        if (SUCCEEDED(item->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source))) && source != nullptr) {
            bar_sink_advised = SUCCEEDED(source->AdviseSink(IID_ITfLangBarItemSink, bar_sink, &bar_cookie_));
            source->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveItem(ITfLangBarItem* item) override {
        const auto it = std::find(bar_items.begin(), bar_items.end(), item);
        if (it == bar_items.end()) return E_INVALIDARG;
        ITfSource* source = nullptr;
        if (SUCCEEDED(item->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source))) && source != nullptr) {
            source->UnadviseSink(bar_cookie_);
            source->Release();
        }
        (*it)->Release();
        bar_items.erase(it);
        ++bar_items_removed;
        return S_OK;
    }

    // ITfThreadMgr
    HRESULT STDMETHODCALLTYPE GetFocus(ITfDocumentMgr** out) override {
        focus_->AddRef();
        *out = focus_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsThreadFocus(WINBOOL* focus) override {
        *focus = TRUE;
        return S_OK;
    }

    // ITfKeystrokeMgr
    HRESULT STDMETHODCALLTYPE AdviseKeyEventSink(TfClientId, ITfKeyEventSink* sink, WINBOOL) override {
        if (key_sink != nullptr) return CONNECT_E_ADVISELIMIT;
        sink->AddRef();
        key_sink = sink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnadviseKeyEventSink(TfClientId) override {
        if (key_sink == nullptr) return CONNECT_E_NOCONNECTION;
        key_sink->Release();
        key_sink = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreserveKey(TfClientId, REFGUID, const TF_PRESERVEDKEY*, const WCHAR*, ULONG) override {
        ++preserved;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnpreserveKey(REFGUID, const TF_PRESERVEDKEY*) override { return S_OK; }

    // ITfSource
    HRESULT STDMETHODCALLTYPE AdviseSink(REFIID, IUnknown* sink, DWORD* cookie) override {
        sink->AddRef();
        sinks_.push_back(sink);
        *cookie = static_cast<DWORD>(sinks_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnadviseSink(DWORD cookie) override {
        if (cookie == 0 || cookie > sinks_.size() || sinks_[cookie - 1] == nullptr) return CONNECT_E_NOCONNECTION;
        sinks_[cookie - 1]->Release();
        sinks_[cookie - 1] = nullptr;
        return S_OK;
    }

    // ITfUIElementMgr: one element at a time, as the text service begins
    // them; an application that draws the candidates itself answers FALSE.
    HRESULT STDMETHODCALLTYPE BeginUIElement(ITfUIElement* element, WINBOOL* show, DWORD* id) override {
        if (element == nullptr || show == nullptr || id == nullptr) return E_INVALIDARG;
        if (ui_element != nullptr) return E_FAIL;
        element->AddRef();
        ui_element = element;
        *show = draws_candidates ? FALSE : TRUE;
        *id = ++ui_element_id;
        ++ui_begun;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateUIElement(DWORD id) override {
        if (ui_element == nullptr || id != ui_element_id) return E_INVALIDARG;
        ++ui_updates;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndUIElement(DWORD id) override {
        if (ui_element == nullptr || id != ui_element_id) return E_INVALIDARG;
        ui_element->Release();
        ui_element = nullptr;
        ++ui_ended;
        return S_OK;
    }

    ITfKeyEventSink* key_sink = nullptr;
    int preserved = 0;
    bool draws_candidates = false;
    ITfUIElement* ui_element = nullptr;
    DWORD ui_element_id = 0;
    int ui_begun = 0;
    int ui_updates = 0;
    int ui_ended = 0;
    FakeBarSink* bar_sink;
    std::vector<ITfLangBarItem*> bar_items;
    bool bar_sink_advised = false;
    int bar_items_removed = 0;

private:
    ITfDocumentMgr* focus_;
    std::vector<IUnknown*> sinks_;
    DWORD bar_cookie_ = 0;
};

}  // namespace tsf_fakes
