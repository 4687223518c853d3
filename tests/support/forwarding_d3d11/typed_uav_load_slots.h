#pragma once

#include <cstddef>
#include <cstdint>

namespace wgc::test {

// The u# registers that a compiled shader reads with ld_uav_typed, one bit per
// register; all bits when one of its loads names its register through a relative
// index, and 0 for a container without a program or one that cannot be walked.
std::uint64_t TypedUavLoadSlots(const void* bytecode, std::size_t length);

}  // namespace wgc::test
