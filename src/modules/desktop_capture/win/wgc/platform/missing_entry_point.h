#pragma once

#include <windows.h>

namespace wgc {

// Stands in for a platform function that could not be resolved.
template <class... Args>
HRESULT WINAPI MissingEntryPoint(Args...) {
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

// Resolves name from module into an entry of the table, or the stand-in when it is absent.
template <class R, class... Args>
void ResolveEntryPoint(HMODULE module, const char* name, R(WINAPI*& entry)(Args...)) {
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    entry = proc ? reinterpret_cast<R(WINAPI*)(Args...)>(reinterpret_cast<void*>(proc)) : &MissingEntryPoint<Args...>;
}

}  // namespace wgc
