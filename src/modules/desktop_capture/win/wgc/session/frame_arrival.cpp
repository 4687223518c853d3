#include "wgc_capture_session.h"

namespace wgc {

void WgcCaptureSession::OnFrameArrived(abi::IDirect3D11CaptureFramePool*, IInspectable*) {}

}  // namespace wgc
