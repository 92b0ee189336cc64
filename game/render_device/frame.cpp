// The frame's begin and end on the device: ClearScreen, the reset of the
// stage bindings, and the present; and two small counting helpers that live
// beside them.
#include <bit>

#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/routine_bodies.h"
#include "runtime/cpu/support.h"

using namespace game::render_device;

namespace {

constexpr uint32_t kLastClearingMode = 2;
constexpr uint32_t kNoResetMode = 3;
constexpr uint32_t kClearAll = 0xF3;  // four colour channels, depth and stencil
constexpr uint32_t kStages = 4, kResetStreams = 3;

constexpr uint32_t kStrideCases = 0x2673C;
constexpr uint32_t kStrideBodies[] = {0x26700, 0x26706, 0x2670C, 0x26712, 0x26718,
                                      0x2671E, 0x26724, 0x2672A, 0x26730, 0x26736};
constexpr uint32_t kStrideValues[] = {3, 6, 9, 12, 15, 18, 21, 24, 27, 0};
constexpr guest::JumpTable kStrideTable{"list item strides", kStrideCases, kStrideBodies};

void Stdcall(X86Context& ctx, X86Function fn, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, fn, args, {}, guest::Convention::kStdcall);
}

}  // namespace

// ClearScreen(mode): modes 0..2 clear colour, depth and stencil. The runtime
// wraps it (its replacement at this address continues into this body).
GUEST_BODY(00016C50) {
  const uint32_t mode = guest::Arg(ctx, 0);
  guest::Write32(kClearMode, mode);
  if (mode <= kLastClearingMode) {
    x86_priv(ctx, 0x16C50, "wbinvd");
    guest::CallAddress(ctx, kClear, {0, 0, kClearAll, 0, guest::F(1.0f), 0}, {},
                       guest::Convention::kStdcall);
  }
  guest::Return(ctx);
}

// FrameStateReset(): every stage, stream and the vertex shader unbound,
// unless the clear mode is 3.
GUEST_FUNCTION(00016C80) {
  if (guest::Read32(kClearMode) != kNoResetMode) {
    for (uint32_t s = 0; s < kStages; ++s) Stdcall(ctx, sub_000EB370, {s, 0});
    for (uint32_t s = 0; s < kStages; ++s) Stdcall(ctx, sub_000EB520, {s, 0});
    for (uint32_t s = 0; s < kResetStreams; ++s) Stdcall(ctx, sub_000EC3C0, {s, 0, 0});
    Stdcall(ctx, sub_000EC780, {0});
  }
  guest::Return(ctx);
}

// PresentFrame() -> the present's swap count.
GUEST_FUNCTION(00026C60) {
  ctx.eax = guest::CallAddress(ctx, kPresent, {0}, {}, guest::Convention::kStdcall);
  guest::Return(ctx);
}

// (mask) -> its set bits; edx keeps the mask and ecx ends at 32.
GUEST_FUNCTION(000266C0) {
  const uint32_t mask = guest::Arg(ctx, 0);
  ctx.eax = static_cast<uint32_t>(std::popcount(mask));
  ctx.edx = mask;
  ctx.ecx = 32;
  guest::Return(ctx);
}

// (index) -> the value of its case; 0 past the table.
GUEST_FUNCTION(000266F0) {
  const uint32_t index = guest::Arg(ctx, 0);
  ctx.eax = 0;
  if (index < std::size(kStrideBodies)) {
    const int body = kStrideTable.Case(index);
    if (body == guest::JumpTable::kUnknown) kStrideTable.Trap(ctx, index);
    ctx.eax = kStrideValues[body];
  }
  guest::Return(ctx);
}
