#include "control_state.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace wgc::standin {
namespace {

constexpr int kDefaultContractVersion = 14;
// A host that runs for hours on the stand-in must not grow without end; tests read far fewer.
constexpr std::size_t kJournalLimit = 1 << 16;
// An upper bound only: a wait ends as soon as the count is reached, so just a wait that fails
// takes the full 20 seconds.
constexpr auto kGenerousWait = std::chrono::seconds(20);

// The outcome forced on a step. FailStep and SucceedWithoutObject each set one flag and clear the
// other, so the two are not set together.
struct Injection {
    bool fails = false;
    bool withoutObject = false;
    HRESULT failure = S_OK;
};

struct ControlState {
    std::mutex mutex;
    std::condition_variable deliveries;
    std::map<Step, Injection> injections;
    std::map<Step, std::function<void()>> hooks;
    std::vector<JournalEntry> journal;
    std::uint64_t firstSequence = 0;
    int contractVersion = kDefaultContractVersion;
    bool cursorPropertyWithheld = false;
    FrameSource frameSource = FrameSource::Window;
    bool frameTexturesMappable = false;
    std::map<Event, int> registrations;
    int frameDeliveries = 0;
    std::uint32_t queueTicks = 0;
    int queuesEndedWithoutShutdown = 0;
    std::deque<ScriptedFrame> scriptedFrames;
    DeviceWrapper deviceWrapper;

    // Entries are found by sequence number, so a journal cleared while a call is in
    // progress only loses that call's result.
    JournalEntry* Entry(std::uint64_t sequence) {
        // The caller holds the mutex, and the pointer is good only while it does, since a later
        // append or erase can move the entries. The first test must precede the subtraction, which
        // would wrap for an older number. With firstSequence 100 and 5 entries, 99 and 105 give
        // nullptr and 104 gives the last entry.
        if (sequence < firstSequence || sequence - firstSequence >= journal.size()) return nullptr;
        return &journal[static_cast<std::size_t>(sequence - firstSequence)];
    }
};

// Never destroyed: threads of the stand-in may still use it while the process exits.
ControlState& State() {
    static ControlState* state = new ControlState;
    return *state;
}

}  // namespace

// Journals the call before anything else happens, so a call made from inside the hook appears
// after the one that triggered it.
Call::Call(Step step, std::string args, std::uint32_t object) {
    ControlState& state = State();
    // A copy, so that the hook stays alive if another thread replaces or clears it before it runs.
    std::function<void()> hook;
    {
        std::lock_guard lock(state.mutex);
        if (state.journal.size() >= kJournalLimit) {
            // Dropping half at once keeps the costly erase at the front rare. At 65536 entries the
            // oldest 32768 go and firstSequence rises by 32768, so the numbers of the remaining
            // entries still lead to them.
            const std::size_t dropped = kJournalLimit / 2;
            state.journal.erase(state.journal.begin(), state.journal.begin() + dropped);
            state.firstSequence += dropped;
        }
        sequence_ = state.firstSequence + state.journal.size();
        // E_PENDING stands as the result until Return replaces it, which marks a call that has not
        // reported its outcome yet.
        state.journal.push_back({step, std::move(args), GetCurrentThreadId(), E_PENDING, object, 0});
        // Read before the hook runs: a hook that changes the injection of its own step affects the
        // next call, not this one.
        if (auto found = state.injections.find(step); found != state.injections.end()) {
            fails_ = found->second.fails;
            withoutObject_ = found->second.withoutObject;
            failure_ = found->second.failure;
        }
        if (auto found = state.hooks.find(step); found != state.hooks.end()) hook = found->second;
    }
    // Outside the lock, because a hook may use the controls, and these would deadlock on the mutex
    // if it were still held.
    if (hook) hook();
}

void Call::Created(std::uint32_t serial) noexcept {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    if (JournalEntry* entry = state.Entry(sequence_)) entry->created = serial;
}

// The result is passed through even when the entry has been dropped, so clearing the journal
// cannot change what the caller receives.
HRESULT Call::Return(HRESULT result) noexcept {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    if (JournalEntry* entry = state.Entry(sequence_)) entry->result = result;
    return result;
}

int ContractVersion() noexcept {
    std::lock_guard lock(State().mutex);
    return State().contractVersion;
}

bool CursorPropertyWithheld() noexcept {
    std::lock_guard lock(State().mutex);
    return State().cursorPropertyWithheld;
}

FrameSource CurrentFrameSource() noexcept {
    std::lock_guard lock(State().mutex);
    return State().frameSource;
}

// change is +1 or -1 from the event sources; the map starts an event it has not seen at zero.
void CountRegistration(Event event, int change) noexcept {
    std::lock_guard lock(State().mutex);
    State().registrations[event] += change;
}

void CountFrameDelivery() noexcept {
    ControlState& state = State();
    {
        // The count changes under the mutex that WaitForFrameDeliveries checks it with, so a
        // waiter cannot miss the step between its check and its sleep. Notifying after the unlock
        // spares the woken thread a second wait for the mutex.
        std::lock_guard lock(state.mutex);
        ++state.frameDeliveries;
    }
    state.deliveries.notify_all();
}

void CountQueueTick() noexcept {
    std::lock_guard lock(State().mutex);
    ++State().queueTicks;
}

void CountQueueEndedWithoutShutdown() noexcept {
    std::lock_guard lock(State().mutex);
    ++State().queuesEndedWithoutShutdown;
}

std::optional<ScriptedFrame> TakeScriptedFrame() {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.scriptedFrames.empty()) return std::nullopt;
    ScriptedFrame frame = std::move(state.scriptedFrames.front());
    state.scriptedFrames.pop_front();
    return frame;
}

// Goes to the front, where TakeScriptedFrame takes from: with A and B queued, taking A and
// returning it leaves A, B again.
void ReturnScriptedFrame(ScriptedFrame frame) {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    state.scriptedFrames.push_front(std::move(frame));
}

void QueueScriptedFrame(ScriptedFrame frame) {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    state.scriptedFrames.push_back(std::move(frame));
}

std::string Utf8(const wchar_t* text, std::size_t length) {
    std::string result;
    for (std::size_t i = 0; i < length; ++i) result += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return result;
}

std::string Hex(std::uintptr_t value) {
    // Room for the "0x", two digits for each byte and the terminator: 19 characters for an 8-byte
    // value.
    char text[2 + 2 * sizeof value + 1];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

void Reset() {
    ClearJournal();
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    state.injections.clear();
    state.hooks.clear();
    state.contractVersion = kDefaultContractVersion;
    state.cursorPropertyWithheld = false;
    state.frameSource = FrameSource::Window;
    state.frameTexturesMappable = false;
    state.registrations.clear();
    state.frameDeliveries = 0;
    state.queueTicks = 0;
    state.queuesEndedWithoutShutdown = 0;
    state.scriptedFrames.clear();
    state.deviceWrapper = nullptr;
}

// An empty wrapper turns wrapping off again.
void WrapDevices(DeviceWrapper wrapper) {
    std::lock_guard lock(State().mutex);
    State().deviceWrapper = std::move(wrapper);
}

// Returns a copy so that the caller can invoke the wrapper without holding the mutex.
DeviceWrapper CurrentDeviceWrapper() {
    std::lock_guard lock(State().mutex);
    return State().deviceWrapper;
}

// Replaces whatever was set for the step before, and stays in force for every later call of it
// until RestoreStep or Reset.
void FailStep(Step step, HRESULT result) {
    std::lock_guard lock(State().mutex);
    State().injections[step] = {true, false, result};
}

void SucceedWithoutObject(Step step) {
    std::lock_guard lock(State().mutex);
    State().injections[step] = {false, true, S_OK};
}

// Lifts the forced outcome only; a hook set for the step stays.
void RestoreStep(Step step) {
    std::lock_guard lock(State().mutex);
    State().injections.erase(step);
}

// One hook per step: a new one replaces the old, and an empty function disables it, since Call
// tests the hook before running it.
void SetHook(Step step, std::function<void()> hook) {
    std::lock_guard lock(State().mutex);
    State().hooks[step] = std::move(hook);
}

void SetContractVersion(int majorVersion) {
    std::lock_guard lock(State().mutex);
    State().contractVersion = majorVersion;
}

void WithholdCursorProperty(bool withheld) {
    std::lock_guard lock(State().mutex);
    State().cursorPropertyWithheld = withheld;
}

std::vector<JournalEntry> Journal() {
    std::lock_guard lock(State().mutex);
    return State().journal;
}

void ClearJournal() {
    ControlState& state = State();
    std::lock_guard lock(state.mutex);
    // Must come before the swap, while the size is still known. With firstSequence 10 and 5
    // entries it becomes 15, so a running call numbered 12 finds no entry instead of writing into
    // a newer one.
    state.firstSequence += state.journal.size();
    // Its storage goes too, so that a test measuring the heap sees none of the journal.
    std::vector<JournalEntry>().swap(state.journal);
}

int RegisteredHandlers(Event event) {
    std::lock_guard lock(State().mutex);
    return State().registrations[event];
}

void SetFrameSource(FrameSource source) {
    std::lock_guard lock(State().mutex);
    State().frameSource = source;
}

void MakeFrameTexturesMappable(bool mappable) {
    std::lock_guard lock(State().mutex);
    State().frameTexturesMappable = mappable;
}

bool FrameTexturesMappable() noexcept {
    std::lock_guard lock(State().mutex);
    return State().frameTexturesMappable;
}

int FrameDeliveries() {
    std::lock_guard lock(State().mutex);
    return State().frameDeliveries;
}

std::uint32_t QueueTicks() {
    std::lock_guard lock(State().mutex);
    return State().queueTicks;
}

int QueuesEndedWithoutShutdown() {
    std::lock_guard lock(State().mutex);
    return State().queuesEndedWithoutShutdown;
}

// count is a total since the last Reset, not a number of further deliveries: after 5 deliveries,
// waiting for 3 returns true at once. False means that the time ran out first.
bool WaitForFrameDeliveries(int count) {
    ControlState& state = State();
    std::unique_lock lock(state.mutex);
    return state.deliveries.wait_for(lock, kGenerousWait, [&] { return state.frameDeliveries >= count; });
}

const char* StepName(Step step) {
    switch (step) {
        case Step::CoIncrementMTAUsage: return "CoIncrementMTAUsage";
        case Step::ActivateApiInformation: return "ActivateApiInformation";
        case Step::ActivateGraphicsCaptureItem: return "ActivateGraphicsCaptureItem";
        case Step::ActivateFramePool: return "ActivateFramePool";
        case Step::IsApiContractPresent: return "IsApiContractPresent";
        case Step::IsPropertyPresent: return "IsPropertyPresent";
        case Step::CreateDXGIFactory1: return "CreateDXGIFactory1";
        case Step::D3D11CreateDevice: return "D3D11CreateDevice";
        case Step::CreateDispatcherQueueController: return "CreateDispatcherQueueController";
        case Step::ShutdownQueueAsync: return "ShutdownQueueAsync";
        case Step::CompleteQueueShutdown: return "CompleteQueueShutdown";
        case Step::CreateDirect3D11DeviceFromDXGIDevice: return "CreateDirect3D11DeviceFromDXGIDevice";
        case Step::QueryItemInterop: return "QueryItemInterop";
        case Step::CreateForWindow: return "CreateForWindow";
        case Step::QueryDirect3DDevice: return "QueryDirect3DDevice";
        case Step::GetItemSize: return "GetItemSize";
        case Step::CreateFramePool: return "CreateFramePool";
        case Step::CreateCaptureSession: return "CreateCaptureSession";
        case Step::QueryCaptureSession2: return "QueryCaptureSession2";
        case Step::PutIsCursorCaptureEnabled: return "PutIsCursorCaptureEnabled";
        case Step::AddFrameArrived: return "AddFrameArrived";
        case Step::RemoveFrameArrived: return "RemoveFrameArrived";
        case Step::QueryPoolWeakReferenceSource: return "QueryPoolWeakReferenceSource";
        case Step::GetPoolWeakReference: return "GetPoolWeakReference";
        case Step::StartCapture: return "StartCapture";
        case Step::AddClosed: return "AddClosed";
        case Step::RemoveClosed: return "RemoveClosed";
        case Step::QueryItemWeakReferenceSource: return "QueryItemWeakReferenceSource";
        case Step::GetItemWeakReference: return "GetItemWeakReference";
        case Step::ResolveWeakReference: return "ResolveWeakReference";
        case Step::ClosePool: return "ClosePool";
        case Step::CloseSession: return "CloseSession";
        case Step::TryGetNextFrame: return "TryGetNextFrame";
        case Step::GetSystemRelativeTime: return "GetSystemRelativeTime";
        case Step::GetContentSize: return "GetContentSize";
        case Step::GetSurface: return "GetSurface";
        case Step::GetInterface: return "GetInterface";
        case Step::CloseFrame: return "CloseFrame";
        case Step::Recreate: return "Recreate";
        case Step::InvokeFrameArrived: return "InvokeFrameArrived";
        case Step::InvokeClosed: return "InvokeClosed";
    }
    return "?";
}

}  // namespace wgc::standin
