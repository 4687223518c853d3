/*
 * Uses the forwarding device with no fault injected and checks that real work passes through it
 * unchanged while the shared faults object records the calls. Device and context must also lead
 * back to each other, so that a caller cannot slip past the recording.
 */
#include "d3d11_fixture.h"

#include <dxgi.h>

namespace wgc::test {
namespace {

using ForwardingD3D11Test = ForwardingD3D11;

TEST_F(ForwardingD3D11Test, CopiesAndReadsBackRealPixels) {
    const auto pixels = PixelPattern(7, 5);
    auto source = Texture(7, 5, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_SHADER_RESOURCE, &pixels);
    auto staging = Texture(7, 5, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0);
    // Texture only records a failed creation, so the pointers are checked here before they are
    // used.
    ASSERT_TRUE(source && staging);

    // The CPU cannot map the default-usage source, so its pixels are read through a staging
    // texture of the same size and format.
    context->CopyResource(staging.get(), source.get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(MappedPixels(mapped, 7, 5), pixels);
    context->Unmap(staging.get(), 0);
    // No compute shader is bound, so this call matters only for the record it leaves.
    context->Dispatch(1, 1, 1);
    context->ClearState();
    context->Flush();

    EXPECT_EQ(faults->Calls(D3D11Call::CreateTexture2D), 2u);
    // The order counts, and calls that concern no resource are recorded with null.
    const std::vector<ContextCall> expected = {
        {D3D11Call::CopyResource, staging.get()},
        {D3D11Call::Map, staging.get()},
        {D3D11Call::Unmap, staging.get()},
        {D3D11Call::Dispatch, nullptr},
        {D3D11Call::ClearState, nullptr},
        {D3D11Call::Flush, nullptr},
    };
    EXPECT_EQ(faults->ContextCalls(), expected);
}

TEST_F(ForwardingD3D11Test, DeviceAndContextAnswerEachOther) {
    ComPtr<ID3D11DeviceContext> immediate;
    device->GetImmediateContext(immediate.put());
    // Handing out the wrapped context instead would let calls bypass the counts and faults.
    EXPECT_EQ(immediate.get(), context.get());
    EXPECT_EQ(faults->Calls(D3D11Call::GetImmediateContext), 1u);

    ComPtr<ID3D11Device> owner;
    context->GetDevice(owner.put());
    EXPECT_EQ(owner.get(), device.get());

    ComPtr<IUnknown> identity;
    ASSERT_EQ(device.As(identity), S_OK);
    // COM identity requires every query for IUnknown to give the same pointer.
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(device.get()));
    ComPtr<IDXGIDevice> dxgiDevice;
    EXPECT_EQ(device.As(dxgiDevice), S_OK);
    // Two queries were made, but the one for IUnknown is not counted.
    EXPECT_EQ(faults->Calls(D3D11Call::QueryInterface), 1u);
}

TEST(HardwareForwardingDevice, HasTheFirstFeatureLevelOffered) {
    auto faults = std::make_shared<D3D11Faults>();
    ComPtr<ID3D11Device> libraryLevels;
    ASSERT_EQ(CreateHardwareForwardingDevice(faults, libraryLevels.put(), nullptr), S_OK);
    EXPECT_EQ(libraryLevels->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);
    ComPtr<ID3D11Device> level10;
    ASSERT_EQ(CreateHardwareForwardingDevice(faults, level10.put(), nullptr, {D3D_FEATURE_LEVEL_10_0}), S_OK);
    EXPECT_EQ(level10->GetFeatureLevel(), D3D_FEATURE_LEVEL_10_0);
    // Both devices report to the same faults object and are still held here.
    EXPECT_EQ(faults->LiveDeviceCount(), 2);
}

}  // namespace
}  // namespace wgc::test
