#pragma once

namespace wgc {

// Questions to Windows.Foundation.Metadata.ApiInformation. Any failure on the way answers false.
bool IsApiContractPresent(const wchar_t* contractName, unsigned short majorVersion) noexcept;
bool IsApiPropertyPresent(const wchar_t* typeName, const wchar_t* propertyName) noexcept;

}  // namespace wgc
