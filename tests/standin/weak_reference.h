#pragma once

#include "object_base.h"
#include "winrt_abi.h"

namespace wgc::standin {

// IWeakReferenceSource::GetWeakReference of a stand-in object, journaled under step.
HRESULT GetWeakReference(ObjectBase& object, IInspectable* identity, Step step, abi::IWeakReference** result);

}  // namespace wgc::standin
