/*
 * Checks the compiled shaders through the compiler library's reflection and disassembly, without a
 * Direct3D device. A table holds one row of expectations per shader, and each parameterized test
 * runs once per row with a fixture of its own. Bindings, thread group size, constant layout and
 * declarations are tested apart, so a failure points at the part of the interface that changed.
 */
#include <gtest/gtest.h>

#include <d3d11shader.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "d3dcompiler_library.h"
#include "shader_bytecode.h"

namespace {

using wgc::ComPtr;
using wgc::ShaderBytecode;

// What reflection must report for one resource. Bindings are looked up by name, so their order in
// a row does not matter.
struct ExpectedBinding {
    const char* name;
    D3D_SHADER_INPUT_TYPE type;
    UINT bindPoint;
    D3D_RESOURCE_RETURN_TYPE returnType;
    D3D_SRV_DIMENSION dimension;
    // Typed textures report ~0u here and the constant buffer 0.
    UINT numSamples;  // the stride of a structured buffer
};

// One row of expectations; its name also becomes the suffix of the test names.
struct ShaderCase {
    const char* name;
    const ShaderBytecode* shader;
    std::array<UINT, 3> threadGroup;
    std::vector<ExpectedBinding> bindings;
    // Kept in declaration order, because the field at index i is expected at byte 4 * i. Empty
    // means the shader must have no constant buffer at all.
    std::vector<const char*> constantFields;  // of DiffTexInfo, when the shader has it
    // Fields that are declared but must lack the D3D_SVF_USED flag; each has to appear in
    // constantFields too, or it is never looked at.
    std::vector<const char*> unreadFields;
    // Each entry must reach to the end of its line, but may start in the middle of it.
    std::vector<std::string> disassembly;     // lines the disassembly must hold, in Wine's spelling
};

// D3D_RESOURCE_RETURN_TYPE(0) is a cast because the enumeration has no name for zero, which is
// what a constant buffer reports.
const ShaderCase kShaderCases[] = {
    {"Diff",
     &wgc::kDiffShader,
     {16, 16, 1},
     {{"rgb_new", D3D_SIT_TEXTURE, 0, D3D_RETURN_TYPE_FLOAT, D3D_SRV_DIMENSION_TEXTURE2D, ~0u},
      {"rgb_old", D3D_SIT_TEXTURE, 1, D3D_RETURN_TYPE_FLOAT, D3D_SRV_DIMENSION_TEXTURE2D, ~0u},
      {"light_diff", D3D_SIT_UAV_RWTYPED, 0, D3D_RETURN_TYPE_UINT, D3D_SRV_DIMENSION_TEXTURE2D, ~0u},
      {"DiffTexInfo", D3D_SIT_CBUFFER, 0, D3D_RESOURCE_RETURN_TYPE(0), D3D_SRV_DIMENSION_UNKNOWN, 0}},
     {"width", "height", "rectW", "rectH"},
     {},
     {"cs_5_0", "dcl_constantBuffer cb0[1], immediateIndexed", "dcl_resource_texture2d(float,float,float,float) t0",
      "dcl_resource_texture2d(float,float,float,float) t1", "dcl_uav_typedtexture2d(uint,uint,uint,uint) u0",
      "dcl_input vThreadID.xy", "dcl_temps 5", "dcl_thread_group 16, 16, 1"}},
    {"Clear",
     &wgc::kClearShader,
     {16, 1, 1},
     {{"diffBuff", D3D_SIT_UAV_RWSTRUCTURED, 0, D3D_RETURN_TYPE_MIXED, D3D_SRV_DIMENSION_BUFFER, 4}},
     {},
     {},
     {"cs_5_0", "dcl_uav_structured u0, 4", "dcl_input vThreadID.x", "dcl_thread_group 16, 1, 1"}},
    {"Reduce",
     &wgc::kReduceShader,
     {16, 16, 1},
     {{"diffTex", D3D_SIT_UAV_RWTYPED, 0, D3D_RETURN_TYPE_UINT, D3D_SRV_DIMENSION_TEXTURE2D, ~0u},
      {"diffBuff", D3D_SIT_UAV_RWSTRUCTURED, 1, D3D_RETURN_TYPE_MIXED, D3D_SRV_DIMENSION_BUFFER, 4},
      {"DiffTexInfo", D3D_SIT_CBUFFER, 0, D3D_RESOURCE_RETURN_TYPE(0), D3D_SRV_DIMENSION_UNKNOWN, 0}},
     {"buffWidth", "buffHeight", "texWidth", "texStep"},
     {"texStep"},
     {"cs_5_0", "dcl_constantBuffer cb0[1], immediateIndexed", "dcl_uav_typedtexture2d(uint,uint,uint,uint) u0",
      "dcl_uav_structured u1, 4", "dcl_input vThreadID.xy", "dcl_temps 3", "dcl_thread_group 16, 16, 1"}},
};

class ShaderReflectionTest : public testing::TestWithParam<ShaderCase> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls into a library
    // that did not load.
    void SetUp() override { ASSERT_TRUE(compiler_.loaded()) << "d3dcompiler_47.dll or its entry points are missing"; }

    wgc::testing::D3DCompilerLibrary compiler_;
};

TEST_P(ShaderReflectionTest, ReportsEveryBindingAtItsRegister) {
    ComPtr<ID3D11ShaderReflection> reflection;
    ASSERT_EQ(compiler_.Reflect(*GetParam().shader, reflection), S_OK);
    D3D11_SHADER_DESC desc{};
    ASSERT_EQ(reflection->GetDesc(&desc), S_OK);
    constexpr UINT kComputeShader50 = 0x00050050;  // program type 5 in the high half, then 5.0
    EXPECT_EQ(desc.Version, kComputeShader50);
    // Together with the lookups by name below, the equal count rules out a binding the row does
    // not list.
    ASSERT_EQ(desc.BoundResources, GetParam().bindings.size());

    for (const auto& expected : GetParam().bindings) {
        SCOPED_TRACE(expected.name);
        D3D11_SHADER_INPUT_BIND_DESC binding{};
        ASSERT_EQ(reflection->GetResourceBindingDescByName(expected.name, &binding), S_OK);
        EXPECT_EQ(binding.Type, expected.type);
        EXPECT_EQ(binding.BindPoint, expected.bindPoint);
        // Each resource takes a single register; an array would report more.
        EXPECT_EQ(binding.BindCount, 1u);
        EXPECT_EQ(binding.ReturnType, expected.returnType);
        EXPECT_EQ(binding.Dimension, expected.dimension);
        EXPECT_EQ(binding.NumSamples, expected.numSamples);
    }
}

TEST_P(ShaderReflectionTest, ReportsTheThreadGroupSize) {
    ComPtr<ID3D11ShaderReflection> reflection;
    ASSERT_EQ(compiler_.Reflect(*GetParam().shader, reflection), S_OK);
    std::array<UINT, 3> size{};
    // The call returns the total besides filling in the three sizes: 16 * 16 * 1 gives 256 for
    // Diff, 16 * 1 * 1 gives 16 for Clear.
    UINT threads = reflection->GetThreadGroupSize(&size[0], &size[1], &size[2]);
    EXPECT_EQ(size, GetParam().threadGroup);
    EXPECT_EQ(threads, size[0] * size[1] * size[2]);
}

TEST_P(ShaderReflectionTest, ReportsTheConstantFieldsAtTheirOffsets) {
    ComPtr<ID3D11ShaderReflection> reflection;
    ASSERT_EQ(compiler_.Reflect(*GetParam().shader, reflection), S_OK);
    D3D11_SHADER_DESC desc{};
    ASSERT_EQ(reflection->GetDesc(&desc), S_OK);
    const auto& fields = GetParam().constantFields;
    ASSERT_EQ(desc.ConstantBuffers, fields.empty() ? 0u : 1u);
    // Clear ends here, having shown that it has no constant buffer.
    if (fields.empty()) return;

    // A plain pointer is right here: this interface is not reference counted and lives as long as
    // the reflection object, which must therefore stay in scope.
    ID3D11ShaderReflectionConstantBuffer* buffer = reflection->GetConstantBufferByName("DiffTexInfo");
    D3D11_SHADER_BUFFER_DESC buffer_desc{};
    ASSERT_EQ(buffer->GetDesc(&buffer_desc), S_OK);
    EXPECT_EQ(buffer_desc.Type, D3D_CT_CBUFFER);
    // Four 4-byte fields fill exactly one 16-byte constant register, matching cb0[1] in the
    // disassembly.
    EXPECT_EQ(buffer_desc.Size, 16u);
    ASSERT_EQ(buffer_desc.Variables, fields.size());
    for (UINT i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i]);
        D3D11_SHADER_VARIABLE_DESC variable{};
        ASSERT_EQ(buffer->GetVariableByIndex(i)->GetDesc(&variable), S_OK);
        EXPECT_STREQ(variable.Name, fields[i]);
        // For Reduce, texStep has index 3 and so must start at byte 12.
        EXPECT_EQ(variable.StartOffset, 4 * i);
        EXPECT_EQ(variable.Size, 4u);
        bool unread = std::find_if(GetParam().unreadFields.begin(), GetParam().unreadFields.end(), [&](const char* name) {
                          // Goes through std::string to compare the characters; comparing two
                          // const char* would compare addresses.
                          return std::string(name) == fields[i];
                      }) != GetParam().unreadFields.end();
        // Checked in both directions: a listed field that is read fails just as an unlisted one
        // that is not.
        EXPECT_EQ((variable.uFlags & D3D_SVF_USED) != 0, !unread);
        D3D11_SHADER_TYPE_DESC type{};
        ASSERT_EQ(buffer->GetVariableByIndex(i)->GetType()->GetDesc(&type), S_OK);
        EXPECT_EQ(type.Class, D3D_SVC_SCALAR);
        EXPECT_EQ(type.Type, D3D_SVT_UINT);
    }
}

TEST_P(ShaderReflectionTest, DisassemblyShowsTheDeclarations) {
    std::string text = compiler_.Disassemble(*GetParam().shader);
    ASSERT_FALSE(text.empty());
    for (const auto& line : GetParam().disassembly) {
        // The added newline stops a longer number from matching: without it "dcl_temps 5" would
        // also be found in "dcl_temps 50".
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << "missing: " << line << "\nin:\n" << text;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Shaders, ShaderReflectionTest, testing::ValuesIn(kShaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
