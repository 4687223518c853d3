/*
 * Checks a COM event handler that passes each Invoke through a shared gate to a member function of
 * a target. The tests cover what the event source sees when the target throws, which interfaces
 * the handler answers, and what happens once the gate is closed.
 */
#include "agile_delegate.h"
#include "winrt_abi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace wgc::test {
namespace {

struct Target {
    std::function<void()> behaviour;
    int calls = 0;
    void OnEvent(abi::IGraphicsCaptureItem*, IInspectable*) {
        // Counted before the behaviour runs, so that calls which throw are counted as well.
        ++calls;
        if (behaviour) behaviour();
    }
};

using ClosedDelegate = AgileDelegate<abi::IGraphicsCaptureItemClosedHandler, abi::IGraphicsCaptureItem, Target>;

class AgileDelegateTest : public ::testing::Test {
protected:
    // The gate points at the target and the delegate uses the gate, so this order builds each
    // after what it needs and destroys the target last.
    Target target;
    std::shared_ptr<HandlerGate<Target>> gate = std::make_shared<HandlerGate<Target>>(&target);
    ComPtr<abi::IGraphicsCaptureItemClosedHandler> delegate = ClosedDelegate::Create(gate, &Target::OnEvent);
};

// A C++ exception must not cross a COM call, so each kind has to come back as a result code.
TEST_F(AgileDelegateTest, EscapingExceptionsBecomeTheirHResult) {
    struct Case {
        const char* name;
        std::function<void()> behaviour;
        HRESULT expected;
    };
    const Case cases[] = {
        {"returns normally", [] {}, S_OK},
        {"carries an HRESULT", [] { throw HResultError(RPC_E_CHANGED_MODE); }, RPC_E_CHANGED_MODE},
        {"allocation fails", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"other standard exception", [] { throw std::runtime_error("x"); }, E_FAIL},
        {"non-standard exception", [] { throw 42; }, E_FAIL},
    };
    for (const Case& c : cases) {
        target.behaviour = c.behaviour;
        EXPECT_EQ(delegate->Invoke(nullptr, nullptr), c.expected) << c.name;
    }
    EXPECT_EQ(target.calls, 5);
}

TEST_F(AgileDelegateTest, AnswersItsOwnAgileAndMarshalInterfacesOnly) {
    for (REFIID iid : {__uuidof(IUnknown), __uuidof(IAgileObject), __uuidof(abi::IGraphicsCaptureItemClosedHandler),
                       __uuidof(IMarshal)}) {
        // Every COM interface begins with the methods of IUnknown, so this pointer can release
        // whichever one was answered.
        ComPtr<IUnknown> answered;
        EXPECT_EQ(delegate->QueryInterface(iid, answered.put_void()), S_OK);
        EXPECT_TRUE(answered);
    }
    ComPtr<IUnknown> refused;
    EXPECT_EQ(delegate->QueryInterface(__uuidof(abi::IFramePoolFrameArrivedHandler), refused.put_void()),
              E_NOINTERFACE);
    EXPECT_FALSE(refused);
}

TEST_F(AgileDelegateTest, ClosedGateReachesTheTargetNoMore) {
    gate->Close();
    // A late event is answered as a success, so its source sees no error.
    EXPECT_EQ(delegate->Invoke(nullptr, nullptr), S_OK);
    EXPECT_EQ(target.calls, 0);
}

}  // namespace
}  // namespace wgc::test
