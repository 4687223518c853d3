#pragma once

#include "com_ptr.h"

#include <windows.h>

namespace wgc {

// RoGetActivationFactory for a runtime class. A thread that never initialised the
// Windows Runtime gets CO_E_NOTINITIALIZED; it then joins the process's
// multithreaded apartment and tries once more, so hosts need no set-up of their own.
// Throws HResultError on failure.
void GetActivationFactory(const wchar_t* className, REFIID iid, void** factory);

template <class Interface>
ComPtr<Interface> GetActivationFactory(const wchar_t* className) {
    ComPtr<Interface> factory;
    GetActivationFactory(className, __uuidof(Interface), factory.put_void());
    return factory;
}

}  // namespace wgc
