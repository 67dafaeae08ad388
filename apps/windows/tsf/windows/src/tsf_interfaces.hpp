#pragma once
// The framework interfaces the text service implements that the mingw-w64
// headers do not declare, laid out as the Windows SDK declares them (the
// method order is the vtable's). Their IIDs are in guids.hpp.

#include <windows.h>
#include <msctf.h>
#include <ctfutb.h>

struct ITfMenu;

struct ITfDisplayAttributeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** ppInfo) = 0;
};

enum TfLBIClick { TF_LBI_CLK_RIGHT = 1, TF_LBI_CLK_LEFT = 2 };

struct ITfLangBarItemButton : public ITfLangBarItem {
    virtual HRESULT STDMETHODCALLTYPE OnClick(TfLBIClick click, POINT pt, const RECT* prcArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitMenu(ITfMenu* pMenu) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMenuSelect(UINT wID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIcon(HICON* phIcon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(BSTR* pbstrText) = 0;
};

struct ITfCandidateListUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* pdwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** ppdim) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT* puCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(UINT* puIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(UINT uIndex, BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex(UINT* pIndex, UINT uSize, UINT* puPageCnt) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex(UINT* pIndex, UINT uPageCnt) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT* puPage) = 0;
};

// Language-bar item styles and the parts an item sink is told changed.
inline constexpr DWORD tf_lbi_style_btn_button = 0x00010000;
inline constexpr DWORD tf_lbi_icon = 0x00000001;
inline constexpr DWORD tf_lbi_text = 0x00000002;
inline constexpr DWORD tf_lbi_tooltip = 0x00000004;
inline constexpr DWORD tf_lbi_status = 0x00010000;

// What a candidate-list element reports as changed.
inline constexpr DWORD tf_cluie_documentmgr = 0x1;
inline constexpr DWORD tf_cluie_count = 0x2;
inline constexpr DWORD tf_cluie_selection = 0x4;
inline constexpr DWORD tf_cluie_string = 0x8;
inline constexpr DWORD tf_cluie_pageindex = 0x10;
inline constexpr DWORD tf_cluie_currentpage = 0x20;
