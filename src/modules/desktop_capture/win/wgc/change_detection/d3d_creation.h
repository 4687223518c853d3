#pragma once

#include "com_ptr.h"

#include <windows.h>

namespace wgc {

// A Direct3D creation into an owning pointer has failed when it returns a negative
// HRESULT or gives no object; the member is then left empty either way.
template <class T>
bool Created(HRESULT result, ComPtr<T>& member) noexcept {
    if (SUCCEEDED(result) && member) return true;
    member.reset();
    return false;
}

}  // namespace wgc
