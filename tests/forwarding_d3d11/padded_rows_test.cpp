/*
 * Checks the fault that gives a mapping a wider row pitch than the real one. RealMapping first
 * learns the true pitch, then PaddedMapping injects the fault and maps again, and the tests
 * compare pitch, pixels and filler bytes. That order matters, because the true pitch has to be
 * read before the fault is set. PaddedMapping leaves the resource mapped, so each test unmaps it
 * itself.
 */
#include "d3d11_fixture.h"

#include <cstring>
#include <ostream>

namespace wgc::test {
namespace {

constexpr UINT kPadding = 12;
// The value the added bytes must hold; a row copied too wide would overwrite it.
constexpr std::byte kPaddingByte{0xCD};

class PaddedRows : public ForwardingD3D11 {
protected:
    // The resource is unmapped again on return, so only the pitches may be used, not pData.
    D3D11_MAPPED_SUBRESOURCE RealMapping(ID3D11Resource* resource) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(resource, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        context->Unmap(resource, 0);
        return mapped;
    }
    D3D11_MAPPED_SUBRESOURCE PaddedMapping(ID3D11Resource* resource, D3D11_MAP type) {
        faults->Inject(D3D11Call::Map, Fault::PaddedRows(kPadding));
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(resource, 0, type, 0, &mapped), S_OK);
        return mapped;
    }
};

// For a texture, rowBytes is the real pitch and not the pixels' width, since bytes up to that
// pitch belong to the real row. It must not exceed RowPitch, or the unsigned difference below
// wraps to a huge count.
bool PaddingUntouched(const D3D11_MAPPED_SUBRESOURCE& mapped, UINT rowBytes, UINT rows) {
    for (UINT row = 0; row < rows; ++row) {
        const auto* padding = static_cast<const std::byte*>(mapped.pData) + row * mapped.RowPitch + rowBytes;
        for (UINT i = 0; i < mapped.RowPitch - rowBytes; ++i) {
            if (padding[i] != kPaddingByte) return false;
        }
    }
    return true;
}

TEST_F(PaddedRows, TextureRowsArriveWhereTheWiderPitchPutsThem) {
    const auto pixels = PixelPattern(5, 3);
    auto staging = Texture(5, 3, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0, &pixels);
    const UINT realPitch = RealMapping(staging.get()).RowPitch;

    const auto mapped = PaddedMapping(staging.get(), D3D11_MAP_READ);
    EXPECT_EQ(mapped.RowPitch, realPitch + kPadding);
    // With a real pitch of 20, the padded one is 32 and three rows span 96 bytes.
    EXPECT_EQ(mapped.DepthPitch, mapped.RowPitch * 3);
    EXPECT_EQ(MappedPixels(mapped, 5, 3), pixels);
    EXPECT_TRUE(PaddingUntouched(mapped, realPitch, 3));
    context->Unmap(staging.get(), 0);
}

TEST_F(PaddedRows, BufferIsOneRowOfItsWholeWidth) {
    // Nine words of four bytes fill the buffer's 36 bytes, so the padded pitch below is 48.
    const auto words = PixelPattern(9, 1);
    auto staging = Buffer(36, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ, 0, words.data());
    ASSERT_EQ(RealMapping(staging.get()).RowPitch, 36u);

    const auto mapped = PaddedMapping(staging.get(), D3D11_MAP_READ);
    EXPECT_EQ(mapped.RowPitch, 36 + kPadding);
    EXPECT_EQ(MappedPixels(mapped, 9, 1), words);
    EXPECT_TRUE(PaddingUntouched(mapped, 36, 1));
    context->Unmap(staging.get(), 0);
}

struct WriteBackCase {
    const char* name;
    D3D11_MAP type;
    bool writtenBack;
};

void PrintTo(const WriteBackCase& row, std::ostream* out) { *out << row.name; }

// Adds the map type as a parameter here, so that the tests of PaddedRows itself run just once.
class PaddedRowsWriteBack : public PaddedRows, public ::testing::WithParamInterface<WriteBackCase> {};

// Rows written into the padded copy reach the texture at Unmap exactly when the map allowed writing.
TEST_P(PaddedRowsWriteBack, FollowsTheMapType) {
    // The two seeds make every pixel differ in its red byte, so no old pixel can pass for a
    // written one.
    const auto before = PixelPattern(5, 3, 1);
    const auto written = PixelPattern(5, 3, 2);
    // Both access flags are set because the same kind of texture is mapped for reading, writing
    // and both.
    auto staging = Texture(5, 3, D3D11_USAGE_STAGING, D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE, 0, &before);

    const auto mapped = PaddedMapping(staging.get(), GetParam().type);
    for (UINT y = 0; y < 3; ++y) {
        // Done for the read map too: the bytes land in the padded copy, and the test shows that
        // they are then dropped.
        std::memcpy(static_cast<std::byte*>(mapped.pData) + y * mapped.RowPitch, &written[y * 5], 5 * 4);
    }
    context->Unmap(staging.get(), 0);

    D3D11_MAPPED_SUBRESOURCE after{};
    ASSERT_EQ(context->Map(staging.get(), 0, D3D11_MAP_READ, 0, &after), S_OK);
    // MappedPixels follows whatever pitch this mapping has, so the comparison holds whether or not
    // it is padded.
    EXPECT_EQ(MappedPixels(after, 5, 3), GetParam().writtenBack ? written : before);
    context->Unmap(staging.get(), 0);
}

const WriteBackCase kWriteBackCases[] = {
    {"Read", D3D11_MAP_READ, false},
    {"Write", D3D11_MAP_WRITE, true},
    {"ReadWrite", D3D11_MAP_READ_WRITE, true},
};

INSTANTIATE_TEST_SUITE_P(
    EachMapType, PaddedRowsWriteBack, ::testing::ValuesIn(kWriteBackCases),
    [](const ::testing::TestParamInfo<WriteBackCase>& info) { return info.param.name; });

}  // namespace
}  // namespace wgc::test
