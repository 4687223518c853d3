#pragma once

// What a test can do to the stand-in and learn from it. Every call the library makes
// of the stand-in is a Step: it is journaled, can be made to fail, and can run a hook.

#include "standin_api.h"

#include <windows.h>
#include <d3d11.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wgc::standin {

enum class Step {
    CoIncrementMTAUsage,
    ActivateApiInformation,
    ActivateGraphicsCaptureItem,
    ActivateFramePool,
    IsApiContractPresent,
    IsPropertyPresent,
    CreateDXGIFactory1,
    D3D11CreateDevice,
    CreateDispatcherQueueController,
    ShutdownQueueAsync,
    // The queue finishing its shutdown on its own thread; failed, the action ends in error.
    CompleteQueueShutdown,
    CreateDirect3D11DeviceFromDXGIDevice,
    QueryItemInterop,
    CreateForWindow,
    QueryDirect3DDevice,
    GetItemSize,
    CreateFramePool,
    CreateCaptureSession,
    QueryCaptureSession2,
    PutIsCursorCaptureEnabled,
    AddFrameArrived,
    RemoveFrameArrived,
    QueryPoolWeakReferenceSource,
    GetPoolWeakReference,
    StartCapture,
    AddClosed,
    RemoveClosed,
    QueryItemWeakReferenceSource,
    GetItemWeakReference,
    ResolveWeakReference,
    ClosePool,
    CloseSession,
    TryGetNextFrame,
    GetSystemRelativeTime,
    GetContentSize,
    GetSurface,
    GetInterface,
    CloseFrame,
    Recreate,
    // The stand-in raising an event: one entry per handler, whose HRESULT is the result.
    InvokeFrameArrived,
    InvokeClosed,
};

WGC_STANDIN_API const char* StepName(Step step);

// What the stand-in hands out, for counting the objects that are still alive.
enum class Kind {
    ActivationFactory,
    DispatcherQueueController,
    AsyncAction,
    Direct3DDevice,
    CaptureItem,
    FramePool,
    CaptureSession,
    Frame,
    Surface,
    WeakReference,
    String,
};

enum class Event { FrameArrived, Closed };

struct JournalEntry {
    Step step;
    std::string args;
    DWORD thread;
    HRESULT result;
    std::uint32_t object;   // serial number of the object called, 0 for a free function
    std::uint32_t created;  // serial number of the object handed out, 0 for none
};

// Back to the initial state: no failures, hooks or scripted frames, an empty journal,
// contract version 14 with the cursor property present, frames from the window.
// Call while no session exists.
WGC_STANDIN_API void Reset();

WGC_STANDIN_API void FailStep(Step step, HRESULT result);
// The step succeeds but hands out no object (for steps that hand one out).
WGC_STANDIN_API void SucceedWithoutObject(Step step);
// Undoes FailStep and SucceedWithoutObject: the step does its work again.
WGC_STANDIN_API void RestoreStep(Step step);
// Runs hook on the calling thread when the step is entered, before it does anything.
WGC_STANDIN_API void SetHook(Step step, std::function<void()> hook);

// Hands the library another device in place of each one that D3D11CreateDevice
// makes from now on: the wrapper gets the real device and gives out the device and
// immediate context the library is to use (a forwarding device, say). An empty
// wrapper gives the library the real device again; Reset clears it. The wrapper
// runs in the test's own code, on the thread that starts the session.
using DeviceWrapper = std::function<HRESULT(ID3D11Device* realDevice, ID3D11Device** device,
                                            ID3D11DeviceContext** immediateContext)>;
WGC_STANDIN_API void WrapDevices(DeviceWrapper wrapper);

WGC_STANDIN_API void SetContractVersion(int majorVersion);
WGC_STANDIN_API void WithholdCursorProperty(bool withheld);

WGC_STANDIN_API std::vector<JournalEntry> Journal();
WGC_STANDIN_API void ClearJournal();

WGC_STANDIN_API int LiveObjects(Kind kind);
// Live objects of the kind on which Close has been called.
WGC_STANDIN_API int ClosedObjects(Kind kind);
// Handlers added and not removed since Reset, those of objects already gone included.
WGC_STANDIN_API int RegisteredHandlers(Event event);

enum class RaiseThread { Foreign, Capture };
// Raises Closed of the newest live capture item on a thread of the stand-in, or on
// the thread of the item's dispatcher queue from inside its message loop, and returns
// once every handler has returned. False when there was no item or the raise did not run.
WGC_STANDIN_API bool RaiseClosed(RaiseThread thread);
// Starts raising Closed of the newest live item on a thread of the stand-in and returns at once.
WGC_STANDIN_API bool StartRaisingClosed();
// Waits for the raises that StartRaisingClosed began.
WGC_STANDIN_API void FinishRaisingClosed();

// Runs task on the thread of the newest dispatcher queue, from inside its message
// loop, and returns once it has run. False when it did not run.
WGC_STANDIN_API bool RunOnQueueThread(std::function<void()> task);
// Timer ticks that dispatcher queues have handled since Reset; frames are made on these ticks.
WGC_STANDIN_API std::uint32_t QueueTicks();
// Dispatcher queues whose thread ended, since Reset, while the queue's controller was
// alive and before a shutdown of the queue had finished (well or in error). A queue's
// thread must shut it down and pump until then; the platform keeps what it holds for
// the thread otherwise.
WGC_STANDIN_API int QueuesEndedWithoutShutdown();

enum class FrameSource { Window, Scripted };
WGC_STANDIN_API void SetFrameSource(FrameSource source);

// A frame as a test scripts it: a texture of width x height with these BGRA rows
// (rowPitch bytes apart; no pixels gives a black texture), the content size and time
// the frame reports. Each one is delivered once, by whichever capturing pool takes it first.
struct ScriptedFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int rowPitch = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    std::int64_t systemRelativeTime = 0;
};
WGC_STANDIN_API void PushFrame(ScriptedFrame frame);

// Frames made from now on lie in STAGING textures that the CPU may read, as a driver
// whose every texture can be mapped would give them; by default, and after Reset,
// they lie in DEFAULT textures that Map refuses.
WGC_STANDIN_API void MakeFrameTexturesMappable(bool mappable);

// While a WindowReadPause lives, the stand-in reads no window and makes no frame
// from one; a read that has begun finishes first. A program that resizes, repaints
// or destroys windows under capture holds one around each change, so that every
// frame shows a window between changes: Wine's BitBlt from a window that shrinks
// meanwhile reads past the window's surface, and one taken during a repaint shows
// part of it.
WGC_STANDIN_API void PauseWindowReads();
WGC_STANDIN_API void ResumeWindowReads();

class WindowReadPause {
public:
    WindowReadPause() { PauseWindowReads(); }
    ~WindowReadPause() { ResumeWindowReads(); }
    WindowReadPause(const WindowReadPause&) = delete;
    WindowReadPause& operator=(const WindowReadPause&) = delete;
};

// FrameArrived raises since Reset.
WGC_STANDIN_API int FrameDeliveries();
// Waits until that many have happened; false when they did not come in a generous while.
WGC_STANDIN_API bool WaitForFrameDeliveries(int count);

}  // namespace wgc::standin
