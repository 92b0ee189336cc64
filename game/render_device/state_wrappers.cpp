// The render-state wrappers: each sets one group of device state the way the
// console library's inline setters do. A chip-method write is mirrored into
// the library's shadow word, so the library's view of the state stays equal
// to the chip's; states the library evaluates before the next draw are
// written to its shadow with a dirty bit.
#include <bit>

#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/d3d8/guest_data.h"

using namespace game::render_device;
using d3d::guest_data::kDirtyFlags;
using d3d::guest_data::RenderShadow;
using x87::Real;

namespace {

constexpr uint32_t kMethodCount1 = 0x40000;

enum Method : uint32_t {
  kAlphaTestEnable = 0x300,
  kBlendEnable = 0x304,
  kDitherEnable = 0x310,
  kAlphaFunc = 0x33C,
  kAlphaRef = 0x340,
  kBlendSource = 0x344,
  kBlendDest = 0x348,
  kDepthFunc = 0x354,
  kColourMask = 0x358,
  kDepthWrite = 0x35C,
};

// Shadow indices of the library's render-state table.
enum Shadow : uint32_t {
  kShadowDepthFunc = 57,
  kShadowAlphaFunc = 58,
  kShadowBlendEnable = 59,
  kShadowAlphaEnable = 60,
  kShadowAlphaRef = 61,
  kShadowBlendSource = 62,
  kShadowBlendDest = 63,
  kShadowDepthWrite = 64,
  kShadowDither = 65,
  kShadowColourMask = 67,
  kShadowFogEnable = 92,
  kShadowFogTable = 93,
  kShadowFogStart = 94,
  kShadowFogEnd = 95,
  kShadowFogDensity = 96,
  kShadow103 = 103,
  kShadow116 = 116,
};

constexpr uint32_t kMaskAlpha = 0x01000000;
constexpr uint32_t kMaskColour = 0x00010101;

// Fog: the six-entry table for modes 2..7 and its bodies in code order.
constexpr uint32_t kFogCases = 0x3564C;
const guest::JumpTable kFogTable =
    guest::JumpTable::Ranked("fog modes", kFogCases, 6, 0x35540, kFogCases);
enum FogBody { kFogLinear, kFogExp, kFogExp2, kFogOff };
constexpr uint32_t kFogFirstMode = 2, kFogModes = 6;

void ChipMethod(X86Context& ctx, uint32_t method, uint32_t value, uint32_t shadow) {
  guest::Call(ctx, sub_000ED160, {}, {.ecx = kMethodCount1 + method, .edx = value});
  guest::Write32(RenderShadow(shadow), value);
}

void OneValue(X86Context& ctx, X86Function setter, uint32_t value) {
  guest::Call(ctx, setter, {value}, {}, guest::Convention::kStdcall);
}

void OrDirty(uint32_t bits) {
  guest::Write32(kDirtyFlags, guest::Read32(kDirtyFlags) | bits);
}

uint8_t ByteArg(const X86Context& ctx, int i) {
  return static_cast<uint8_t>(guest::Arg(ctx, i));
}

// byte × F[0x140BEC] as the float the library keeps.
uint32_t ScaledByte(const X86Context& ctx, uint8_t value) {
  const Real v = Real(ctx, value) * Real(ctx, guest::ReadF32(kByteScale));
  return guest::F(v.f32());
}

}  // namespace

// (alpha on): the alpha bit of the colour write mask.
GUEST_FUNCTION(000353B0) {
  const uint32_t mask = (guest::Read32(RenderShadow(kShadowColourMask)) & kMaskColour) |
                        (ByteArg(ctx, 0) != 0 ? kMaskAlpha : 0);
  ChipMethod(ctx, kColourMask, mask, kShadowColourMask);
  guest::Return(ctx);
}

// (colour on): the red, green and blue bits of the colour write mask.
GUEST_FUNCTION(000353E0) {
  const uint32_t mask = (guest::Read32(RenderShadow(kShadowColourMask)) & kMaskAlpha) |
                        (ByteArg(ctx, 0) != 0 ? kMaskColour : 0);
  ChipMethod(ctx, kColourMask, mask, kShadowColourMask);
  guest::Return(ctx);
}

// (mode, source, destination, logic): blending. Modes 0 and 1 switch it off
// and leave the factors as they were.
GUEST_FUNCTION(00035410) {
  const uint32_t mode = guest::Arg(ctx, 0);
  if (mode == 0 || mode == 1) {
    ChipMethod(ctx, kBlendEnable, 0, kShadowBlendEnable);
    OneValue(ctx, sub_000ED7F0, mode == 1 ? guest::Arg(ctx, 3) : 0);
    guest::Write32(RenderShadow(kShadowBlendEnable), 0);
  } else {
    ChipMethod(ctx, kBlendEnable, 1, kShadowBlendEnable);
    OneValue(ctx, sub_000ED7F0, 0);
    ChipMethod(ctx, kBlendSource, guest::Arg(ctx, 1), kShadowBlendSource);
    ChipMethod(ctx, kBlendDest, guest::Arg(ctx, 2), kShadowBlendDest);
  }
  guest::Return(ctx);
}

// (enable, function, write): the depth test.
GUEST_FUNCTION(000354A0) {
  OneValue(ctx, sub_000EE5C0, ByteArg(ctx, 0));
  ChipMethod(ctx, kDepthFunc, guest::Arg(ctx, 1), kShadowDepthFunc);
  ChipMethod(ctx, kDepthWrite, ByteArg(ctx, 2), kShadowDepthWrite);
  guest::Return(ctx);
}

// (function, reference, ...): the alpha test, always on.
GUEST_FUNCTION(000354E0) {
  ChipMethod(ctx, kAlphaTestEnable, 1, kShadowAlphaEnable);
  ChipMethod(ctx, kAlphaFunc, guest::Arg(ctx, 0), kShadowAlphaFunc);
  ChipMethod(ctx, kAlphaRef, ByteArg(ctx, 1), kShadowAlphaRef);
  guest::Return(ctx);
}

// (value): render state 147.
GUEST_FUNCTION(00035530) {
  OneValue(ctx, sub_000ED530, guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// (mode, start, end, -, -, colour): fog, then the fog colour in the chip's
// byte order for every mode.
GUEST_FUNCTION(00035540) {
  const uint32_t mode = guest::Arg(ctx, 0);
  int body = kFogOff;
  if (mode - kFogFirstMode < kFogModes) {
    body = kFogTable.Case(mode - kFogFirstMode);
    if (body == guest::JumpTable::kUnknown) kFogTable.Trap(ctx, mode - kFogFirstMode);
  }
  const uint32_t a = guest::Arg(ctx, 1), b = guest::Arg(ctx, 2);
  const auto density = [&] {
    const Real d = Real(ctx, guest::ReadF32(kOne)) / Real(ctx, std::bit_cast<float>(b));
    return guest::F(d.f32());
  };
  switch (body) {
    case kFogLinear:
      guest::Write32(RenderShadow(kShadowFogEnable), 1);
      guest::Write32(RenderShadow(kShadowFogTable), 3);
      guest::Write32(RenderShadow(kShadowFogStart), a);
      guest::Write32(RenderShadow(kShadowFogEnd), b);
      break;
    case kFogExp:
    case kFogExp2:
      guest::Write32(RenderShadow(kShadowFogEnable), 1);
      guest::Write32(RenderShadow(kShadowFogTable), body == kFogExp ? 1 : 2);
      guest::Write32(RenderShadow(kShadowFogDensity), density());
      break;
    default:
      guest::Write32(RenderShadow(kShadowFogEnable), 0);
      guest::Write32(RenderShadow(kShadowFogTable), 0);
      break;
  }
  OrDirty(0x2000);
  const uint32_t c = guest::Arg(ctx, 5);
  const uint32_t swapped = (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
  OneValue(ctx, sub_000ED4E0, swapped);
  guest::Return(ctx);
}

// (value): shadow 103 is 1 for the value 2.
GUEST_FUNCTION(00035380) {
  guest::Write32(RenderShadow(kShadow103), ByteArg(ctx, 0) == 2 ? 1 : 0);
  OrDirty(0x3000);
  guest::Return(ctx);
}

// (byte): render state 157 = byte × F[0x140BEC].
GUEST_FUNCTION(000356C0) {
  OneValue(ctx, sub_000ED680, ScaledByte(ctx, ByteArg(ctx, 0)));
  guest::Return(ctx);
}

// (byte): shadow 116 = byte × F[0x140BEC].
GUEST_FUNCTION(000356F0) {
  OrDirty(0x100);
  guest::Write32(RenderShadow(kShadow116), ScaledByte(ctx, ByteArg(ctx, 0)));
  guest::Return(ctx);
}

// (dither).
GUEST_FUNCTION(00035730) {
  ChipMethod(ctx, kDitherEnable, ByteArg(ctx, 0), kShadowDither);
  guest::Return(ctx);
}
