#pragma once

#include <windows.h>

#include <exception>

namespace wgc {

// A failed Windows Runtime call, carrying its HRESULT.
class HResultError : public std::exception {
public:
    explicit HResultError(HRESULT code) noexcept : code_(code) {}
    HRESULT code() const noexcept { return code_; }
    const char* what() const noexcept override { return "Windows Runtime call failed"; }

private:
    HRESULT code_;
};

inline void ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) throw HResultError(hr);
}

// The HRESULT that stands for the exception being handled: the one it carries,
// E_OUTOFMEMORY for a failed allocation, E_FAIL for anything else.
// Call only from inside a catch block.
HRESULT HResultFromCaughtException() noexcept;

}  // namespace wgc
