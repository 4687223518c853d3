/*
 * Makes the string from non-null, null-terminated text, throwing on failure, and deletes it when
 * the object ends.
 */
#include "winrt_string.h"

#include "entry_points.h"
#include "hresult_error.h"

#include <cwchar>

namespace wgc {

HString::HString(const wchar_t* text) {
    ThrowIfFailed(Platform().WindowsCreateString(text, static_cast<UINT32>(std::wcslen(text)), &handle_));
}

HString::~HString() {
    if (handle_) Platform().WindowsDeleteString(handle_);
}

}  // namespace wgc
