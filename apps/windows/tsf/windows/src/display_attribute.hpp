#pragma once
// The look the text service asks the application to give its composition:
// one display attribute, the dotted underline of text still being typed.

#include <windows.h>
#include <msctf.h>

#include <optional>

namespace veltrana::tsf::win {

// A new enumerator of the text service's one attribute, at its start.
HRESULT enum_display_attributes(IEnumTfDisplayAttributeInfo** out);
// The attribute named by `guid`: E_INVALIDARG for any other GUID.
HRESULT display_attribute_info(REFGUID guid, ITfDisplayAttributeInfo** out);

// The attribute's atom from the framework's category manager, registered
// once per thread; the failing call's HRESULT when it cannot be had.
HRESULT display_attribute_atom(TfGuidAtom& atom);

}  // namespace veltrana::tsf::win
