#include "d3d11_faults.h"

#include "lifetime_token.h"

#include <stdexcept>

namespace wgc::test {
namespace {

std::size_t IndexOf(D3D11Call call) {
    return static_cast<std::size_t>(call);
}

bool IsCreation(D3D11Call call) {
    switch (call) {
        case D3D11Call::CreateBuffer:
        case D3D11Call::CreateTexture2D:
        case D3D11Call::CreateShaderResourceView:
        case D3D11Call::CreateUnorderedAccessView:
        case D3D11Call::CreateComputeShader:
            return true;
        default:
            return false;
    }
}

bool IsContextCall(D3D11Call call) {
    switch (call) {
        case D3D11Call::Map:
        case D3D11Call::Unmap:
        case D3D11Call::CopyResource:
        case D3D11Call::Dispatch:
        case D3D11Call::ClearState:
        case D3D11Call::Flush:
            return true;
        default:
            return false;
    }
}

// The calls of D3D11Call that report a result: on a removed device each reports the removal.
bool FailsOnRemovedDevice(D3D11Call call) {
    return IsCreation(call) || call == D3D11Call::Map;
}

bool CallCanShow(D3D11Call call, const Fault& fault) {
    switch (fault.kind) {
        case Fault::Kind::FailWith:
            return FAILED(fault.result) &&
                   (IsCreation(call) || call == D3D11Call::QueryInterface || call == D3D11Call::Map);
        case Fault::Kind::NoObject:
            return IsCreation(call) || call == D3D11Call::GetImmediateContext;
        case Fault::Kind::NoData:
        case Fault::Kind::PaddedRows:
            return call == D3D11Call::Map;
        case Fault::Kind::RemoveDevice:
            return FAILED(fault.result) && FailsOnRemovedDevice(call);
    }
    return false;
}

}  // namespace

void D3D11Faults::Inject(D3D11Call call, Fault fault, CallRange calls) {
    if (!CallCanShow(call, fault)) throw std::invalid_argument("the call cannot show this fault");
    if (calls.first == 0) throw std::invalid_argument("calls are counted from 1");
    std::lock_guard lock(mutex_);
    // Keeps the count so far, so that the range is measured from this moment and not from the
    // first call ever made.
    faults_[IndexOf(call)] = PlannedFault{fault, calls, calls_[IndexOf(call)]};
}

// Counts and the context log stay as they are.
void D3D11Faults::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.fill(std::nullopt);
}

unsigned D3D11Faults::Calls(D3D11Call call) const {
    std::lock_guard lock(mutex_);
    return calls_[IndexOf(call)];
}

std::vector<ContextCall> D3D11Faults::ContextCalls() const {
    std::lock_guard lock(mutex_);
    return contextCalls_;
}

std::optional<Fault> D3D11Faults::Record(D3D11Call call, const void* resource) noexcept {
    std::lock_guard lock(mutex_);
    const unsigned made = ++calls_[IndexOf(call)];
    if (IsContextCall(call)) contextCalls_.push_back({call, resource});
    if (FailsOnRemovedDevice(call) && FAILED(removedReason_.load())) return Fault::FailWith(removedReason_.load());
    const auto& planned = faults_[IndexOf(call)];
    if (!planned) return std::nullopt;
    const unsigned sinceInjected = made - planned->callsBefore;
    const bool hit =
        planned->calls.andLater ? sinceInjected >= planned->calls.first : sinceInjected == planned->calls.first;
    if (!hit) return std::nullopt;
    if (planned->fault.kind != Fault::Kind::RemoveDevice) return planned->fault;
    removedReason_.store(planned->fault.result);
    return Fault::FailWith(planned->fault.result);
}

void D3D11Faults::Track(ID3D11DeviceChild* object) const noexcept {
    AttachLifetimeToken(object, liveObjects_);
}

}  // namespace wgc::test
