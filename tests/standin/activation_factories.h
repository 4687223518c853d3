#pragma once

// The activation factories of the classes the stand-in offers, one new object each time.

#include "com_ptr.h"

#include <inspectable.h>

namespace wgc::standin {

ComPtr<IInspectable> MakeApiInformationStatics();
ComPtr<IInspectable> MakeCaptureItemFactory();
ComPtr<IInspectable> MakeFramePoolStatics();

}  // namespace wgc::standin
