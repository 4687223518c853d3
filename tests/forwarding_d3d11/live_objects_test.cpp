#include "d3d11_fixture.h"

namespace wgc::test {
namespace {

using LiveObjects = ForwardingD3D11;

// Direct3D, not the caller's pointer, decides when an object dies: a view keeps its
// texture alive, and objects outlive the device that made them.
TEST_F(LiveObjects, CountsEachObjectUntilDirect3DDestroysIt) {
    auto texture = Texture(8, 8, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_SHADER_RESOURCE);
    auto buffer = Buffer(16, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_CONSTANT_BUFFER);
    ComPtr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, view.put()), S_OK);
    EXPECT_EQ(faults->LiveObjectCount(), 3);

    texture.reset();
    EXPECT_EQ(faults->LiveObjectCount(), 3);
    device.reset();
    context.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 0);
    EXPECT_EQ(faults->LiveObjectCount(), 3);

    view.reset();
    EXPECT_EQ(faults->LiveObjectCount(), 1);
    buffer.reset();
    EXPECT_EQ(faults->LiveObjectCount(), 0);
}

TEST_F(LiveObjects, DeviceLivesWhileItOrItsContextIsHeld) {
    EXPECT_EQ(faults->LiveDeviceCount(), 1);
    device.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 1);

    ComPtr<ID3D11Device> owner;
    context->GetDevice(owner.put());
    ASSERT_TRUE(owner);
    context.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 1);
    owner.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 0);
}

}  // namespace
}  // namespace wgc::test
