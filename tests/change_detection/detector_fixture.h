#pragma once

#include "change_detector.h"
#include "change_detector_probe.h"
#include "d3d_test_device.h"
#include "test_frames.h"

#include <gtest/gtest.h>

namespace wgc::test {

// A detector bound to a real device, driven frame by frame as the session drives it.
class DetectorOnDevice : public ::testing::Test {
protected:
    struct Comparison {
        bool compared = false;
        ChangedRectList rects;
        float ratio = 0.0f;
    };

    void SetUp() override {
        ASSERT_TRUE(d3d.device);
        ASSERT_TRUE(detector.Init(d3d.device, d3d.context));
    }
    void TearDown() override { detector.Release(); }

    // The first frame of a size: the detector is prepared and keeps the frame.
    void Prepare(const Frame& first) {
        ASSERT_TRUE(detector.NeedsInit(first.width, first.height));
        ASSERT_TRUE(detector.InitForFrame(FrameDesc(first.width, first.height)));
        detector.SetPrevious(CreateFrameTexture(d3d, first).get());
    }

    // A later frame of that size: compared with the previous one, then kept.
    Comparison Compare(const Frame& next) {
        Comparison result;
        EXPECT_FALSE(detector.NeedsInit(next.width, next.height));
        const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(d3d, next);
        result.compared = detector.Detect(texture.get(), &result.rects, &result.ratio);
        detector.SetPrevious(texture.get());
        return result;
    }

    const TestDevice& d3d = SharedTestDevice();
    ChangeDetector detector;
    ChangeDetectorProbe probe{detector};
};

}  // namespace wgc::test
