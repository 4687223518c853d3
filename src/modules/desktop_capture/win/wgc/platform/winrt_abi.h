#pragma once

// The library's own declarations of the Windows Runtime interfaces it calls,
// at the raw ABI: vtable order, IIDs and record layouts as the platform defines them.

#include <windows.h>
#include <eventtoken.h>
#include <inspectable.h>

#include <cstdint>

namespace wgc::abi {

// Passed by value to Create and Recreate, so its two 32-bit fields are part of the calling
// convention.
struct SizeInt32 {
    std::int32_t Width;
    std::int32_t Height;
};

// One second is 10,000,000 units, so a frame at 60 Hz lasts about 166,667.
struct TimeSpan {
    std::int64_t Duration;  // 100-ns units
};

enum DirectXPixelFormat : std::int32_t {
    // Same number as DXGI_FORMAT_B8G8R8A8_UNORM: 4 bytes a pixel, blue first, so 100 pixels take
    // 400 bytes.
    DirectXPixelFormat_B8G8R8A8UIntNormalized = 87,
};

enum DispatcherQueueThreadType : std::int32_t {
    DQTYPE_THREAD_DEDICATED = 1,
    // Puts the queue on the calling thread, which must then pump messages; a dedicated queue gets
    // a thread of its own.
    DQTYPE_THREAD_CURRENT = 2,
};

enum DispatcherQueueThreadApartmentType : std::int32_t {
    DQTAT_COM_NONE = 0,
    DQTAT_COM_ASTA = 1,
    DQTAT_COM_STA = 2,
};

struct DispatcherQueueOptions {
    // The caller stores the size of the whole record here, 12.
    DWORD dwSize;
    DispatcherQueueThreadType threadType;
    DispatcherQueueThreadApartmentType apartmentType;
};
// Three fields of 4 bytes make 12. The record goes by value into CreateDispatcherQueueController,
// so padding or a wider enum would break that call.
static_assert(sizeof(DispatcherQueueOptions) == 12);

enum AsyncStatus : std::int32_t {
    AsyncStatus_Started = 0,
    AsyncStatus_Completed = 1,
    AsyncStatus_Canceled = 2,
    AsyncStatus_Error = 3,
};

struct IAsyncAction;

// AsyncActionCompletedHandler
struct IAsyncActionCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncAction* asyncInfo, AsyncStatus status) = 0;
};

struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// Its progress and end are read through IAsyncInfo, which every action also answers.
struct IAsyncAction : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncActionCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncActionCompletedHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults() = 0;
};

// The interfaces here derive from IInspectable or IUnknown, never from one another, so this one is
// reached through QueryInterface on the object to be closed.
struct IClosable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

struct IWeakReference : IUnknown {
    // Success alone does not mean the object lives: once it is gone the call can succeed with a
    // null pointer, which is why EventRevoker::Revoke tests both. A pointer that is not null is a
    // reference the caller must release.
    virtual HRESULT STDMETHODCALLTYPE Resolve(REFIID riid, IInspectable** objectReference) = 0;
};

struct IWeakReferenceSource : IUnknown {
    // The weak reference does not keep its object alive, so a stored event registration cannot
    // prolong the life of the event source.
    virtual HRESULT STDMETHODCALLTYPE GetWeakReference(IWeakReference** weakReference) = 0;
};

// Only two of these methods are called by api_information.cpp: IsPropertyPresent in slot 10 and
// IsApiContractPresentByMajor in slot 14. Dropping an unused one above them would shift both calls
// to a wrong method.
struct IApiInformationStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE IsTypePresent(HSTRING typeName, boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMethodPresent(HSTRING typeName, HSTRING methodName, boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMethodPresentWithArity(HSTRING typeName, HSTRING methodName,
                                                               UINT32 inputParameterCount, boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEventPresent(HSTRING typeName, HSTRING eventName, boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPropertyPresent(HSTRING typeName, HSTRING propertyName, boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsReadOnlyPropertyPresent(HSTRING typeName, HSTRING propertyName,
                                                                boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsWriteablePropertyPresent(HSTRING typeName, HSTRING propertyName,
                                                                 boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEnumNamedValuePresent(HSTRING enumTypeName, HSTRING valueName,
                                                              boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsApiContractPresentByMajor(HSTRING contractName, UINT16 majorVersion,
                                                                  boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsApiContractPresentByMajorAndMinor(HSTRING contractName, UINT16 majorVersion,
                                                                          UINT16 minorVersion, boolean* value) = 0;
};

struct IDirect3DDevice : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Trim() = 0;
};

// Five 32-bit fields, 20 bytes. The platform groups the two multisample values in a nested record,
// which leaves the layout the same.
struct Direct3DSurfaceDescription {
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t Format;
    std::int32_t MultisampleCount;
    std::int32_t MultisampleQuality;
};

struct IDirect3DSurface : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Description(Direct3DSurfaceDescription* value) = 0;
};

// The way back from a Windows Runtime surface or device to its DXGI or Direct3D 11 interface,
// chosen by iid. It derives from IUnknown, so GetInterface sits in slot 3, not 6.
struct IDirect3DDxgiInterfaceAccess : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(REFIID iid, void** p) = 0;
};

struct IDispatcherQueueController : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DispatcherQueue(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShutdownQueueAsync(IAsyncAction** operation) = 0;
};

// The handlers and the pool below name these types before they are defined.
struct IGraphicsCaptureItem;
struct IGraphicsCaptureSession;
struct IDirect3D11CaptureFrame;
struct IDirect3D11CaptureFramePool;

// TypedEventHandler<GraphicsCaptureItem, Object>
struct IGraphicsCaptureItemClosedHandler : IUnknown {
    // Delegates derive from IUnknown alone, so Invoke must be in slot 3; an IInspectable base
    // would make the event source call the wrong entry. AgileDelegate supplies the implementation.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IGraphicsCaptureItem* sender, IInspectable* args) = 0;
};

// TypedEventHandler<Direct3D11CaptureFramePool, Object>
struct IFramePoolFrameArrivedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IDirect3D11CaptureFramePool* sender, IInspectable* args) = 0;
};

struct IGraphicsCaptureItem : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DisplayName(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(SizeInt32* value) = 0;
    // The token written here is the only key that remove_Closed accepts for this handler.
    virtual HRESULT STDMETHODCALLTYPE add_Closed(IGraphicsCaptureItemClosedHandler* handler,
                                                 EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Closed(EventRegistrationToken token) = 0;
};

// Implemented by the activation factory of GraphicsCaptureItem, not by an item. The riid selects
// which interface of the new item is returned in result.
struct IGraphicsCaptureItemInterop : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateForWindow(HWND window, REFIID riid, void** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateForMonitor(HMONITOR monitor, REFIID riid, void** result) = 0;
};

struct IDirect3D11CaptureFrame : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Surface(IDirect3DSurface** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SystemRelativeTime(TimeSpan* value) = 0;
    // Can differ from the size of the surface: after a window is resized, the pool's buffers keep
    // their old size until Recreate.
    virtual HRESULT STDMETHODCALLTYPE get_ContentSize(SizeInt32* value) = 0;
};

struct IDirect3D11CaptureFramePool : IInspectable {
    // Replaces the buffers but keeps the pool object, so its session and its FrameArrived
    // registrations stay in force.
    virtual HRESULT STDMETHODCALLTYPE Recreate(IDirect3DDevice* device, DirectXPixelFormat pixelFormat,
                                               INT32 numberOfBuffers, SizeInt32 size) = 0;
    // With no frame waiting, the call succeeds and gives null, so the pointer needs a test besides
    // the HRESULT.
    virtual HRESULT STDMETHODCALLTYPE TryGetNextFrame(IDirect3D11CaptureFrame** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameArrived(IFramePoolFrameArrivedHandler* handler,
                                                       EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameArrived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCaptureSession(IGraphicsCaptureItem* item,
                                                           IGraphicsCaptureSession** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DispatcherQueue(IInspectable** value) = 0;
};

struct IDirect3D11CaptureFramePoolStatics : IInspectable {
    // Needs a dispatcher queue on the calling thread; the pool raises FrameArrived through that
    // queue.
    virtual HRESULT STDMETHODCALLTYPE Create(IDirect3DDevice* device, DirectXPixelFormat pixelFormat,
                                             INT32 numberOfBuffers, SizeInt32 size,
                                             IDirect3D11CaptureFramePool** result) = 0;
};

struct IGraphicsCaptureSession : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE StartCapture() = 0;
};

// A separate interface that older systems lack, reached by QueryInterface from the session.
struct IGraphicsCaptureSession2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_IsCursorCaptureEnabled(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsCursorCaptureEnabled(boolean value) = 0;
};

}  // namespace wgc::abi

__CRT_UUID_DECL(wgc::abi::IAsyncActionCompletedHandler, 0xA4ED5C81, 0x76C9, 0x40BD, 0x8B, 0xE6, 0xB1, 0xD9, 0x0F, 0xB2,
                0x0A, 0xE7)
__CRT_UUID_DECL(wgc::abi::IAsyncInfo, 0x00000036, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
__CRT_UUID_DECL(wgc::abi::IAsyncAction, 0x5A648006, 0x843A, 0x4DA9, 0x86, 0x5B, 0x9D, 0x26, 0xE5, 0xDF, 0xAD, 0x7B)
__CRT_UUID_DECL(wgc::abi::IClosable, 0x30D5A829, 0x7FA4, 0x4026, 0x83, 0xBB, 0xD7, 0x5B, 0xAE, 0x4E, 0xA9, 0x9E)
__CRT_UUID_DECL(wgc::abi::IWeakReference, 0x00000037, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
__CRT_UUID_DECL(wgc::abi::IWeakReferenceSource, 0x00000038, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46)
__CRT_UUID_DECL(wgc::abi::IApiInformationStatics, 0x997439FE, 0xF681, 0x4A11, 0xB4, 0x16, 0xC1, 0x3A, 0x47, 0xE8, 0xBA,
                0x36)
__CRT_UUID_DECL(wgc::abi::IDirect3DDevice, 0xA37624AB, 0x8D5F, 0x4650, 0x9D, 0x3E, 0x9E, 0xAE, 0x3D, 0x9B, 0xC6, 0x70)
__CRT_UUID_DECL(wgc::abi::IDirect3DSurface, 0x0BF4A146, 0x13C1, 0x4694, 0xBE, 0xE3, 0x7A, 0xBF, 0x15, 0xEA, 0xF5, 0x86)
__CRT_UUID_DECL(wgc::abi::IDirect3DDxgiInterfaceAccess, 0xA9B3D012, 0x3DF2, 0x4EE3, 0xB8, 0xD1, 0x86, 0x95, 0xF4, 0x57,
                0xD3, 0xC1)
__CRT_UUID_DECL(wgc::abi::IDispatcherQueueController, 0x22F34E66, 0x50DB, 0x4E36, 0xA9, 0x8D, 0x61, 0xC0, 0x1B, 0x38,
                0x4D, 0x20)
__CRT_UUID_DECL(wgc::abi::IGraphicsCaptureItemClosedHandler, 0xE9C610C0, 0xA68C, 0x5BD9, 0x80, 0x21, 0x85, 0x89, 0x34,
                0x6E, 0xEE, 0xE2)
__CRT_UUID_DECL(wgc::abi::IFramePoolFrameArrivedHandler, 0x51A947F7, 0x79CF, 0x5A3E, 0xA3, 0xA5, 0x12, 0x89, 0xCF, 0xA6,
                0xDF, 0xE8)
__CRT_UUID_DECL(wgc::abi::IGraphicsCaptureItem, 0x79C3F95B, 0x31F7, 0x4EC2, 0xA4, 0x64, 0x63, 0x2E, 0xF5, 0xD3, 0x07,
                0x60)
__CRT_UUID_DECL(wgc::abi::IGraphicsCaptureItemInterop, 0x3628E81B, 0x3CAC, 0x4C60, 0xB7, 0xF4, 0x23, 0xCE, 0x0E, 0x0C,
                0x33, 0x56)
__CRT_UUID_DECL(wgc::abi::IDirect3D11CaptureFrame, 0xFA50C623, 0x38DA, 0x4B32, 0xAC, 0xF3, 0xFA, 0x97, 0x34, 0xAD, 0x80,
                0x0E)
__CRT_UUID_DECL(wgc::abi::IDirect3D11CaptureFramePool, 0x24EB6D22, 0x1975, 0x422E, 0x82, 0xE7, 0x78, 0x0D, 0xBD, 0x8D,
                0xDF, 0x24)
__CRT_UUID_DECL(wgc::abi::IDirect3D11CaptureFramePoolStatics, 0x7784056A, 0x67AA, 0x4D53, 0xAE, 0x54, 0x10, 0x88, 0xD5,
                0xA8, 0xCA, 0x21)
__CRT_UUID_DECL(wgc::abi::IGraphicsCaptureSession, 0x814E42A9, 0xF70F, 0x4AD7, 0x93, 0x9B, 0xFD, 0xDC, 0xC6, 0xEB, 0x88,
                0x0D)
__CRT_UUID_DECL(wgc::abi::IGraphicsCaptureSession2, 0x2C39AE40, 0x7D2E, 0x5044, 0x80, 0x4E, 0x8B, 0x67, 0x99, 0xD4, 0xCF,
                0x9E)
