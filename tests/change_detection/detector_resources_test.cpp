// What InitForFrame makes for a frame size: every description, both constant
// buffers' values and the zero start of the difference texture.
#include "block_layout.h"
#include "detector_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wgc::test {
namespace {

// One frame size and the layout expected for it. Blocks are 32 x 32 pixels, and partial blocks at
// the right and bottom edges count as whole ones. A change word covers up to 32 block columns. For
// 5000 x 70 that gives 157 columns, 3 rows and 5 words a row. diffInfo is the frame size and block
// size; reduceInfo is words per row, block rows, block columns and words per row again.
struct SizeCase {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t blockRows;
    std::uint32_t wordsPerBlockRow;
    DiffTexInfo diffInfo;
    DiffTexInfo reduceInfo;
};

class ResourcesForSize : public DetectorOnDevice, public ::testing::WithParamInterface<SizeCase> {
protected:
    // The constant buffers are dynamic and the CPU may only write them, so their values are read
    // through a staging copy. If the size is wrong or the read failed, the values stay zero, which
    // matches no row of the table.
    DiffTexInfo ReadConstants(ID3D11Buffer* constants) {
        const std::vector<std::uint8_t> bytes = ReadBuffer(d3d, constants);
        DiffTexInfo values{};
        if (bytes.size() == sizeof(values)) std::memcpy(values.data(), bytes.data(), sizeof(values));
        return values;
    }
};

// Checks one of the detector's two frame copies and its view. A failed ASSERT leaves only this
// helper; the calling test goes on with its next check.
void ExpectFrameCopy(ID3D11Texture2D* texture, ID3D11ShaderResourceView* view, const SizeCase& c) {
    ASSERT_TRUE(texture && view);
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    EXPECT_EQ(desc.Width, c.width);
    EXPECT_EQ(desc.Height, c.height);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.ArraySize, 1u);
    EXPECT_EQ(desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(desc.SampleDesc.Count, 1u);
    EXPECT_EQ(desc.SampleDesc.Quality, 0u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(desc.CPUAccessFlags, 0u);
    EXPECT_EQ(desc.MiscFlags, 0u);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    view->GetDesc(&viewDesc);
    EXPECT_EQ(viewDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(viewDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(viewDesc.Texture2D.MostDetailedMip, 0u);
    EXPECT_EQ(viewDesc.Texture2D.MipLevels, 1u);
    ComPtr<ID3D11Resource> viewed;
    view->GetResource(viewed.put());
    // A view of another texture with the same description would pass the checks above, so the
    // identity is compared too. GetResource returns the base interface, hence the untyped
    // pointers.
    EXPECT_EQ(static_cast<void*>(viewed.get()), static_cast<void*>(texture));
}

TEST_P(ResourcesForSize, MatchTheFrameAndTheChangeWordLayout) {
    const SizeCase& c = GetParam();
    // InitForFrame is the only step taken: no frame is stored or compared, so what is read below
    // is the state it leaves behind.
    ASSERT_TRUE(detector.InitForFrame(BgraTextureDesc(c.width, c.height)));
    EXPECT_EQ(probe.storedWidth(), c.width);
    EXPECT_EQ(probe.storedHeight(), c.height);
    EXPECT_EQ(probe.blockRows(), c.blockRows);
    // For 1920 x 1080 this is 34 * 2 = 68 words, thus 272 bytes in each of the two bit buffers;
    // for 5000 x 70 it is 3 * 5 = 15 words and 60 bytes.
    const std::uint32_t words = c.blockRows * c.wordsPerBlockRow;
    EXPECT_EQ(probe.bitWords(), words);

    {
        SCOPED_TRACE("previousTexture");
        ExpectFrameCopy(probe.previousTexture(), probe.previousSrv(), c);
    }
    {
        SCOPED_TRACE("currentTexture");
        ExpectFrameCopy(probe.currentTexture(), probe.currentSrv(), c);
    }

    ASSERT_TRUE(probe.diffTexture() && probe.diffUav());
    D3D11_TEXTURE2D_DESC diffDesc{};
    probe.diffTexture()->GetDesc(&diffDesc);
    EXPECT_EQ(diffDesc.Width, c.width);
    EXPECT_EQ(diffDesc.Height, c.height);
    EXPECT_EQ(diffDesc.MipLevels, 1u);
    EXPECT_EQ(diffDesc.ArraySize, 1u);
    // Which of the two depends on the device's typed UAV loads (typed_load_support_test.cpp).
    EXPECT_TRUE(diffDesc.Format == DXGI_FORMAT_R8_UINT || diffDesc.Format == DXGI_FORMAT_R32_UINT)
        << diffDesc.Format;
    EXPECT_EQ(diffDesc.SampleDesc.Count, 1u);
    EXPECT_EQ(diffDesc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(diffDesc.BindFlags, static_cast<UINT>(D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(diffDesc.CPUAccessFlags, 0u);
    EXPECT_EQ(diffDesc.MiscFlags, 0u);
    D3D11_UNORDERED_ACCESS_VIEW_DESC diffViewDesc{};
    probe.diffUav()->GetDesc(&diffViewDesc);
    // The view has to name the format the texture really got, whichever of the two was chosen.
    EXPECT_EQ(diffViewDesc.Format, diffDesc.Format);
    EXPECT_EQ(diffViewDesc.ViewDimension, D3D11_UAV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(diffViewDesc.Texture2D.MipSlice, 0u);

    ASSERT_TRUE(probe.bitBuffer() && probe.bitStagingBuffer() && probe.bitBufferUav());
    D3D11_BUFFER_DESC bitDesc{};
    probe.bitBuffer()->GetDesc(&bitDesc);
    EXPECT_EQ(bitDesc.ByteWidth, 4 * words);
    EXPECT_EQ(bitDesc.Usage, D3D11_USAGE_DEFAULT);
    EXPECT_EQ(bitDesc.BindFlags, static_cast<UINT>(D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(bitDesc.CPUAccessFlags, 0u);
    EXPECT_EQ(bitDesc.MiscFlags, static_cast<UINT>(D3D11_RESOURCE_MISC_BUFFER_STRUCTURED));
    EXPECT_EQ(bitDesc.StructureByteStride, 4u);
    // The CPU's side of the change words: readable, bound to no pipeline stage, and exactly as
    // large as the GPU buffer.
    D3D11_BUFFER_DESC stagingDesc{};
    probe.bitStagingBuffer()->GetDesc(&stagingDesc);
    EXPECT_EQ(stagingDesc.ByteWidth, 4 * words);
    EXPECT_EQ(stagingDesc.Usage, D3D11_USAGE_STAGING);
    EXPECT_EQ(stagingDesc.BindFlags, 0u);
    EXPECT_EQ(stagingDesc.CPUAccessFlags, static_cast<UINT>(D3D11_CPU_ACCESS_READ));
    EXPECT_EQ(stagingDesc.MiscFlags, 0u);
    D3D11_UNORDERED_ACCESS_VIEW_DESC bitViewDesc{};
    probe.bitBufferUav()->GetDesc(&bitViewDesc);
    // A structured buffer takes its element size from the stride, so its view must have no format
    // of its own.
    EXPECT_EQ(bitViewDesc.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(bitViewDesc.ViewDimension, D3D11_UAV_DIMENSION_BUFFER);
    EXPECT_EQ(bitViewDesc.Buffer.FirstElement, 0u);
    EXPECT_EQ(bitViewDesc.Buffer.NumElements, words);
    EXPECT_EQ(bitViewDesc.Buffer.Flags, 0u);

    for (ID3D11Buffer* constants : {probe.diffConstants(), probe.reduceConstants()}) {
        ASSERT_TRUE(constants);
        D3D11_BUFFER_DESC desc{};
        constants->GetDesc(&desc);
        // Four 32-bit values. Direct3D also wants constant buffer sizes in multiples of 16 bytes.
        EXPECT_EQ(desc.ByteWidth, 16u);
        EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
        EXPECT_EQ(desc.BindFlags, static_cast<UINT>(D3D11_BIND_CONSTANT_BUFFER));
        EXPECT_EQ(desc.CPUAccessFlags, static_cast<UINT>(D3D11_CPU_ACCESS_WRITE));
        EXPECT_EQ(desc.MiscFlags, 0u);
        EXPECT_EQ(desc.StructureByteStride, 0u);
    }
    EXPECT_EQ(ReadConstants(probe.diffConstants()), c.diffInfo);
    EXPECT_EQ(ReadConstants(probe.reduceConstants()), c.reduceInfo);
}

// The sizes sit on the edges of the rounding: 1024 rows fill 32 block rows exactly and 1025 need a
// 33rd, 1 x 1 still takes one block and one word, and a width of 1024 fills exactly one word with
// its 32 block columns.
INSTANTIATE_TEST_SUITE_P(FrameSizes, ResourcesForSize,
                         ::testing::Values(SizeCase{1920, 1080, 34, 2, {1920, 1080, 32, 32}, {2, 34, 60, 2}},
                                           SizeCase{1920, 1024, 32, 2, {1920, 1024, 32, 32}, {2, 32, 60, 2}},
                                           SizeCase{1920, 1025, 33, 2, {1920, 1025, 32, 32}, {2, 33, 60, 2}},
                                           SizeCase{1, 1, 1, 1, {1, 1, 32, 32}, {1, 1, 1, 1}},
                                           SizeCase{1024, 32, 1, 1, {1024, 32, 32, 32}, {1, 1, 32, 1}},
                                           SizeCase{5000, 70, 3, 5, {5000, 70, 32, 32}, {5, 3, 157, 5}}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             // The name is built from the size alone, and test names must be
                             // unique, so a size can appear only once in the table.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The difference texture of the earlier size held the values of changed blocks;
// its successor must start at 0 everywhere, since the reduce pass reads texels that
// the diff pass never writes.
TEST_F(DetectorOnDevice, DifferenceTextureStartsAtZeroAfterEveryResize) {
    // Larger than the second size in both directions, with partial blocks at both edges: 1930 is
    // 60 * 32 + 10 and 1090 is 34 * 32 + 2.
    Frame frame = NoiseFrame(1930, 1090, 1);
    Prepare(frame);
    // Inverts red, green and blue of every pixel and leaves alpha alone, so every block changes
    // and the clamped rectangles add up to the whole frame, a ratio of exactly 1.
    for (std::uint32_t& pixel : frame.pixels) pixel ^= 0x00FFFFFF;
    ASSERT_EQ(Compare(frame).ratio, 1.0f);

    const Frame resized = NoiseFrame(1920, 1080, 2);
    Prepare(resized);
    D3D11_TEXTURE2D_DESC diffDesc{};
    probe.diffTexture()->GetDesc(&diffDesc);
    const std::vector<std::uint8_t> texels = ReadTexture(d3d, probe.diffTexture());
    // all_of is true for an empty range, so a failed read has to be caught here. The expected size
    // is 2,073,600 bytes for R8_UINT and four times that for R32_UINT.
    ASSERT_EQ(texels.size(), std::size_t{1920} * 1080 * (diffDesc.Format == DXGI_FORMAT_R8_UINT ? 1 : 4));
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](std::uint8_t texel) { return texel == 0; }));
    // The same frame again: a value left over in the difference texture would show up as a changed
    // block.
    const Comparison identical = Compare(resized);
    ASSERT_TRUE(identical.compared);
    EXPECT_TRUE(identical.rects.empty());
    EXPECT_EQ(identical.ratio, 0.0f);
}

}  // namespace
}  // namespace wgc::test
