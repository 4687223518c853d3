#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gpu_resources.h"
#include "shader_passes.h"

namespace wgc::testing {

// A feature-level 11_0 device with the three shaders created on it, shared by the tests of a suite:
// every test makes resources of its own, so none sees what another left behind.
template <class Base = ::testing::Test>
class GpuTest : public Base {
protected:
    static void SetUpTestSuite() {
        Gpu gpu = create_gpu(D3D_FEATURE_LEVEL_11_0);
        if (gpu.device) passes_ = std::make_unique<ShaderPasses>(std::move(gpu));
    }
    static void TearDownTestSuite() { passes_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(passes_) << "no Direct3D 11 device; is DISPLAY set to a running X server?";
    }

    ShaderPasses& passes() { return *passes_; }

private:
    static inline std::unique_ptr<ShaderPasses> passes_;
};

}  // namespace wgc::testing
