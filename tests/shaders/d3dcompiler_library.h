#pragma once

#include <windows.h>
#include <d3dcompiler.h>

#include <memory>
#include <string>
#include <type_traits>

#include "com_ptr.h"
#include "shader_bytecode.h"

namespace wgc::testing {

// d3dcompiler_47.dll, loaded at run time as a tool would, with the two entry points the tests use.
class D3DCompilerLibrary {
public:
    D3DCompilerLibrary();

    bool loaded() const { return reflect_ != nullptr && disassemble_ != nullptr; }

    HRESULT Reflect(const ShaderBytecode& shader, ComPtr<ID3D11ShaderReflection>& reflection) const;
    std::string Disassemble(const ShaderBytecode& shader) const;  // empty when it fails

private:
    struct FreeModule {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    using ReflectFunction = HRESULT(WINAPI*)(const void* data, SIZE_T size, REFIID iid, void** reflection);

    std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule> module_;
    ReflectFunction reflect_ = nullptr;
    pD3DDisassemble disassemble_ = nullptr;
};

}  // namespace wgc::testing
