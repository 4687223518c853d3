/*
 * Keeps the outcome of an action in two atomics, so that one thread can set it through Finish
 * while others poll it through the two interfaces. Until the status leaves Started, GetResults
 * refuses with kIllegalMethodCall.
 */
#include "async_action.h"

namespace wgc::standin {

void AsyncAction::Finish(HRESULT result) noexcept {
    error_.store(result);
    status_.store(SUCCEEDED(result) ? abi::AsyncStatus_Completed : abi::AsyncStatus_Error);
}

HRESULT AsyncAction::GetResults() {
    switch (status_.load()) {
        case abi::AsyncStatus_Completed: return S_OK;
        case abi::AsyncStatus_Error: return error_.load();
        default: return kIllegalMethodCall;
    }
}

HRESULT AsyncAction::get_Id(UINT32* id) {
    if (!id) return E_POINTER;
    *id = serial();
    return S_OK;
}

HRESULT AsyncAction::get_Status(abi::AsyncStatus* status) {
    if (!status) return E_POINTER;
    *status = status_.load();
    return S_OK;
}

// A reader that comes between the two stores of Finish still sees Started and gets S_OK here, not
// the error already stored.
HRESULT AsyncAction::get_ErrorCode(HRESULT* errorCode) {
    if (!errorCode) return E_POINTER;
    *errorCode = status_.load() == abi::AsyncStatus_Error ? error_.load() : S_OK;
    return S_OK;
}

void* AsyncAction::Interface(REFIID iid) noexcept {
    if (iid == __uuidof(abi::IAsyncAction)) return static_cast<abi::IAsyncAction*>(this);
    if (iid == __uuidof(abi::IAsyncInfo)) return static_cast<abi::IAsyncInfo*>(this);
    return nullptr;
}

}  // namespace wgc::standin
