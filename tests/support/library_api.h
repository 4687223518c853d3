/*
 * Loads a DLL and binds its exports to typed function pointers, so that tests call it through the
 * same binary interface as a host. Construction either resolves every pointer or throws. The
 * pointers lead into the loaded module and must not be called once this object is destroyed.
 */
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace wgc::test {

// The library as a host sees it: a DLL loaded by name and its eight functions
// found by name, nothing else.
class LibraryApi {
public:
    using Session = void*;

    explicit LibraryApi(const wchar_t* dllName) : module_(LoadLibraryW(dllName)) {
        if (!module_) throw std::runtime_error("cannot load the library");
        Resolve("is_wgc_session_supported", isSupported);
        Resolve("wgc_session_create", create);
        Resolve("wgc_session_start", start);
        Resolve("wgc_get_recent_frame", getRecentFrame);
        Resolve("wgc_free_recent_frame", freeRecentFrame);
        Resolve("wgc_get_status", getStatus);
        Resolve("wgc_get_update_ratio", getUpdateRatio);
        Resolve("wgc_session_destroy", destroy);
    }
    ~LibraryApi() { FreeLibrary(module_); }
    // A copy would release the same module handle a second time.
    LibraryApi(const LibraryApi&) = delete;
    LibraryApi& operator=(const LibraryApi&) = delete;

    // GetProcAddress matches names only, so these signatures and the calling convention must agree
    // with the exports by hand; a mismatch shows up only when the call is made.
    bool(__cdecl* isSupported)();
    Session(__cdecl* create)(HWND window);
    bool(__cdecl* start)(Session session);
    bool(__cdecl* getRecentFrame)(Session session, std::uint8_t** data, std::int32_t* size, std::int32_t* width,
                                  std::int32_t* height);
    void(__cdecl* freeRecentFrame)(Session session, std::uint8_t* data);
    std::uint8_t(__cdecl* getStatus)(Session session);
    float(__cdecl* getUpdateRatio)(Session session);
    void(__cdecl* destroy)(Session session);

private:
    // Fn is deduced from the member passed in, which makes the member's declaration the single
    // place that states the type.
    template <class Fn>
    void Resolve(const char* name, Fn& fn) {
        FARPROC proc = GetProcAddress(module_, name);
        if (!proc) throw std::runtime_error(std::string("missing export ") + name);
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    }

    HMODULE module_;
};

}  // namespace wgc::test
