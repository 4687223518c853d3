#pragma once

#include "typed_uav_loads.h"

#include <d3d11.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wgc::test {

// The Direct3D calls of the library that a test counts or makes fail. QueryInterface
// stands for the device's queries that it forwards to the real device (IDXGIDevice
// and the like), not for IUnknown or ID3D11Device, which the wrapper answers itself.
enum class D3D11Call : unsigned {
    // ID3D11Device
    QueryInterface,
    CreateBuffer,
    CreateTexture2D,
    CreateShaderResourceView,
    CreateUnorderedAccessView,
    CreateComputeShader,
    GetImmediateContext,
    // ID3D11DeviceContext
    Map,
    Unmap,
    CopyResource,
    Dispatch,
    ClearState,
    Flush,
};
inline constexpr std::size_t kD3D11CallCount = static_cast<std::size_t>(D3D11Call::Flush) + 1;

// What a faulted call does instead of its real work.
struct Fault {
    enum class Kind {
        FailWith,    // returns `result` and creates or maps nothing
        NoObject,    // S_OK with a null object and nothing created
        NoData,      // Map: maps the real resource but hands out pData = nullptr
        PaddedRows,  // Map: hands out a copy whose rows lie `rowPadding` bytes further apart
        // The device is removed with `result` as its reason, as after a driver reset:
        // this call and every later Map or creation fails with it, and
        // GetDeviceRemovedReason answers it. Nothing brings the device back.
        RemoveDevice,
    };
    Kind kind = Kind::FailWith;
    HRESULT result = E_FAIL;
    UINT rowPadding = 0;

    static Fault FailWith(HRESULT result) { return {Kind::FailWith, result, 0}; }
    static Fault NoObject() { return {Kind::NoObject, S_OK, 0}; }
    static Fault NoData() { return {Kind::NoData, S_OK, 0}; }
    static Fault PaddedRows(UINT extraBytesPerRow) { return {Kind::PaddedRows, S_OK, extraBytesPerRow}; }
    static Fault RemoveDevice(HRESULT reason) { return {Kind::RemoveDevice, reason, 0}; }
};

// Which calls of a method a fault hits: the first-th call made after the fault was
// set (counted from 1), or with andLater that call and every one after it.
struct CallRange {
    unsigned first = 1;
    bool andLater = false;
};
constexpr CallRange NthCall(unsigned n) { return {n, false}; }
constexpr CallRange FromNthCall(unsigned n) { return {n, true}; }

// One immediate-context call of D3D11Call, in the order made. `resource` is the
// mapped, unmapped or copied-to resource, null for the other calls; it only names
// the object and holds no reference.
struct ContextCall {
    D3D11Call call;
    const void* resource;
    friend bool operator==(const ContextCall&, const ContextCall&) = default;
};

// Shared by a forwarding device and its immediate context, and safe to use from
// any thread: the faults to inject, the calls made and the objects alive. It may
// outlive both wrappers, so that a test can look at what a released device left.
class D3D11Faults {
public:
    // Replaces any fault already set for the call. Throws std::invalid_argument for
    // a fault the call cannot show: FailWith needs a negative HRESULT and a call that
    // returns one, NoObject a call that creates or hands out an object, NoData and
    // PaddedRows are for Map, RemoveDevice needs a negative HRESULT and Map or a creation.
    void Inject(D3D11Call call, Fault fault, CallRange calls = NthCall(1));
    // Clears the faults still to come; a removed device stays removed.
    void ClearFaults();

    // S_OK until a RemoveDevice fault has hit, then its reason.
    HRESULT RemovedReason() const noexcept { return removedReason_.load(); }

    unsigned Calls(D3D11Call call) const;
    std::vector<ContextCall> ContextCalls() const;

    // Objects created through a forwarding device that Direct3D has not yet destroyed.
    long LiveObjectCount() const noexcept { return liveObjects_->load(); }
    // Forwarding devices alive; a device lives while it or its immediate context is held.
    long LiveDeviceCount() const noexcept { return liveDevices_.load(); }

    // What the device reports about typed UAV loads, and the dispatches that loaded against that report.
    TypedUavLoads& TypedUavLoadSupport() noexcept { return typedUavLoads_; }

private:
    friend class ForwardingDevice;
    friend class ForwardingContext;

    struct PlannedFault {
        Fault fault;
        CallRange calls;
        unsigned callsBefore;
    };

    // Counts the call, logs it when the context made it, and gives the fault it must show.
    std::optional<Fault> Record(D3D11Call call, const void* resource = nullptr) noexcept;
    void Track(ID3D11DeviceChild* object) const noexcept;

    mutable std::mutex mutex_;
    std::array<unsigned, kD3D11CallCount> calls_{};
    std::array<std::optional<PlannedFault>, kD3D11CallCount> faults_{};
    std::vector<ContextCall> contextCalls_;
    std::shared_ptr<std::atomic<long>> liveObjects_ = std::make_shared<std::atomic<long>>(0);
    std::atomic<long> liveDevices_{0};
    TypedUavLoads typedUavLoads_;
    std::atomic<HRESULT> removedReason_{S_OK};
};

}  // namespace wgc::test
