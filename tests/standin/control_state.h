#pragma once

// The stand-in's side of the controls: what a test has asked for, and the journal.

#include "standin_controls.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace wgc::standin {

// RO_E_CLOSED and E_ILLEGAL_METHOD_CALL are missing from the installed headers.
inline constexpr HRESULT kClosed = static_cast<HRESULT>(0x80000013);
inline constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);

// One platform call as it happens: journaled when made, with the outcome a test
// asked for, and the hook of its step run before the call does anything.
class Call {
public:
    explicit Call(Step step, std::string args = {}, std::uint32_t object = 0);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool Fails() const noexcept { return fails_; }
    HRESULT Failure() const noexcept { return failure_; }
    bool WithoutObject() const noexcept { return withoutObject_; }

    void Created(std::uint32_t serial) noexcept;
    // Records the result of the call and hands it back.
    HRESULT Return(HRESULT result) noexcept;

private:
    std::uint64_t sequence_;
    bool fails_ = false;
    bool withoutObject_ = false;
    HRESULT failure_ = S_OK;
};

int ContractVersion() noexcept;
DeviceWrapper CurrentDeviceWrapper();
bool CursorPropertyWithheld() noexcept;
FrameSource CurrentFrameSource() noexcept;
bool FrameTexturesMappable() noexcept;

void CountRegistration(Event event, int change) noexcept;
void CountFrameDelivery() noexcept;
void CountQueueTick() noexcept;
void CountQueueEndedWithoutShutdown() noexcept;
void QueueScriptedFrame(ScriptedFrame frame);
std::optional<ScriptedFrame> TakeScriptedFrame();
// Puts back a frame that found no free buffer, so that it keeps its place.
void ReturnScriptedFrame(ScriptedFrame frame);

std::string Utf8(const wchar_t* text, std::size_t length);
std::string Hex(std::uintptr_t value);

}  // namespace wgc::standin
