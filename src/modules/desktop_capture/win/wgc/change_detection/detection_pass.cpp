#include "change_detector.h"

#include "changed_rects.h"
#include "scoped_map.h"

#include <span>

namespace wgc {
namespace {

// Threads per group: 16 words for the clear shader, 16 x 16 blocks for the others.
constexpr std::uint32_t kClearGroupWords = 16;
constexpr std::uint32_t kGroupPixels = 16 * kBlockSize;

}  // namespace

bool ChangeDetector::Detect(ID3D11Texture2D* frame, ChangedRectList* outRects, float* outRatio) {
    if (!frame || !outRects || !outRatio || !HoldsEverythingDetectUses()) return false;
    context->CopyResource(currentTexture.get(), frame);
    RunPasses();
    const std::optional<std::uint32_t> area = CollectChangedRects();
    if (!area) return false;

    D3D11_TEXTURE2D_DESC frameDesc{};
    frame->GetDesc(&frameDesc);
    const std::uint32_t frameArea = frameDesc.Width * frameDesc.Height;
    *outRatio = static_cast<float>(*area) / static_cast<float>(frameArea);
    // The caller's emptied list comes back to the detector to be refilled next time.
    outRects->swap(rects);
    return true;
}

bool ChangeDetector::HoldsEverythingDetectUses() const noexcept {
    return sizedForStoredFrame && context && currentTexture && currentSrv && previousSrv && clearShader &&
           diffShader && reduceShader && diffConstants && reduceConstants && diffUav && bitBuffer &&
           bitStagingBuffer && bitBufferUav;
}

// Each pass binds only its own slots; what an earlier pass bound elsewhere stays.
void ChangeDetector::RunPasses() noexcept {
    ID3D11UnorderedAccessView* const bitView = bitBufferUav.get();
    ID3D11UnorderedAccessView* const diffView = diffUav.get();
    ID3D11ShaderResourceView* const currentView = currentSrv.get();
    ID3D11ShaderResourceView* const previousView = previousSrv.get();
    ID3D11Buffer* const diffInfo = diffConstants.get();
    ID3D11Buffer* const reduceInfo = reduceConstants.get();
    const UINT groupsDown = CeilDiv(storedHeight, kGroupPixels);

    context->CSSetShader(clearShader.get(), nullptr, 0);
    context->CSSetUnorderedAccessViews(0, 1, &bitView, nullptr);
    context->Dispatch(CeilDiv(bitWords, kClearGroupWords), 1, 1);

    context->CSSetShader(diffShader.get(), nullptr, 0);
    context->CSSetConstantBuffers(0, 1, &diffInfo);
    context->CSSetShaderResources(0, 1, &currentView);
    context->CSSetShaderResources(1, 1, &previousView);
    context->CSSetUnorderedAccessViews(0, 1, &diffView, nullptr);
    context->Dispatch(CeilDiv(storedWidth, kGroupPixels), groupsDown, 1);

    // One group across: its 16 threads cover the at most 16 words of a block row.
    context->CSSetShader(reduceShader.get(), nullptr, 0);
    context->CSSetConstantBuffers(0, 1, &reduceInfo);
    context->CSSetUnorderedAccessViews(0, 1, &diffView, nullptr);
    context->CSSetUnorderedAccessViews(1, 1, &bitView, nullptr);
    context->Dispatch(1, groupsDown, 1);

    // The context is the session's too: the frame copies and the difference texture do not stay bound to it.
    ID3D11ShaderResourceView* const noViews[2] = {};
    ID3D11UnorderedAccessView* const noUav = nullptr;
    context->CSSetShader(nullptr, nullptr, 0);
    context->CSSetShaderResources(0, 2, noViews);
    context->CSSetUnorderedAccessViews(0, 1, &noUav, nullptr);
}

// A failed read-back is reported as such, never as a frame without change.
std::optional<std::uint32_t> ChangeDetector::CollectChangedRects() {
    context->CopyResource(bitStagingBuffer.get(), bitBuffer.get());
    const ScopedMap map(context.get(), bitStagingBuffer.get(), D3D11_MAP_READ);
    if (!map.succeeded() || !map.mapping().pData) return std::nullopt;
    rects.clear();
    const std::uint32_t wordsPerBlockRow = WordsPerBlockRow(storedWidth);
    const std::uint32_t rows = map.mapping().DepthPitch / (sizeof(std::uint32_t) * wordsPerBlockRow);
    const std::span words(static_cast<const std::uint32_t*>(map.mapping().pData), rows * wordsPerBlockRow);
    return AppendChangedRects(words, wordsPerBlockRow, storedWidth, storedHeight, rects);
}

}  // namespace wgc
