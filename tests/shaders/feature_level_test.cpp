/*
 * Checks that each of the three shaders is accepted by a feature level 11.0 device and refused by
 * a 10.0 one. The suite creates both devices once and shares them among its cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "gpu_resources.h"
#include "shader_bytecode.h"

namespace {

using wgc::ComPtr;
using wgc::ShaderBytecode;

struct ShaderCase {
    const char* name;
    const ShaderBytecode* shader;
};

const ShaderCase kShaders[] = {{"Diff", &wgc::kDiffShader}, {"Clear", &wgc::kClearShader}, {"Reduce", &wgc::kReduceShader}};

class FeatureLevelTest : public testing::TestWithParam<ShaderCase> {
protected:
    // create_gpu returns an empty Gpu on failure, which the ASSERT_TRUE lines in the test report
    // before a null device can be used.
    static void SetUpTestSuite() {
        level_11_ = wgc::testing::create_gpu(D3D_FEATURE_LEVEL_11_0);
        level_10_ = wgc::testing::create_gpu(D3D_FEATURE_LEVEL_10_0);
    }
    // Releases the devices when the suite ends, not during static destruction at process exit.
    static void TearDownTestSuite() {
        level_11_ = {};
        level_10_ = {};
    }

    static inline wgc::testing::Gpu level_11_;
    static inline wgc::testing::Gpu level_10_;
};

TEST_P(FeatureLevelTest, NeedsFeatureLevel11) {
    ASSERT_TRUE(level_11_.device);
    ASSERT_TRUE(level_10_.device);
    const ShaderBytecode& shader = *GetParam().shader;

    ComPtr<ID3D11ComputeShader> created;
    EXPECT_EQ(level_11_.device->CreateComputeShader(shader.data, shader.size, nullptr, created.put()), S_OK);
    EXPECT_TRUE(created);
    ComPtr<ID3D11ComputeShader> refused;
    EXPECT_TRUE(FAILED(level_10_.device->CreateComputeShader(shader.data, shader.size, nullptr, refused.put())));
    EXPECT_FALSE(refused);
}

INSTANTIATE_TEST_SUITE_P(Shaders, FeatureLevelTest, testing::ValuesIn(kShaders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
