// The library's C boundary. No exception crosses it: each function answers with
// its defined failure result instead.
#include "libvorla_wgc.h"

#include "api_information.h"
#include "wgc_capture_session.h"

#include <new>

namespace {

// The handle is the session's address under another type, with no lookup or check behind it. It
// must come from wgc_session_create and must not be used again after wgc_session_destroy.
wgc::WgcCaptureSession* SessionOf(wgc_session_handle handle) noexcept {
    return reinterpret_cast<wgc::WgcCaptureSession*>(handle);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" {

bool __cdecl is_wgc_session_supported(void) {
    return wgc::IsApiContractPresent(L"Windows.Foundation.UniversalApiContract", 8);
}

wgc_session_handle __cdecl wgc_session_create(HWND window) {
    try {
        return reinterpret_cast<wgc_session_handle>(new wgc::WgcCaptureSession(window));
    } catch (...) {
        return nullptr;
    }
}

bool __cdecl wgc_session_start(wgc_session_handle session) {
    try {
        return SessionOf(session)->Start();
    } catch (...) {
        return false;
    }
}

bool __cdecl wgc_get_recent_frame(wgc_session_handle session, uint8_t** data, int32_t* size, int32_t* width,
                                  int32_t* height) {
    try {
        return SessionOf(session)->GetRecentFrame(data, size, width, height);
    } catch (...) {
        return false;
    }
}

// GetRecentFrame allocates the buffer with new[], so it has to come back here and not go to the
// caller's own free. The handle is ignored, and null data does nothing.
void __cdecl wgc_free_recent_frame(wgc_session_handle, uint8_t* data) { delete[] data; }

uint8_t __cdecl wgc_get_status(wgc_session_handle session) { return SessionOf(session)->GetStatus(); }

float __cdecl wgc_get_update_ratio(wgc_session_handle session) { return SessionOf(session)->GetUpdateRatio(); }

void __cdecl wgc_session_destroy(wgc_session_handle session) {
    if (!session) return;
    wgc::WgcCaptureSession* object = SessionOf(session);
    // Stop joins the capture thread before the delete: destroying a std::thread that is still
    // joinable ends the process.
    object->Stop();
    delete object;
}

}  // extern "C"
