/*
 * Describes two capture events as compile-time policies: RegisterHandler and EventRevoker take the
 * source and handler types from them and call Add and Remove. A token from Add is only meaningful
 * to Remove of the same event on the same source.
 */
#pragma once

#include "winrt_abi.h"

namespace wgc {

struct FrameArrivedEvent {
    using Source = abi::IDirect3D11CaptureFramePool;
    using Handler = abi::IFramePoolFrameArrivedHandler;
    static HRESULT Add(Source* source, Handler* handler, EventRegistrationToken* token) {
        return source->add_FrameArrived(handler, token);
    }
    static HRESULT Remove(Source* source, EventRegistrationToken token) { return source->remove_FrameArrived(token); }
};

struct ItemClosedEvent {
    using Source = abi::IGraphicsCaptureItem;
    using Handler = abi::IGraphicsCaptureItemClosedHandler;
    static HRESULT Add(Source* source, Handler* handler, EventRegistrationToken* token) {
        return source->add_Closed(handler, token);
    }
    static HRESULT Remove(Source* source, EventRegistrationToken token) { return source->remove_Closed(token); }
};

}  // namespace wgc
