/* Captures one window through Windows Graphics Capture and hands out its latest
 * frame as BGRA pixels. All functions use the C calling convention. */
#ifndef LIBVORLA_WGC_H
#define LIBVORLA_WGC_H

#include <windows.h>

#include <stdbool.h>
#include <stdint.h>

#if defined(LIBVORLA_WGC_BUILD)
#define WGC_API __declspec(dllexport)
#else
#define WGC_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: the host never looks inside a session. */
typedef struct wgc_session* wgc_session_handle;

/* True when the system offers the capture service (UniversalApiContract 8 or later). */
WGC_API bool __cdecl is_wgc_session_supported(void);

/* Makes a session for a window; no device and no thread exist until it is started.
 * The window is not checked here: an invalid one makes the start fail. */
WGC_API wgc_session_handle __cdecl wgc_session_create(HWND window);

/* Starts the capture, blocking until it runs or has failed. Call at most once per
 * session; a session that failed to start is destroyed, not started again. */
WGC_API bool __cdecl wgc_session_start(wgc_session_handle session);

/* Hands out a copy of the most recent frame: width x height pixels of 4 bytes
 * (blue, green, red, alpha), rows top to bottom without gaps, size = width x height x 4.
 * Returns false, leaving all four outputs untouched, while there is no frame. */
WGC_API bool __cdecl wgc_get_recent_frame(wgc_session_handle session, uint8_t** data, int32_t* size,
                                          int32_t* width, int32_t* height);

/* Frees a copy from wgc_get_recent_frame, also after its session is gone.
 * The session argument is not used; a null data pointer does nothing. */
WGC_API void __cdecl wgc_free_recent_frame(wgc_session_handle session, uint8_t* data);

/* 1 while the session captures, else 0: also once the window has gone away or the
 * graphics device was lost (a driver reset or update), which keeps the last frame. */
WGC_API uint8_t __cdecl wgc_get_status(wgc_session_handle session);

/* The share of the picture that changed in the last processed frame, 0 to 1. */
WGC_API float __cdecl wgc_get_update_ratio(wgc_session_handle session);

/* Stops the capture and destroys the session; a null handle does nothing. */
WGC_API void __cdecl wgc_session_destroy(wgc_session_handle session);

#ifdef __cplusplus
}
#endif

#endif
