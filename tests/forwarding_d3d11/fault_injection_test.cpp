/*
 * Tests the fault injection of the forwarding device through the D3D11Faults object it shares with
 * its context. Each table row pairs a kind of call and a fault with a function that makes that
 * call once and reduces it to an Outcome; one parameterized test runs the row with and without the
 * fault and compares. Two further tests cover device removal, which outlasts the fault plan, and
 * plans that are refused when they are made.
 */
#include "d3d11_fixture.h"

#include <dxgi.h>

#include <ostream>
#include <stdexcept>

namespace wgc::test {
namespace {

// What one attempt at a call gave: its result and whether an object or data came with it.
struct Outcome {
    // The two are kept apart because some faults return S_OK and yet hand over nothing; the result
    // alone would not show them.
    HRESULT result;
    bool delivered;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "{0x" << std::hex << static_cast<unsigned long>(outcome.result) << std::dec << ", "
         << (outcome.delivered ? "delivered" : "nothing") << "}";
}

// Declared early to break a circle: an Attempt takes the fixture, a FaultCase holds an Attempt,
// and the fixture is parameterized by FaultCase.
class FaultInjection;
using Attempt = Outcome (*)(FaultInjection&);

// One call kind, one fault and the outcome expected when the fault strikes. attempt must make the
// named call exactly once, since the test relies on call numbers and on a total; other kinds of
// call it needs for preparation do not matter.
struct FaultCase {
    const char* name;
    D3D11Call call;
    Fault fault;
    Attempt attempt;
    Outcome faulted;
};

void PrintTo(const FaultCase& row, std::ostream* out) { *out << row.name; }

// The attempts are public and static so that the table at namespace scope can point to them.
class FaultInjection : public ForwardingD3D11, public ::testing::WithParamInterface<FaultCase> {
public:
    template <class T>
    static Outcome Delivered(HRESULT result, const ComPtr<T>& object) {
        // The object comes in by reference and is looked at only here, after the call that fills
        // it has returned. The order in which a caller's arguments are evaluated therefore makes
        // no difference.
        return {result, object.get() != nullptr};
    }

    static Outcome QueryDxgiDevice(FaultInjection& test) {
        ComPtr<IDXGIDevice> dxgiDevice;
        return Delivered(test.device.As(dxgiDevice), dxgiDevice);
    }
    static Outcome CreateBuffer(FaultInjection& test) {
        D3D11_BUFFER_DESC desc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        ComPtr<ID3D11Buffer> buffer;
        return Delivered(test.device->CreateBuffer(&desc, nullptr, buffer.put()), buffer);
    }
    static Outcome CreateTexture(FaultInjection& test) {
        D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, 0, 0, 0};
        ComPtr<ID3D11Texture2D> texture;
        return Delivered(test.device->CreateTexture2D(&desc, nullptr, texture.put()), texture);
    }
    static Outcome CreateShaderResourceView(FaultInjection& test) {
        // Making the texture counts as CreateTexture2D, so it neither uses up a call number of the
        // view creation nor meets its fault.
        auto texture = test.Texture(4, 4, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_SHADER_RESOURCE);
        ComPtr<ID3D11ShaderResourceView> view;
        return Delivered(test.device->CreateShaderResourceView(texture.get(), nullptr, view.put()), view);
    }
    static Outcome CreateUnorderedAccessView(FaultInjection& test) {
        auto texture = test.Texture(4, 4, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_UNORDERED_ACCESS);
        ComPtr<ID3D11UnorderedAccessView> view;
        return Delivered(test.device->CreateUnorderedAccessView(texture.get(), nullptr, view.put()), view);
    }
    // Bytes that are no shader: the real device refuses them, which tells its answer
    // apart from each fault's.
    static Outcome CreateComputeShader(FaultInjection& test) {
        const unsigned char notAShader[32] = {};
        ComPtr<ID3D11ComputeShader> shader;
        const HRESULT result = test.device->CreateComputeShader(notAShader, sizeof notAShader, nullptr, shader.put());
        return Delivered(result, shader);
    }
    static Outcome GetImmediateContext(FaultInjection& test) {
        ComPtr<ID3D11DeviceContext> immediate;
        test.device->GetImmediateContext(immediate.put());
        // GetImmediateContext returns void. S_OK fills the result, and a fault can show only as a
        // missing object.
        return Delivered(S_OK, immediate);
    }
    static Outcome MapStagingTexture(FaultInjection& test) {
        auto staging = test.Texture(4, 4, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0);
        // Starts zeroed, so a non-null pData can only come from Map.
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = test.context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped);
        // This also runs under Fault::NoData, where Map reports success but leaves pData null.
        if (SUCCEEDED(result)) test.context->Unmap(staging.get(), 0);
        return {result, mapped.pData != nullptr};
    }
};

// Attempts a call once without a fault, then three times with the fault on the
// second call only, then three times with it on the second and every later call.
TEST_P(FaultInjection, HitsExactlyTheChosenCalls) {
    const FaultCase& row = GetParam();
    const Outcome real = row.attempt(*this);
    // If both outcomes were equal, the comparisons below could not tell a fault that struck from
    // one that did not.
    ASSERT_NE(real, row.faulted);

    // Call numbers start again at each Inject: the attempt above is not counted, so the second
    // attempt from here on is call 2.
    faults->Inject(row.call, row.fault, NthCall(2));
    EXPECT_EQ(row.attempt(*this), real);
    EXPECT_EQ(row.attempt(*this), row.faulted);
    EXPECT_EQ(row.attempt(*this), real);

    // Numbering restarts here too. The fault now stays on from call 2, so the third attempt fails
    // where it succeeded before.
    faults->Inject(row.call, row.fault, FromNthCall(2));
    EXPECT_EQ(row.attempt(*this), real);
    EXPECT_EQ(row.attempt(*this), row.faulted);
    EXPECT_EQ(row.attempt(*this), row.faulted);

    faults->ClearFaults();
    EXPECT_EQ(row.attempt(*this), real);
    // 1 attempt without a plan, 3 under each of the two plans and 1 after clearing make 8. Faulted
    // calls count as well, and neither Inject nor ClearFaults resets this total.
    EXPECT_EQ(faults->Calls(row.call), 8u);
    // Whatever the attempts created must be gone by now. Zero is expected even though the fixture
    // still holds its device and context.
    EXPECT_EQ(faults->LiveObjectCount(), 0);
}

// Failures expect their own HRESULT and nothing delivered; the faults that withhold an object or
// data expect S_OK and nothing delivered. GetImmediateContext has only the second kind of row,
// having no result to fail with.
const FaultCase kFaultCases[] = {
    {"QueryInterfaceFails", D3D11Call::QueryInterface, Fault::FailWith(E_NOINTERFACE), FaultInjection::QueryDxgiDevice,
     {E_NOINTERFACE, false}},
    {"CreateBufferFails", D3D11Call::CreateBuffer, Fault::FailWith(E_OUTOFMEMORY), FaultInjection::CreateBuffer,
     {E_OUTOFMEMORY, false}},
    {"CreateBufferGivesNoObject", D3D11Call::CreateBuffer, Fault::NoObject(), FaultInjection::CreateBuffer,
     {S_OK, false}},
    {"CreateTexture2DFails", D3D11Call::CreateTexture2D, Fault::FailWith(E_OUTOFMEMORY), FaultInjection::CreateTexture,
     {E_OUTOFMEMORY, false}},
    {"CreateTexture2DGivesNoObject", D3D11Call::CreateTexture2D, Fault::NoObject(), FaultInjection::CreateTexture,
     {S_OK, false}},
    {"CreateShaderResourceViewFails", D3D11Call::CreateShaderResourceView, Fault::FailWith(E_INVALIDARG),
     FaultInjection::CreateShaderResourceView, {E_INVALIDARG, false}},
    {"CreateShaderResourceViewGivesNoObject", D3D11Call::CreateShaderResourceView, Fault::NoObject(),
     FaultInjection::CreateShaderResourceView, {S_OK, false}},
    {"CreateUnorderedAccessViewFails", D3D11Call::CreateUnorderedAccessView, Fault::FailWith(E_OUTOFMEMORY),
     FaultInjection::CreateUnorderedAccessView, {E_OUTOFMEMORY, false}},
    {"CreateUnorderedAccessViewGivesNoObject", D3D11Call::CreateUnorderedAccessView, Fault::NoObject(),
     FaultInjection::CreateUnorderedAccessView, {S_OK, false}},
    {"CreateComputeShaderFails", D3D11Call::CreateComputeShader, Fault::FailWith(E_OUTOFMEMORY),
     FaultInjection::CreateComputeShader, {E_OUTOFMEMORY, false}},
    {"CreateComputeShaderGivesNoObject", D3D11Call::CreateComputeShader, Fault::NoObject(),
     FaultInjection::CreateComputeShader, {S_OK, false}},
    {"GetImmediateContextGivesNoObject", D3D11Call::GetImmediateContext, Fault::NoObject(),
     FaultInjection::GetImmediateContext, {S_OK, false}},
    {"MapFails", D3D11Call::Map, Fault::FailWith(DXGI_ERROR_DEVICE_REMOVED), FaultInjection::MapStagingTexture,
     {DXGI_ERROR_DEVICE_REMOVED, false}},
    {"MapGivesNoData", D3D11Call::Map, Fault::NoData(), FaultInjection::MapStagingTexture, {S_OK, false}},
};

INSTANTIATE_TEST_SUITE_P(
    EachFaultKind, FaultInjection, ::testing::ValuesIn(kFaultCases),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// As after a driver reset: from the removing call on, every call that reports a
// result reports the removal, also once the faults are cleared, and the device says why.
TEST_F(FaultInjection, RemovedDeviceFailsEveryLaterMapAndCreation) {
    // The fixture is used here without a parameter, so GetParam must not be called in this test.
    constexpr HRESULT kReason = DXGI_ERROR_DEVICE_RESET;
    // Both textures have to exist before the removal, because no creation succeeds after it.
    const auto staging = Texture(4, 4, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0);
    const auto viewable = Texture(4, 4, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS);
    const auto map = [&] {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        const HRESULT result = context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped);
        // A subresource that is still mapped cannot be mapped again, so each success is undone
        // before the next attempt.
        if (SUCCEEDED(result)) context->Unmap(staging.get(), 0);
        return result;
    };
    faults->Inject(D3D11Call::Map, Fault::RemoveDevice(kReason), NthCall(2));
    EXPECT_EQ(map(), S_OK);
    // The first Map passes untouched, and a planned removal must not show before its call is
    // reached.
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);

    // The call that removes the device already fails with the reason itself.
    EXPECT_EQ(map(), kReason);
    faults->ClearFaults();
    // ClearFaults drops the plan but does not bring the device back; the device and the fault
    // object must agree on the reason.
    EXPECT_EQ(device->GetDeviceRemovedReason(), kReason);
    EXPECT_EQ(faults->RemovedReason(), kReason);
    EXPECT_EQ(map(), kReason);
    for (Attempt creation : {CreateBuffer, CreateTexture, CreateComputeShader}) {
        // For the compute shader this also shows that the removal is reported ahead of the real
        // device's refusal of the bytes.
        EXPECT_EQ(creation(*this), (Outcome{kReason, false}));
    }
    ComPtr<ID3D11ShaderResourceView> shaderView;
    EXPECT_EQ(device->CreateShaderResourceView(viewable.get(), nullptr, shaderView.put()), kReason);
    ComPtr<ID3D11UnorderedAccessView> accessView;
    EXPECT_EQ(device->CreateUnorderedAccessView(viewable.get(), nullptr, accessView.put()), kReason);
    // With no result to report, this call still delivers its object after the removal.
    EXPECT_EQ(GetImmediateContext(*this), (Outcome{S_OK, true}));
}

// Inject must throw while the plan is being made, not when the call comes, so that a test cannot
// pass on a fault that would never show. Each row breaks one rule: S_FALSE and S_OK are success
// codes and cannot stand for a failure or a removal, Flush has no result to fail with, and call
// numbers begin at 1.
TEST(FaultPlan, RefusesFaultsTheCallCannotShow) {
    struct Refused {
        const char* name;
        D3D11Call call;
        Fault fault;
        CallRange calls;
    };
    const Refused rows[] = {
        {"a failure without a negative HRESULT", D3D11Call::Map, Fault::FailWith(S_FALSE), NthCall(1)},
        {"a failure of a call without a result", D3D11Call::Flush, Fault::FailWith(E_FAIL), NthCall(1)},
        {"no object from a call that creates none", D3D11Call::Map, Fault::NoObject(), NthCall(1)},
        {"no data from a creation", D3D11Call::CreateBuffer, Fault::NoData(), NthCall(1)},
        {"padded rows from a creation", D3D11Call::CreateTexture2D, Fault::PaddedRows(4), NthCall(1)},
        {"a removal without a negative HRESULT", D3D11Call::Map, Fault::RemoveDevice(S_OK), NthCall(1)},
        {"a removal at a call without a result", D3D11Call::GetImmediateContext,
         Fault::RemoveDevice(DXGI_ERROR_DEVICE_REMOVED), NthCall(1)},
        {"a call number 0", D3D11Call::Map, Fault::NoData(), NthCall(0)},
    };
    // No device is needed, as the plan is checked without any call being made. One object serves
    // all rows.
    D3D11Faults faults;
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(faults.Inject(row.call, row.fault, row.calls), std::invalid_argument);
    }
}

}  // namespace
}  // namespace wgc::test
