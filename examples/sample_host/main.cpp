// A host that knows only the library's eight functions: it opens a window with
// moving content, captures it for a few seconds, prints what it sees at each
// poll, and writes the last frame as a PNG.
#include "animated_window.h"
#include "png_writer.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Resolves the capture functions by name at run time, then drives one session through create,
// start, repeated polls and destroy. Each poll first pumps the animated window, so there is new
// content to capture, and then asks for the most recent frame. A frame's bytes are copied into a
// local vector before the library's buffer is handed back, so the PNG can be written after the
// session is gone.
struct Library {
    HMODULE module;
    bool(__cdecl* isSupported)();
    void*(__cdecl* create)(HWND);
    bool(__cdecl* start)(void*);
    bool(__cdecl* getRecentFrame)(void*, std::uint8_t**, std::int32_t*, std::int32_t*, std::int32_t*);
    void(__cdecl* freeRecentFrame)(void*, std::uint8_t*);
    std::uint8_t(__cdecl* getStatus)(void*);
    float(__cdecl* getUpdateRatio)(void*);
    void(__cdecl* destroy)(void*);
};

// The cast cannot check the export's real signature, so the type of the field passed as fn must
// match it exactly, calling convention included. A missing export leaves fn null.
template <class Fn>
bool Find(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

// The chain stops at the first name that is not found, so after a false result the later pointers
// keep the null values the caller initialised them with.
bool Load(const char* dllName, Library& library) {
    library.module = LoadLibraryA(dllName);
    return library.module && Find(library.module, "is_wgc_session_supported", library.isSupported) &&
           Find(library.module, "wgc_session_create", library.create) &&
           Find(library.module, "wgc_session_start", library.start) &&
           Find(library.module, "wgc_get_recent_frame", library.getRecentFrame) &&
           Find(library.module, "wgc_free_recent_frame", library.freeRecentFrame) &&
           Find(library.module, "wgc_get_status", library.getStatus) &&
           Find(library.module, "wgc_get_update_ratio", library.getUpdateRatio) &&
           Find(library.module, "wgc_session_destroy", library.destroy);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dllName = argc > 1 ? argv[1] : "libvorla-wgc-standin.dll";
    const char* pngPath = argc > 2 ? argv[2] : "last-frame.png";
    // Text that is not a number becomes 0 here, which leaves no time for a poll.
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 3;

    Library library{};
    if (!Load(dllName, library)) {
        std::fprintf(stderr, "cannot load %s with its eight functions\n", dllName);
        return 1;
    }
    std::printf("library %s, capture supported: %s\n", dllName, library.isSupported() ? "yes" : "no");

    // The window has to exist before the session, which takes its handle, and as a local of main
    // it also outlives the session.
    AnimatedWindow window(640, 360);
    void* session = library.create(window.handle());
    const bool started = library.start(session);
    std::printf("start: %s\n", started ? "capturing" : "failed");

    std::vector<std::uint8_t> lastFrame;
    std::int32_t lastWidth = 0;
    std::int32_t lastHeight = 0;
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    // A failed start skips polling altogether. Each pass spends at least about 100 ms in RunFor,
    // so the default 3 seconds give at most around 30 polls.
    for (int poll = 0; started && GetTickCount() < end; ++poll) {
        // Without this call the window would handle no timer or paint messages. In 100 ms it gets
        // about three ticks, moving the square roughly 24 pixels.
        window.RunFor(100);
        std::uint8_t* data = nullptr;
        std::int32_t size = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        const bool haveFrame = library.getRecentFrame(session, &data, &size, &width, &height);
        std::printf("poll %2d: status %d, frame %s %dx%d (%d bytes), update ratio %.4f\n", poll,
                    library.getStatus(session), haveFrame ? "yes" : "no ", width, height, size,
                    library.getUpdateRatio(session));
        if (haveFrame) {
            // The copy must come before the free below, after which data no longer belongs to the
            // host. Each new frame replaces the one before it.
            lastFrame.assign(data, data + size);
            lastWidth = width;
            lastHeight = height;
            library.freeRecentFrame(session, data);
        }
    }
    // Runs whether or not the start succeeded, because the session was created either way.
    library.destroy(session);

    if (lastFrame.empty()) {
        std::printf("no frame captured\n");
        return started ? 1 : 0;
    }
    if (!WriteBgraPng(pngPath, lastFrame.data(), lastWidth, lastHeight)) {
        std::fprintf(stderr, "cannot write %s\n", pngPath);
        return 1;
    }
    std::printf("last frame written to %s\n", pngPath);
    return 0;
}
