// Every Direct3D creation and every Map of the detector failing in turn, through a
// forwarding device: what each failure leaves behind, that Detect declines after
// it, and that no object outlives the detector.
#include "detector_fixture.h"
#include "forwarding_d3d11.h"

#include <array>
#include <string>

namespace wgc::test {
namespace {

// SetUp leaves the detector without Init, so that a test can inject faults before Init or between
// the later steps. The helpers follow those of DetectorOnDevice, but frame textures come from the
// real device and so do not count among the calls that faults are aimed at.
class DetectorOnForwardingDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CreateForwardingDevice(SharedTestDevice().device.get(), faults, device.put(),
                                                     context.put())));
    }

    // As the session's comparison road: false when the detector declined, after
    // checking that it left the caller's list and ratio as they were.
    bool Compare(const Frame& frame) {
        const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(SharedTestDevice(), frame);
        // Values that no comparison here would produce, so that any write by a declining Detect
        // shows.
        const ChangedRectList callersList{{1, 2, 0, 3, 4, 0}};
        ChangedRectList list = callersList;
        float ratio = 0.25f;
        const bool compared = detector.Detect(texture.get(), &list, &ratio);
        if (!compared) {
            EXPECT_EQ(list, callersList);
            EXPECT_EQ(ratio, 0.25f);
        }
        // The frame is kept even when Detect declined, so the next comparison is against this
        // frame and not an older one.
        detector.SetPrevious(texture.get());
        return compared;
    }

    void Prepare(const Frame& frame) {
        ASSERT_TRUE(detector.InitForFrame(FrameDesc(frame.width, frame.height)));
        // The temporary texture lives until the end of this statement, so it is valid throughout
        // SetPrevious.
        detector.SetPrevious(CreateFrameTexture(SharedTestDevice(), frame).get());
    }

    // Declared before the device and the detector, and therefore destroyed after them, so the
    // fault record is still held while they let their objects go.
    std::shared_ptr<D3D11Faults> faults = std::make_shared<D3D11Faults>();
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ChangeDetector detector;
    ChangeDetectorProbe probe{detector};
};

// The members InitForFrame makes, in the order it makes them.
enum Member : std::size_t {
    kPreviousTexture,
    kCurrentTexture,
    kPreviousSrv,
    kCurrentSrv,
    kDiffTexture,
    kDiffUav,
    kDiffConstants,
    kBitBuffer,
    kBitStagingBuffer,
    kBitBufferUav,
    kReduceConstants,
    kSizedMembers,
    // One past the last index, so no loop over the members meets it and the check for an emptied
    // member does not apply.
    kNone = kSizedMembers,
};
// The order must be that of Member, because the enumerators index this array and the names below.
// The pointers are bare and carry no reference.
std::array<IUnknown*, kSizedMembers> SizedMembers(const ChangeDetectorProbe& probe) {
    return {probe.previousTexture(), probe.currentTexture(), probe.previousSrv(), probe.currentSrv(),
            probe.diffTexture(),     probe.diffUav(),        probe.diffConstants(), probe.bitBuffer(),
            probe.bitStagingBuffer(), probe.bitBufferUav(),  probe.reduceConstants()};
}
constexpr const char* kSizedMemberNames[kSizedMembers] = {
    "previousTexture", "currentTexture", "previousSrv", "currentSrv", "diffTexture", "diffUav",
    "diffConstants", "bitBuffer", "bitStagingBuffer", "bitBufferUav", "reduceConstants"};

// A failing call during InitForFrame for a new size, and what it leaves: the members
// before `renewedUpTo` hold objects of the new size, `emptied` (if any) holds nothing,
// the others still hold those of the old size. bitWords is renewed by the map that
// follows the bit buffers.
struct InitForFrameFault {
    const char* name;
    D3D11Call call;
    // Counted separately for each kind of call and from the injection on. The buffers, for
    // example, come as diffConstants, bitBuffer, bitStagingBuffer and reduceConstants, so the
    // staging buffer is the third CreateBuffer, whatever was made for the old size.
    unsigned nthCall;
    Fault fault;
    Member renewedUpTo;
    Member emptied;
    bool bitWordsRenewed;
};

InitForFrameFault CreationFails(const char* name, D3D11Call call, unsigned nthCall, Member member) {
    // The failing member is both the limit and the emptied one: those before it are new, it is
    // null, those after it are old. The map that renews bitWords comes after the bit buffer's view
    // and before reduceConstants, so of the creations only that last one finds it renewed.
    return {name, call, nthCall, Fault::FailWith(E_OUTOFMEMORY), member, member, member == kReduceConstants};
}
// A call that hands out no object must leave the same state as one that returns an error, so the
// expectations are those of CreationFails.
InitForFrameFault CreationGivesNoObject(const char* name, D3D11Call call, unsigned nthCall, Member member) {
    return {name, call, nthCall, Fault::NoObject(), member, member, member == kReduceConstants};
}

class InitForFrameFaults : public DetectorOnForwardingDevice,
                           public ::testing::WithParamInterface<InitForFrameFault> {};

TEST_P(InitForFrameFaults, LeaveWhatTheFailingStepReachedAndDetectDeclines) {
    const InitForFrameFault& c = GetParam();
    ASSERT_TRUE(detector.Init(device, context));
    const Frame oldSize = NoiseFrame(64, 64, 1);
    Prepare(oldSize);
    // Shows that the detector compares at the old size, so that the later refusals come from the
    // injected fault.
    ASSERT_TRUE(Compare(oldSize));
    // The old objects are held here while the new ones are made. Otherwise a new object could be
    // given the address of a freed one, and the comparison of pointers below would take it for the
    // old.
    std::array<ComPtr<IUnknown>, kSizedMembers> old;
    for (std::size_t i = 0; i < kSizedMembers; ++i) old[i] = ComPtr<IUnknown>::Borrow(SizedMembers(probe)[i]);
    const std::uint32_t oldBitWords = probe.bitWords();

    // Injected after the old size is prepared, so that the count begins with the calls for the new
    // size.
    faults->Inject(c.call, c.fault, NthCall(c.nthCall));
    EXPECT_FALSE(detector.InitForFrame(FrameDesc(1920, 1080)));
    faults->ClearFaults();

    EXPECT_EQ(probe.storedWidth(), 1920u);
    EXPECT_EQ(probe.storedHeight(), 1080u);
    // The new size is stored in spite of the failure, so NeedsInit does not ask for another
    // attempt at 1920 x 1080. The detector stays unprepared until the size changes.
    EXPECT_FALSE(detector.NeedsInit(1920, 1080));
    const std::array<IUnknown*, kSizedMembers> now = SizedMembers(probe);
    for (std::size_t i = 0; i < kSizedMembers; ++i) {
        SCOPED_TRACE(kSizedMemberNames[i]);
        // Tested first, since an emptied member is neither renewed nor old. For BitBuffer, index
        // 7, members 0 to 6 must be new, 7 null and 8 to 10 unchanged.
        if (i == c.emptied) {
            EXPECT_EQ(now[i], nullptr);
        } else if (i < c.renewedUpTo) {
            EXPECT_NE(now[i], nullptr);
            EXPECT_NE(now[i], old[i].get());
        } else {
            EXPECT_EQ(now[i], old[i].get());
        }
    }
    // 34 block rows of two words make 68; the old size of 64 x 64 has two rows of one word.
    EXPECT_EQ(probe.bitWords(), c.bitWordsRenewed ? 68u : oldBitWords);

    const Frame newSize = NoiseFrame(1920, 1080, 2);
    EXPECT_FALSE(Compare(newSize));
    // By now a frame of the new size has been passed to SetPrevious, and Detect must decline all
    // the same: the refusal is not just that of a first frame.
    EXPECT_FALSE(Compare(NoiseFrame(1920, 1080, 3)));

    // The next size change prepares the detector afresh.
    const Frame another = NoiseFrame(640, 480, 4);
    Prepare(another);
    // The frame equals the one kept, so true here means that a comparison took place, not that
    // something changed.
    EXPECT_TRUE(Compare(another));
}

// A map that fails leaves its buffer in place and stops the steps after it: MapOfDiffConstants
// renews members up to diffConstants and keeps the old bit buffers. A map without data empties the
// constant buffer as well. The three maps belong to diffConstants, bitStagingBuffer and
// reduceConstants, in that order.
INSTANTIATE_TEST_SUITE_P(
    EachCall, InitForFrameFaults,
    ::testing::Values(
        CreationFails("PreviousTexture", D3D11Call::CreateTexture2D, 1, kPreviousTexture),
        CreationFails("CurrentTexture", D3D11Call::CreateTexture2D, 2, kCurrentTexture),
        CreationFails("PreviousSrv", D3D11Call::CreateShaderResourceView, 1, kPreviousSrv),
        CreationFails("CurrentSrv", D3D11Call::CreateShaderResourceView, 2, kCurrentSrv),
        CreationFails("DiffTexture", D3D11Call::CreateTexture2D, 3, kDiffTexture),
        CreationFails("DiffUav", D3D11Call::CreateUnorderedAccessView, 1, kDiffUav),
        CreationFails("DiffConstants", D3D11Call::CreateBuffer, 1, kDiffConstants),
        CreationFails("BitBuffer", D3D11Call::CreateBuffer, 2, kBitBuffer),
        CreationFails("BitStagingBuffer", D3D11Call::CreateBuffer, 3, kBitStagingBuffer),
        CreationFails("BitBufferUav", D3D11Call::CreateUnorderedAccessView, 2, kBitBufferUav),
        CreationFails("ReduceConstants", D3D11Call::CreateBuffer, 4, kReduceConstants),
        CreationGivesNoObject("PreviousTextureWithoutObject", D3D11Call::CreateTexture2D, 1, kPreviousTexture),
        CreationGivesNoObject("CurrentSrvWithoutObject", D3D11Call::CreateShaderResourceView, 2, kCurrentSrv),
        CreationGivesNoObject("DiffUavWithoutObject", D3D11Call::CreateUnorderedAccessView, 1, kDiffUav),
        CreationGivesNoObject("BitStagingBufferWithoutObject", D3D11Call::CreateBuffer, 3, kBitStagingBuffer),
        CreationGivesNoObject("ReduceConstantsWithoutObject", D3D11Call::CreateBuffer, 4, kReduceConstants),
        // A failed map of a constant buffer keeps the buffer, whose initial data is right.
        InitForFrameFault{"MapOfDiffConstants", D3D11Call::Map, 1, Fault::FailWith(E_OUTOFMEMORY), kBitBuffer,
                          kNone, false},
        InitForFrameFault{"MapOfDiffConstantsWithoutData", D3D11Call::Map, 1, Fault::NoData(), kDiffConstants,
                          kDiffConstants, false},
        InitForFrameFault{"MapOfBitStagingBuffer", D3D11Call::Map, 2, Fault::FailWith(E_OUTOFMEMORY),
                          kReduceConstants, kNone, false},
        InitForFrameFault{"MapOfReduceConstants", D3D11Call::Map, 3, Fault::FailWith(E_OUTOFMEMORY),
                          kSizedMembers, kNone, true},
        InitForFrameFault{"MapOfReduceConstantsWithoutData", D3D11Call::Map, 3, Fault::NoData(), kReduceConstants,
                          kReduceConstants, true}),
    [](const ::testing::TestParamInfo<InitForFrameFault>& info) { return std::string(info.param.name); });

// Shader creation failing during Init on an empty detector: the detector still
// holds device and context and prepares sizes, but never compares.
struct ShaderFault {
    const char* name;
    unsigned nthCall;
    Fault fault;
    // Init makes the shaders in the order diff, clear, reduce and stops at the first failure, so
    // these flags follow from `nthCall`.
    bool diffShaderMade;
    bool clearShaderMade;
};

class ShaderFaults : public DetectorOnForwardingDevice, public ::testing::WithParamInterface<ShaderFault> {};

TEST_P(ShaderFaults, LeaveTheShadersMadeBeforeAndDetectDeclines) {
    const ShaderFault& c = GetParam();
    faults->Inject(D3D11Call::CreateComputeShader, c.fault, NthCall(c.nthCall));
    EXPECT_FALSE(detector.Init(device, context));
    faults->ClearFaults();
    EXPECT_EQ(probe.device(), device.get());
    EXPECT_EQ(probe.context(), context.get());
    EXPECT_EQ(probe.diffShader() != nullptr, c.diffShaderMade);
    EXPECT_EQ(probe.clearShader() != nullptr, c.clearShaderMade);
    // The reduce shader is the last one made, so no case gets as far as holding it.
    EXPECT_EQ(probe.reduceShader(), nullptr);
    const Frame frame = NoiseFrame(64, 64, 1);
    // Preparing the size succeeds without the shaders, so the refusal below is due to them and not
    // to missing textures or buffers.
    Prepare(frame);
    EXPECT_FALSE(Compare(NoiseFrame(64, 64, 2)));
}

INSTANTIATE_TEST_SUITE_P(EachShader, ShaderFaults,
                         ::testing::Values(ShaderFault{"Diff", 1, Fault::FailWith(E_INVALIDARG), false, false},
                                           ShaderFault{"Clear", 2, Fault::FailWith(E_INVALIDARG), true, false},
                                           ShaderFault{"Reduce", 3, Fault::FailWith(E_INVALIDARG), true, true},
                                           ShaderFault{"DiffWithoutObject", 1, Fault::NoObject(), false, false}),
                         [](const ::testing::TestParamInfo<ShaderFault>& info) {
                             return std::string(info.param.name);
                         });

// A read-back that fails is no frame without change: Detect declines, and the next
// frame is compared as usual.
struct ReadBackFault {
    const char* name;
    Fault fault;
    // A map that failed must not be unmapped, while one that succeeded without giving data is
    // still open and needs its Unmap.
    unsigned unmaps;
};

class ReadBackFaults : public DetectorOnForwardingDevice, public ::testing::WithParamInterface<ReadBackFault> {};

TEST_P(ReadBackFaults, MakeDetectDeclineThatFrameOnly) {
    const ReadBackFault& c = GetParam();
    ASSERT_TRUE(detector.Init(device, context));
    const Frame first = NoiseFrame(128, 64, 1);
    Prepare(first);
    Frame changed = first;
    changed.at(70, 10) ^= 0x00FF0000;
    // InitForFrame has mapped and unmapped buffers already, so only the difference from here on
    // belongs to the read-back.
    const unsigned unmapsBefore = faults->Calls(D3D11Call::Unmap);
    // Injected after Prepare, because the maps of InitForFrame would meet the fault otherwise.
    faults->Inject(D3D11Call::Map, c.fault);
    EXPECT_FALSE(Compare(changed));
    faults->ClearFaults();
    EXPECT_EQ(faults->Calls(D3D11Call::Unmap) - unmapsBefore, c.unmaps);

    changed.at(10, 40) ^= 0x000000FF;
    const ComPtr<ID3D11Texture2D> texture = CreateFrameTexture(SharedTestDevice(), changed);
    ChangedRectList list;
    float ratio = 0.0f;
    ASSERT_TRUE(detector.Detect(texture.get(), &list, &ratio));
    // Only the second change, at (10, 40), appears: block column 0, row 1. The first, at (70, 10),
    // was in the declined frame, which Compare kept as the previous one, so it is no longer a
    // difference.
    EXPECT_EQ(list, (ChangedRectList{{0, 32, 0, 32, 64, 0}}));
}

INSTANTIATE_TEST_SUITE_P(EachKind, ReadBackFaults,
                         ::testing::Values(ReadBackFault{"MapFails", Fault::FailWith(DXGI_ERROR_DEVICE_REMOVED), 0},
                                           ReadBackFault{"MapGivesNoData", Fault::NoData(), 1}),
                         [](const ::testing::TestParamInfo<ReadBackFault>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DetectorOnForwardingDevice, ReleaseClearsTheContextOnceAndLetsEverythingGo) {
    ASSERT_TRUE(detector.Init(device, context));
    Prepare(NoiseFrame(64, 64, 1));
    ASSERT_TRUE(Compare(NoiseFrame(64, 64, 2)));
    EXPECT_GT(faults->LiveObjectCount(), 0);
    // The log already holds the calls of the preparation and the comparison; the check below takes
    // just those added by Release.
    const std::size_t callsBefore = faults->ContextCalls().size();

    detector.Release();
    // The second call finds nothing left to release and must add no context call, so the log below
    // holds a single ClearState and Flush.
    detector.Release();
    const std::vector<ContextCall> calls = faults->ContextCalls();
    // The order matters: ClearState drops the references the context's bindings hold, and Flush
    // then lets Direct3D carry out destruction it had deferred.
    EXPECT_EQ(std::vector<ContextCall>(calls.begin() + callsBefore, calls.end()),
              (std::vector<ContextCall>{{D3D11Call::ClearState, nullptr}, {D3D11Call::Flush, nullptr}}));
    EXPECT_EQ(faults->LiveObjectCount(), 0);
    // The fixture's own references are the last ones once the detector has let go, so a device
    // that stays alive here is held by something else.
    device.reset();
    context.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 0);
}

TEST_F(DetectorOnForwardingDevice, DestructionWithoutReleaseLeavesNoObjectAlive) {
    {
        // A detector of its own scope, so that its destructor runs before the checks; the
        // fixture's detector is not initialised in this test.
        ChangeDetector own;
        ASSERT_TRUE(own.Init(device, context));
        ASSERT_TRUE(own.InitForFrame(FrameDesc(640, 480)));
        // Makes sure there were objects to count, without which the zero below would prove
        // nothing.
        EXPECT_GT(faults->LiveObjectCount(), 0);
    }
    // The destructor alone leaves the context's state as it is; clearing it is done by Release.
    EXPECT_EQ(faults->Calls(D3D11Call::ClearState), 0u);
    EXPECT_EQ(faults->LiveObjectCount(), 0);
    device.reset();
    context.reset();
    EXPECT_EQ(faults->LiveDeviceCount(), 0);
}

}  // namespace
}  // namespace wgc::test
