#pragma once

#include "object_base.h"
#include "winrt_abi.h"

#include <atomic>

namespace wgc::standin {

// An asynchronous action that whoever began the work finishes. Its end is read through
// IAsyncInfo; the stand-in calls no Completed handler.
class AsyncAction final : public Object<abi::IAsyncAction, abi::IAsyncInfo> {
public:
    AsyncAction() : Object(Kind::AsyncAction) {}

    // Leaves Started for good: Completed for S_OK, Error carrying any other result.
    void Finish(HRESULT result) noexcept;

    HRESULT STDMETHODCALLTYPE put_Completed(abi::IAsyncActionCompletedHandler*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Completed(abi::IAsyncActionCompletedHandler**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetResults() override;

    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override;
    HRESULT STDMETHODCALLTYPE get_Status(abi::AsyncStatus* status) override;
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) override;
    HRESULT STDMETHODCALLTYPE Cancel() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

private:
    void* Interface(REFIID iid) noexcept override;

    // The error is written before the status, so that a reader of Error finds it.
    std::atomic<HRESULT> error_{S_OK};
    std::atomic<abi::AsyncStatus> status_{abi::AsyncStatus_Started};
};

}  // namespace wgc::standin
