/*
 * Represents each non-empty HSTRING as a heap-allocated std::wstring whose address is the handle,
 * and counts the ones still alive. StringText and WindowsDeleteString cast the handle straight
 * back, so it must come from WindowsCreateString here and be deleted once. Null takes part as the
 * empty string and is never counted.
 */
#include "winrt_strings.h"

#include "standin_platform.h"

#include <atomic>
#include <new>
#include <string>

namespace wgc::standin {
namespace {

std::atomic<int> liveStrings{0};

// An HSTRING of the stand-in is the address of its text; null is the empty string.
std::wstring* TextOf(HSTRING string) noexcept { return reinterpret_cast<std::wstring*>(string); }

}  // namespace

std::wstring_view StringText(HSTRING string) noexcept {
    return string ? std::wstring_view(*TextOf(string)) : std::wstring_view();
}

int LiveStrings() noexcept { return liveStrings.load(); }

HRESULT WINAPI WindowsCreateString(const WCHAR* sourceString, UINT32 length, HSTRING* string) {
    if (!string) return E_INVALIDARG;
    *string = nullptr;
    // Checked before sourceString, so a null source with length 0 succeeds and leaves the null
    // string.
    if (length == 0) return S_OK;
    if (!sourceString) return E_POINTER;
    auto* text = new (std::nothrow) std::wstring;
    if (!text) return E_OUTOFMEMORY;
    try {
        text->assign(sourceString, length);
    } catch (...) {
        delete text;
        return E_OUTOFMEMORY;
    }
    ++liveStrings;
    *string = reinterpret_cast<HSTRING>(text);
    return S_OK;
}

HRESULT WINAPI WindowsDeleteString(HSTRING string) {
    if (!string) return S_OK;
    delete TextOf(string);
    // Mirrors the increment made on success.
    --liveStrings;
    return S_OK;
}

}  // namespace wgc::standin
