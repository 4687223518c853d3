// The detector object: binding to a device, the size check, the previous frame,
// declining to compare, and release.
#include "detector_fixture.h"

namespace wgc::test {
namespace {

// Goes through the COM members one by one. A member added to the detector needs a line here, or
// the release tests will not notice when it stays behind.
void ExpectNoComObject(const ChangeDetectorProbe& probe) {
    EXPECT_FALSE(probe.device());
    EXPECT_FALSE(probe.context());
    EXPECT_FALSE(probe.bitBuffer());
    EXPECT_FALSE(probe.bitStagingBuffer());
    EXPECT_FALSE(probe.bitBufferUav());
    EXPECT_FALSE(probe.diffShader());
    EXPECT_FALSE(probe.reduceShader());
    EXPECT_FALSE(probe.clearShader());
    EXPECT_FALSE(probe.previousTexture());
    EXPECT_FALSE(probe.previousSrv());
    EXPECT_FALSE(probe.currentTexture());
    EXPECT_FALSE(probe.currentSrv());
    EXPECT_FALSE(probe.reduceConstants());
    EXPECT_FALSE(probe.diffConstants());
    EXPECT_FALSE(probe.diffTexture());
    EXPECT_FALSE(probe.diffUav());
}

// Detect declines without touching what the caller handed in.
void ExpectDetectDeclines(ChangeDetector& detector, ID3D11Texture2D* frame) {
    // The starting values are neither empty nor zero, so a list that was cleared or a ratio that
    // was reset would show up as a write.
    ChangedRectList list{{1, 2, 0, 3, 4, 0}};
    float ratio = 0.25f;
    EXPECT_FALSE(detector.Detect(frame, &list, &ratio));
    EXPECT_EQ(list, (ChangedRectList{{1, 2, 0, 3, 4, 0}}));
    EXPECT_EQ(ratio, 0.25f);
}

TEST(ChangeDetector, NewDetectorAsksForEverySizeButNoneAndCompareNothing) {
    const TestDevice& d3d = SharedTestDevice();
    ChangeDetector detector;
    ChangeDetectorProbe probe(detector);
    EXPECT_TRUE(detector.NeedsInit(640, 480));
    // The stored size of a new detector is 0x0, so that one size already counts as prepared.
    EXPECT_FALSE(detector.NeedsInit(0, 0));
    const ComPtr<ID3D11Texture2D> frame = CreateFrameTexture(d3d, NoiseFrame(64, 64, 1));
    detector.SetPrevious(frame.get());
    ExpectDetectDeclines(detector, frame.get());

    // Without a device only the size is recorded.
    EXPECT_FALSE(detector.InitForFrame(FrameDesc(64, 64)));
    // The failed call above still recorded 64x64, so NeedsInit no longer asks for it. Detect
    // therefore has to decline by itself, without relying on the size check.
    EXPECT_FALSE(detector.NeedsInit(64, 64));
    ExpectNoComObject(probe);
    ExpectDetectDeclines(detector, frame.get());
}

TEST(ChangeDetector, InitWithAMissingArgumentStoresNothingAndKeepsNoReference) {
    const TestDevice& d3d = SharedTestDevice();
    // Taken before the detector exists, so a reference kept by a rejected Init would show as a
    // difference at the end.
    const ULONG deviceReferences = ReferenceCount(d3d.device.get());
    const ULONG contextReferences = ReferenceCount(d3d.context.get());
    ChangeDetector detector;
    ChangeDetectorProbe probe(detector);
    EXPECT_FALSE(detector.Init(d3d.device, nullptr));
    EXPECT_FALSE(detector.Init(nullptr, d3d.context));
    ExpectNoComObject(probe);
    EXPECT_EQ(ReferenceCount(d3d.device.get()), deviceReferences);
    EXPECT_EQ(ReferenceCount(d3d.context.get()), contextReferences);
}

TEST_F(DetectorOnDevice, InitAgainKeepsTheDeviceAndRenewsTheShaders) {
    EXPECT_EQ(probe.device(), d3d.device.get());
    EXPECT_EQ(probe.context(), d3d.context.get());
    // The detector already holds its own references at this point. Equal counts after the second
    // Init show that it added none on top of them.
    const ULONG deviceReferences = ReferenceCount(d3d.device.get());
    const ULONG contextReferences = ReferenceCount(d3d.context.get());
    EXPECT_TRUE(detector.Init(d3d.device, d3d.context));
    EXPECT_EQ(ReferenceCount(d3d.device.get()), deviceReferences);
    EXPECT_EQ(ReferenceCount(d3d.context.get()), contextReferences);
    EXPECT_TRUE(probe.diffShader() && probe.clearShader() && probe.reduceShader());
}

TEST_F(DetectorOnDevice, NeedsInitOnlyForOtherSizes) {
    ASSERT_TRUE(detector.InitForFrame(FrameDesc(640, 480)));
    EXPECT_FALSE(detector.NeedsInit(640, 480));
    // One pixel more in either direction is enough to ask for a new preparation.
    EXPECT_TRUE(detector.NeedsInit(640, 481));
    EXPECT_TRUE(detector.NeedsInit(641, 480));
}

TEST_F(DetectorOnDevice, SetPreviousIsWhatTheNextFrameIsComparedWith) {
    const Frame first = NoiseFrame(96, 64, 1);
    Prepare(first);
    const Frame other = NoiseFrame(96, 64, 2);
    // A null frame must leave the stored previous frame in place, so comparing first with itself
    // still finds no change.
    detector.SetPrevious(nullptr);
    EXPECT_TRUE(Compare(first).rects.empty());
    // The same picture differs from first here and from nothing on the next line, so each
    // comparison has to leave its frame behind as the new previous one.
    EXPECT_EQ(Compare(other).rects.size(), 2u);
    EXPECT_TRUE(Compare(other).rects.empty());
}

TEST_F(DetectorOnDevice, DetectDeclinesMissingArguments) {
    const Frame frame = NoiseFrame(64, 64, 1);
    Prepare(frame);
    const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(d3d, frame);
    ChangedRectList list;
    float ratio = 0.0f;
    EXPECT_FALSE(detector.Detect(nullptr, &list, &ratio));
    EXPECT_FALSE(detector.Detect(texture.get(), nullptr, &ratio));
    EXPECT_FALSE(detector.Detect(texture.get(), &list, nullptr));
    // The same texture passes once all three arguments are there, which shows that the refusals
    // above came from the missing argument and not from the set-up.
    EXPECT_TRUE(detector.Detect(texture.get(), &list, &ratio));
}

TEST_F(DetectorOnDevice, ReleaseEmptiesEverythingButTheRectangleList) {
    const Frame frame = NoiseFrame(64, 64, 1);
    Prepare(frame);
    // Planted by hand so that Release has something to leave alone. Three entries at the same
    // address afterwards mean that the list was neither cleared nor moved to new storage.
    probe.rects().assign(3, ChangeRect{0, 0, 0, 32, 32, 0});
    const ChangeRect* storage = probe.rects().data();
    detector.Release();
    ExpectNoComObject(probe);
    EXPECT_EQ(probe.storedWidth(), 0u);
    EXPECT_EQ(probe.storedHeight(), 0u);
    EXPECT_EQ(probe.blockRows(), 0u);
    EXPECT_EQ(probe.bitWords(), 0u);
    EXPECT_EQ(probe.rects().size(), 3u);
    EXPECT_EQ(probe.rects().data(), storage);

    // The stored size is back at 0x0, so the detector answers as a new one does: 64x64 needs
    // preparing and 0x0 does not.
    EXPECT_TRUE(detector.NeedsInit(64, 64));
    EXPECT_FALSE(detector.NeedsInit(0, 0));
    // Release gave up the device as well, so preparing a frame size fails without a new Init.
    EXPECT_FALSE(detector.InitForFrame(FrameDesc(64, 64)));
    const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(d3d, frame);
    // Without a device this must not create a previous texture, which the last check confirms.
    detector.SetPrevious(texture.get());
    ExpectDetectDeclines(detector, texture.get());
    ExpectNoComObject(probe);
}

// Every object the detector made holds the device, so the device's count shows
// whether any of them outlives the detector.
TEST(ChangeDetector, DestructionWithoutReleaseLeavesNoObjectAlive) {
    const TestDevice& d3d = SharedTestDevice();
    const ULONG deviceReferences = ReferenceCount(d3d.device.get());
    const ULONG contextReferences = ReferenceCount(d3d.context.get());
    {
        // The inner scope ends the detector's life before the final counts are read.
        ChangeDetector detector;
        ASSERT_TRUE(detector.Init(d3d.device, d3d.context));
        ASSERT_TRUE(detector.InitForFrame(FrameDesc(640, 480)));
        // The extra 1 allows for the detector's own device reference. A count above that proves
        // that prepared objects exist, without which the equal counts below would say nothing
        // about them.
        EXPECT_GT(ReferenceCount(d3d.device.get()), deviceReferences + 1);
    }
    EXPECT_EQ(ReferenceCount(d3d.device.get()), deviceReferences);
    EXPECT_EQ(ReferenceCount(d3d.context.get()), contextReferences);
}

}  // namespace
}  // namespace wgc::test
