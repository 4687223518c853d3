// What the forwarding device reports about typed UAV loads, and that it holds a
// dispatch to that report: a typed load from a view of a format without reported
// support reads 0 and is counted; R32_UINT views, stores and structured views are
// left alone.
#include "d3d11_fixture.h"
#include "shader_bytecode.h"

#include <array>
#include <ostream>
#include <string>

namespace wgc::test {
namespace {

using Report = TypedUavLoads::Report;

// One row drives both parameterized tests: the report given to the forwarding device, then what
// that device must answer and how its dispatches must behave.
struct ReportCase {
    const char* name;
    Report report;
    // Expected from all three feature queries alike, so a row cannot describe a device where just
    // one of them fails.
    HRESULT queryResult;
    // False for a query that fails as well as for one that denies support: in both cases an
    // R8_UINT load must read 0 and be counted.
    bool r8Loadable;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const ReportCase& row, std::ostream* out) { *out << row.name; }

class TypedUavLoadReports : public ForwardingD3D11, public ::testing::WithParamInterface<ReportCase> {
protected:
    // The report is in place before a test body makes its first query, view or dispatch.
    void SetUp() override {
        ForwardingD3D11::SetUp();
        faults->TypedUavLoadSupport().SetReport(GetParam().report);
    }

    // An 8 x 1 texture whose texels 0, 2 and 7 are non-zero, seen through a typed view.
    ComPtr<ID3D11UnorderedAccessView> DifferenceView(DXGI_FORMAT format) {
        const std::array<std::uint32_t, 8> texels = {1, 0, 230, 0, 0, 0, 0, 255};
        std::array<std::uint8_t, 8> bytes{};
        // Every texel value fits in a byte (the largest is 255), so the narrowing loses nothing
        // and both formats hold the same picture.
        for (std::size_t i = 0; i < texels.size(); ++i) bytes[i] = static_cast<std::uint8_t>(texels[i]);
        D3D11_TEXTURE2D_DESC desc{8, 1, 1, 1, format, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, 0};
        const bool wide = format == DXGI_FORMAT_R32_UINT;
        // The row pitch must match the texel size: 8 texels take 32 bytes as R32_UINT and 8 bytes
        // otherwise. Another wide format would need its own case here.
        const D3D11_SUBRESOURCE_DATA data{wide ? static_cast<const void*>(texels.data()) : bytes.data(),
                                          wide ? 32u : 8u, 0};
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(device->CreateTexture2D(&desc, &data, texture.put()), S_OK);
        ComPtr<ID3D11UnorderedAccessView> view;
        EXPECT_EQ(device->CreateUnorderedAccessView(texture.get(), nullptr, view.put()), S_OK);
        // The view holds its own reference to the texture, which therefore outlives the local
        // pointer.
        return view;
    }

    // The reduce shader over one block row of 7 block columns: the word it packs.
    std::uint32_t ReducedWord(ID3D11UnorderedAccessView* differences) {
        ComPtr<ID3D11ComputeShader> shader;
        // The checks in this helper are EXPECT, since GoogleTest's fatal ASSERT forms need a
        // function returning void.
        EXPECT_EQ(device->CreateComputeShader(kReduceShader.data, kReduceShader.size, nullptr, shader.put()), S_OK);
        const std::array<std::uint32_t, 4> constants = {1, 1, 7, 1};
        auto info = Buffer(16, D3D11_USAGE_DEFAULT, 0, D3D11_BIND_CONSTANT_BUFFER, constants.data());
        D3D11_BUFFER_DESC wordDesc{4, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                   D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 4};
        ComPtr<ID3D11Buffer> word;
        EXPECT_EQ(device->CreateBuffer(&wordDesc, nullptr, word.put()), S_OK);
        ComPtr<ID3D11UnorderedAccessView> wordView;
        EXPECT_EQ(device->CreateUnorderedAccessView(word.get(), nullptr, wordView.put()), S_OK);

        ID3D11Buffer* const infoBuffer = info.get();
        // Array order is slot order: the typed view goes to u0 and the structured result to u1.
        ID3D11UnorderedAccessView* const views[2] = {differences, wordView.get()};
        context->CSSetShader(shader.get(), nullptr, 0);
        context->CSSetConstantBuffers(0, 1, &infoBuffer);
        context->CSSetUnorderedAccessViews(0, 2, views, nullptr);
        context->Dispatch(1, 1, 1);
        // Empties the slots, so the context keeps no reference to these objects and a second call
        // in the same test starts unbound.
        context->ClearState();

        // A default-usage buffer cannot be mapped for reading here, so the word goes through a
        // staging buffer of the same 4 bytes. Map without flags waits until the copy is done.
        auto staging = Buffer(4, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0);
        context->CopyResource(staging.get(), word.get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        // The fallback equals neither expected word, 0 or 0x85, so a failed Map cannot pass for a
        // result.
        const std::uint32_t value = mapped.pData ? *static_cast<const std::uint32_t*>(mapped.pData) : 0xDEADu;
        context->Unmap(staging.get(), 0);
        return value;
    }
};

TEST_P(TypedUavLoadReports, AnswerTheQueries) {
    const ReportCase& c = GetParam();
    D3D11_FEATURE_DATA_FORMAT_SUPPORT2 r8{DXGI_FORMAT_R8_UINT, 0};
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_FORMAT_SUPPORT2, &r8, sizeof(r8)), c.queryResult);
    D3D11_FEATURE_DATA_FORMAT_SUPPORT2 r32{DXGI_FORMAT_R32_UINT, 0};
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_FORMAT_SUPPORT2, &r32, sizeof(r32)), c.queryResult);
    D3D11_FEATURE_DATA_D3D11_OPTIONS2 options{};
    EXPECT_EQ(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS2, &options, sizeof(options)), c.queryResult);
    // After a failed query the output fields carry no answer, so they are compared on success
    // alone.
    if (SUCCEEDED(c.queryResult)) {
        EXPECT_EQ((r8.OutFormatSupport2 & D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD) != 0, c.r8Loadable);
        EXPECT_NE(r32.OutFormatSupport2 & D3D11_FORMAT_SUPPORT2_UAV_TYPED_LOAD, 0u);
        EXPECT_EQ(options.TypedUAVLoadAdditionalFormats != FALSE, c.r8Loadable);
    }
}

TEST_P(TypedUavLoadReports, HoldTheReduceShadersLoadsToTheReport) {
    const ReportCase& c = GetParam();
    // Bit i stands for texel i being non-zero: texels 0, 2 and 7 give 1 + 4 + 128 = 0x85.
    constexpr std::uint32_t kPacked = 0x85;
    EXPECT_EQ(ReducedWord(DifferenceView(DXGI_FORMAT_R8_UINT).get()), c.r8Loadable ? kPacked : 0u);
    EXPECT_EQ(faults->TypedUavLoadSupport().UndefinedLoadDispatches(), c.r8Loadable ? 0u : 1u);
    EXPECT_EQ(ReducedWord(DifferenceView(DXGI_FORMAT_R32_UINT).get()), kPacked);
    // The counter adds up over the test, so an unchanged value shows that the R32_UINT dispatch
    // added nothing.
    EXPECT_EQ(faults->TypedUavLoadSupport().UndefinedLoadDispatches(), c.r8Loadable ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TypedUavLoadReports,
    ::testing::Values(ReportCase{"Supported", Report::Supported, S_OK, true},
                      ReportCase{"NotSupported", Report::NotSupported, S_OK, false},
                      ReportCase{"QueryFails", Report::QueryFails, E_INVALIDARG, false}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

using TypedUavStores = ForwardingD3D11;

// The diff shader only stores into its typed view, which every format with a typed view allows.
TEST_F(TypedUavStores, AreNotHeldToTheLoadReport) {
    // Under this report a load from the R8_UINT view below would raise the counter, which makes
    // the final 0 meaningful.
    faults->TypedUavLoadSupport().SetReport(Report::NotSupported);
    ComPtr<ID3D11ComputeShader> shader;
    ASSERT_EQ(device->CreateComputeShader(kDiffShader.data, kDiffShader.size, nullptr, shader.put()), S_OK);
    D3D11_TEXTURE2D_DESC desc{8, 8, 1, 1, DXGI_FORMAT_R8_UINT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ComPtr<ID3D11Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.put()), S_OK);
    ComPtr<ID3D11UnorderedAccessView> view;
    ASSERT_EQ(device->CreateUnorderedAccessView(texture.get(), nullptr, view.put()), S_OK);
    ID3D11UnorderedAccessView* const views[1] = {view.get()};
    context->CSSetShader(shader.get(), nullptr, 0);
    context->CSSetUnorderedAccessViews(0, 1, views, nullptr);
    context->Dispatch(1, 1, 1);
    context->ClearState();
    EXPECT_EQ(faults->TypedUavLoadSupport().UndefinedLoadDispatches(), 0u);
}

}  // namespace
}  // namespace wgc::test
