/*
 * Loads the shader compiler DLL at run time and wraps its reflection and disassembly functions. If
 * the DLL or one of the exports is missing, the pointer stays null, so callers must check loaded()
 * before using either method.
 */
#include "d3dcompiler_library.h"

namespace wgc::testing {

namespace {

// ID3D11ShaderReflection as d3dcompiler_47 answers it; earlier versions of the DLL used other IIDs.
constexpr GUID kShaderReflectionIid = {0x8d536ca1, 0x0cca, 0x4956, {0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};

// The step through void* keeps compilers from warning about a cast between unrelated function
// types. Function must match the export's real signature, which nothing checks.
template <class Function>
Function entry_point(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

D3DCompilerLibrary::D3DCompilerLibrary() : module_(LoadLibraryW(L"d3dcompiler_47.dll")) {
    if (!module_) return;
    reflect_ = entry_point<ReflectFunction>(module_.get(), "D3DReflect");
    disassemble_ = entry_point<pD3DDisassemble>(module_.get(), "D3DDisassemble");
}

HRESULT D3DCompilerLibrary::Reflect(const ShaderBytecode& shader, ComPtr<ID3D11ShaderReflection>& reflection) const {
    return reflect_(shader.data, shader.size, kShaderReflectionIid, reflection.put_void());
}

std::string D3DCompilerLibrary::Disassemble(const ShaderBytecode& shader) const {
    ComPtr<ID3DBlob> text;
    if (FAILED(disassemble_(shader.data, shader.size, 0, nullptr, text.put())) || !text) return {};
    return std::string(static_cast<const char*>(text->GetBufferPointer()), text->GetBufferSize());
}

}  // namespace wgc::testing
