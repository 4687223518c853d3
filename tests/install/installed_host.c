/* A C host built from the installed header and import library alone. Starting it
 * binds all eight imports, so a name the DLL lacks fails the start. */
#include <libvorla_wgc.h>

#include <stdio.h>

int main(void) {
    const bool supported = is_wgc_session_supported();
    printf("capture supported: %s\n", supported ? "yes" : "no");
    if (!supported) return 0;

    wgc_session_handle session = wgc_session_create(GetConsoleWindow());
    if (wgc_session_start(session)) {
        uint8_t* data;
        int32_t size, width, height;
        if (wgc_get_recent_frame(session, &data, &size, &width, &height)) wgc_free_recent_frame(session, data);
        printf("status %u, update ratio %.3f\n", (unsigned)wgc_get_status(session), wgc_get_update_ratio(session));
    }
    wgc_session_destroy(session);
    return 0;
}
