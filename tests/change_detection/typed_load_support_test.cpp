// The difference texture on devices with and without typed UAV loads of R8_UINT,
// through a forwarding device that reports either and holds every dispatch to its
// report: the format follows the report, and the comparisons match the CPU model.
#include "detector_fixture.h"
#include "forwarding_d3d11.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

namespace wgc::test {
namespace {

using Report = TypedUavLoads::Report;

// What the device reports and the format that must follow. A failed query counts like a missing
// feature: both lead to R32_UINT, whose typed UAV loads every device of feature level 11_0
// supports.
struct DeviceCase {
    const char* name;
    Report report;
    DXGI_FORMAT diffFormat;
};

// change edits a copy of the first frame in place. It must alter the colour of at least one pixel,
// as the test insists on a non-empty expectation.
struct ChangeCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::function<void(Frame&)> change;
};

void PrintTo(const DeviceCase& row, std::ostream* out) { *out << row.name; }
void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.name; }

// Flips the lowest bit of red, the smallest colour change there is: 0x80 becomes 0x81. A second
// flip of the same pixel undoes the first.
void FlipRed(Frame& frame, std::uint32_t x, std::uint32_t y) { frame.at(x, y) ^= 0x00010000; }

const DeviceCase kDevices[] = {
    {"R8LoadsSupported", Report::Supported, DXGI_FORMAT_R8_UINT},
    {"R8LoadsNotSupported", Report::NotSupported, DXGI_FORMAT_R32_UINT},
    {"SupportQueryFails", Report::QueryFails, DXGI_FORMAT_R32_UINT},
};

const ChangeCase kChanges[] = {
    {"Sparse", 1920, 1080,
     [](Frame& f) {
         // The seed is fixed, so a given build changes the same pixels on every run.
         std::mt19937 random(7);
         for (int i = 0; i < 12; ++i) FlipRed(f, random() % f.width, random() % f.height);
     }},
    {"Full", 1920, 1080, [](Frame& f) { for (std::uint32_t& pixel : f.pixels) pixel ^= 0x00FFFFFF; }},
    {"EdgeBlocks", 1930, 1090,
     [](Frame& f) {
         // Both pixels lie in partial blocks, so the rectangles must be clamped: the first to x
         // 1920-1930 and y 288-320, the second to x 32-64 and y 1088-1090.
         FlipRed(f, 1929, 300);
         FlipRed(f, 40, 1089);
     }},
    {"LastBlock", 1920, 1080, [](Frame& f) { FlipRed(f, 1919, 1079); }},
};

class DiffTextureFormat : public ::testing::TestWithParam<std::tuple<DeviceCase, ChangeCase>> {
protected:
    void SetUp() override {
        // Set before the detector sees the device, so that whenever it asks for support it gets
        // this report.
        faults->TypedUavLoadSupport().SetReport(std::get<0>(GetParam()).report);
        ASSERT_TRUE(SUCCEEDED(CreateForwardingDevice(SharedTestDevice().device.get(), faults, device.put(),
                                                     context.put())));
        ASSERT_TRUE(detector.Init(device, context));
    }
    void TearDown() override { detector.Release(); }

    std::shared_ptr<D3D11Faults> faults = std::make_shared<D3D11Faults>();
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ChangeDetector detector;
    ChangeDetectorProbe probe{detector};
};

TEST_P(DiffTextureFormat, FollowsTheDevicesReportAndComparesAsTheModel) {
    const auto& [d, c] = GetParam();
    // The forwarding device wraps this same device, so textures made here can go to the detector,
    // and the detector's own can be read back here.
    const TestDevice& real = SharedTestDevice();
    const Frame first = NoiseFrame(c.width, c.height, 1);
    ASSERT_TRUE(detector.InitForFrame(BgraTextureDesc(c.width, c.height)));
    detector.SetPrevious(CreateFrameTexture(real, first).get());

    ASSERT_TRUE(probe.diffTexture() && probe.diffUav());
    D3D11_TEXTURE2D_DESC textureDesc{};
    probe.diffTexture()->GetDesc(&textureDesc);
    EXPECT_EQ(textureDesc.Format, d.diffFormat);
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    probe.diffUav()->GetDesc(&viewDesc);
    EXPECT_EQ(viewDesc.Format, d.diffFormat);
    const std::uint32_t texelBytes = d.diffFormat == DXGI_FORMAT_R8_UINT ? 1 : 4;
    // Read before the first Detect, while the texture still holds only its starting values.
    const std::vector<std::uint8_t> texels = ReadTexture(real, probe.diffTexture());
    ASSERT_EQ(texels.size(), std::size_t{c.width} * c.height * texelBytes);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](std::uint8_t byte) { return byte == 0; }));

    Frame next = first;
    c.change(next);
    const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(real, next);
    ChangedRectList rects;
    float ratio = 0.0f;
    ASSERT_TRUE(detector.Detect(texture.get(), &rects, &ratio));
    const ExpectedChanges expected = ModelChanges(first, next);
    // With nothing expected, a detector that finds nothing would pass the comparison below.
    ASSERT_FALSE(expected.rects.empty());
    EXPECT_EQ(rects, expected.rects);
    // Compared without a tolerance, so the detector has to round just as the model does.
    EXPECT_EQ(ratio, expected.ratio);
    // The real device may manage a load that the report rules out, so correct rectangles are no
    // proof. The forwarding device counts dispatches that rely on such a load.
    EXPECT_EQ(faults->TypedUavLoadSupport().UndefinedLoadDispatches(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DevicesAndChanges, DiffTextureFormat, ::testing::Combine(::testing::ValuesIn(kDevices), ::testing::ValuesIn(kChanges)),
    [](const ::testing::TestParamInfo<std::tuple<DeviceCase, ChangeCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace wgc::test
