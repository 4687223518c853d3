#pragma once

#include <winstring.h>

namespace wgc {

// An owned Windows Runtime string made from a literal.
class HString {
public:
    explicit HString(const wchar_t* text);
    ~HString();
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;

    HSTRING get() const noexcept { return handle_; }

private:
    HSTRING handle_ = nullptr;
};

}  // namespace wgc
