#pragma once

#include <winstring.h>

#include <string_view>

namespace wgc::standin {

// The text of a string that WindowsCreateString of the stand-in made; empty for null.
std::wstring_view StringText(HSTRING string) noexcept;
int LiveStrings() noexcept;

}  // namespace wgc::standin
