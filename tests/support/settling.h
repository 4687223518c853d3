#pragma once

// Waiting for what the platform finishes on its own threads after the call that
// began it has returned: a thread of Wine or Direct3D that ends after its owner let
// go, an object that a thread of the stand-in holds for a moment longer.

#include <windows.h>

namespace wgc::test {

// Room for a loaded machine to finish what it has begun; only a fault makes a wait last this long.
inline constexpr ULONGLONG kSettlingBoundMs = 60'000;

// Polls until settled() holds, returning as soon as it does; false when it still did
// not hold at the bound.
template <class Settled>
bool Settles(Settled settled) {
    const ULONGLONG deadline = GetTickCount64() + kSettlingBoundMs;
    while (!settled()) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
    return true;
}

}  // namespace wgc::test
