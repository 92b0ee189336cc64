// Fields of the guest library's device object and globals that the frame
// hooks (device creation, vertical blank, present, overlay) keep or read.
#pragma once

#include <cstdint>

#include "runtime/hle/d3d8/guest_data.h"

namespace d3d::frame_fields {

using guest_data::kDevice;

constexpr uint32_t kColorSurface2 = kDevice + 0x15C0;
constexpr uint32_t kColorSurface3 = kDevice + 0x15C4;
constexpr uint32_t kDepthSurface2 = kDevice + 0x15D0;
constexpr uint32_t kUnitFloats = kDevice + 0x518;  // four floats, 1.0 at creation
constexpr uint32_t kVerticalBlankCallback = kDevice + 0x1958;
constexpr uint32_t kVerticalBlankEvent = kDevice + 0x195C;
constexpr uint32_t kVideoFlags = kDevice + 0x197C;
constexpr uint32_t kVerticalBlankCount = kDevice + 0x1988;
constexpr uint32_t kGammaRamps = kDevice + 0x19A4;    // two ramps of 768 bytes
constexpr uint32_t kGammaPending = kDevice + 0x1FA4;  // two flag words
constexpr uint32_t kRenderShadowDeferred = 0xFA6C0;   // render states 92 to 135

}  // namespace d3d::frame_fields
