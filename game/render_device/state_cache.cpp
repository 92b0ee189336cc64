// The render-state cache: the last values handed to each wrapper, so that a
// setter reaches the device only when something changed. Code that programs
// the device behind the cache's back broadcasts afterwards; the handlers the
// image's table lists put impossible values into the cache.
#include <initializer_list>
#include <utility>

#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

using namespace game::render_device;
using namespace game::render_device::cache;

namespace {

constexpr uint32_t kHandlerTable = 0x14C380;  // {mask, handler} pairs, mask 0 ends
constexpr uint32_t kHandlerTableEnd = 0x14C3C0;
constexpr uint32_t kMeshScratchA = 0x9A1F10, kMeshScratchB = 0x9A1F14;

constexpr uint8_t kNoBool = 0xFF;
constexpr uint32_t kNoValue = 0xFFFFFFFF;

uint8_t Bool(uint32_t v) {
  return v != 0 ? 1 : 0;
}

// One cache entry: its address and width.
struct Entry {
  uint32_t at;
  uint32_t bytes;  // 1 or 4
  uint32_t Get() const { return bytes == 1 ? guest::Read8(at) : guest::Read32(at); }
  void Set(uint32_t v) const {
    if (bytes == 1) {
      guest::Write8(at, static_cast<uint8_t>(v));
    } else {
      guest::Write32(at, v);
    }
  }
};

// Compares each value with its entry; on any difference stores them all and
// reports true.
bool Changed(std::initializer_list<std::pair<Entry, uint32_t>> values) {
  bool changed = false;
  for (const auto& [entry, v] : values) {
    changed |= entry.Get() != (entry.bytes == 1 ? (v & 0xFF) : v);
  }
  if (changed) {
    for (const auto& [entry, v] : values) entry.Set(v);
  }
  return changed;
}

void Note(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_0005A1F0, args);
}

void Blend(X86Context& ctx, uint32_t mode, uint32_t source, uint32_t dest, uint32_t logic) {
  guest::Call(ctx, sub_0001F5D0, {mode, source, dest, logic});
}

void Depth(X86Context& ctx, uint32_t enable, uint32_t function, uint32_t write) {
  guest::Call(ctx, sub_0001F630, {enable, function, write});
}

void AlphaTest(X86Context& ctx, uint32_t function, uint32_t ref, uint32_t a3, uint32_t a4,
               uint32_t a5) {
  guest::Call(ctx, sub_0001F6E0, {function, ref, a3, a4, a5});
}

// A bool entry driven to `value` through its wrapper.
void DriveBool(X86Context& ctx, uint32_t at, uint8_t value, X86Function wrapper) {
  if (guest::Read8(at) == value) return;
  guest::Call(ctx, wrapper, {value});
  guest::Write8(at, value);
}

}  // namespace

// (byte, value): render state 157.
GUEST_FUNCTION(0001F570) {
  const uint32_t b = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  if (Changed({{{kState157Byte, 1}, b}, {{kState157Value, 4}, v}})) {
    guest::Call(ctx, sub_000356C0, {b, v});
  }
  guest::Return(ctx);
}

// (cull mode): render state 147.
GUEST_FUNCTION(0001F5B0) {
  const uint32_t v = guest::Arg(ctx, 0);
  if (Changed({{{kCullMode, 4}, v}})) guest::Call(ctx, sub_00035530, {v});
  guest::Return(ctx);
}

// (mode, source, destination, logic): blending.
GUEST_FUNCTION(0001F5D0) {
  const uint32_t a1 = guest::Arg(ctx, 0), a2 = guest::Arg(ctx, 1), a3 = guest::Arg(ctx, 2),
                 a4 = guest::Arg(ctx, 3);
  if (Changed({{{kBlendMode, 4}, a1},
               {{kBlendSource, 4}, a2},
               {{kBlendDest, 4}, a3},
               {{kBlendLogic, 4}, a4}})) {
    guest::Call(ctx, sub_00035410, {a1, a2, a3, a4});
  }
  guest::Return(ctx);
}

// (enable, function, write): enable and write compare as booleans.
GUEST_FUNCTION(0001F630) {
  const uint8_t enable = Bool(guest::Arg(ctx, 0)), write = Bool(guest::Arg(ctx, 2));
  const uint32_t function = guest::Arg(ctx, 1);
  if (Changed(
          {{{kDepthEnable, 1}, enable}, {{kDepthFunc, 4}, function}, {{kDepthWrite, 1}, write}})) {
    guest::Call(ctx, sub_000354A0, {enable, function, write});
  }
  guest::Return(ctx);
}

// (byte, value).
GUEST_FUNCTION(0001F6A0) {
  const uint32_t b = guest::Arg(ctx, 0), v = guest::Arg(ctx, 1);
  if (Changed({{{kState116Byte, 1}, b}, {{kState116Value, 4}, v}})) {
    guest::Call(ctx, sub_000356F0, {b, v});
  }
  guest::Return(ctx);
}

// (function, reference, a3, a4, a5): the alpha test.
GUEST_FUNCTION(0001F6E0) {
  uint32_t a[5];
  for (int i = 0; i < 5; ++i) a[i] = guest::Arg(ctx, i);
  if (Changed({{{kAlphaFunc, 4}, a[0]},
               {{kAlphaRef, 1}, a[1]},
               {{kAlphaArg3, 4}, a[2]},
               {{kAlphaArg4, 4}, a[3]},
               {{kAlphaArg5, 1}, a[4]}})) {
    guest::Call(ctx, sub_000354E0, {a[0], a[1], a[2], a[3], a[4]});
  }
  guest::Return(ctx);
}

// (enable): colour write.
GUEST_FUNCTION(0001F760) {
  DriveBool(ctx, kColourWrite, Bool(guest::Arg(ctx, 0)), sub_000353E0);
  guest::Return(ctx);
}

// (enable): alpha write.
GUEST_FUNCTION(0001F790) {
  DriveBool(ctx, kAlphaWrite, Bool(guest::Arg(ctx, 0)), sub_000353B0);
  guest::Return(ctx);
}

// (value).
GUEST_FUNCTION(000203C0) {
  const uint32_t v = guest::Arg(ctx, 0);
  if (Changed({{{kShadow103, 4}, v}})) guest::Call(ctx, sub_00035380, {v});
  guest::Return(ctx);
}

// Invalidates the one-value entries (the byte entries' values are kept).
GUEST_FUNCTION(0001F7C0) {
  guest::Write32(kCullMode, kNoValue);
  guest::Write8(kState157Byte, 0);
  guest::Write8(kState116Byte, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001F7E0) {
  guest::Call(ctx, sub_0001C810);
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C810) {
  Note(ctx, {});
  guest::Write32(kMeshScratchA, 0);
  guest::Write32(kMeshScratchB, 0);
  guest::Return(ctx);
}

// Invalidates the draw-state entries: no boolean equals 0xFF and no function
// is -1, so the next record reaches every wrapper.
GUEST_FUNCTION(0001F7F0) {
  for (uint32_t at :
       {kAlphaWrite, kColourWrite, kDither, kDepthWrite, kNoteBit8, kDepthEnable, kNoteBit4}) {
    guest::Write8(at, kNoBool);
  }
  for (uint32_t at : {kBlendMode, kBlendLogic, kAlphaFunc, kBlendSource, kAlphaArg4, kAlphaArg3,
                      kBlendDest, kDepthFunc}) {
    guest::Write32(at, kNoValue);
  }
  for (uint32_t at : {kAlphaRef, kAlphaArg5, kNoteByte}) guest::Write8(at, 0);
  guest::Return(ctx);
}

// HandlerBroadcast(mask): every handler whose mask shares a bit with `mask`,
// in table order. The position is kept here, so a handler cannot move it.
GUEST_FUNCTION(0001F860) {
  const uint32_t mask = guest::Arg(ctx, 0);
  for (uint32_t e = kHandlerTable; e < kHandlerTableEnd; e += 8) {
    const uint32_t entry_mask = guest::Read32(e);
    if (entry_mask == 0) break;
    if ((entry_mask & mask) != 0) guest::CallAddress(ctx, guest::Read32(e + 4));
  }
  guest::Return(ctx);
}

// (set-up flags, DrawStateRecord or 0).
GUEST_FUNCTION(0001FAC0) {
  const uint32_t flags = guest::Arg(ctx, 0), record = guest::Arg(ctx, 1);
  if (record != 0) {
    const uint8_t f = guest::Read8(record);
    DriveBool(ctx, kColourWrite, f & 0x01, sub_000353E0);
    DriveBool(ctx, kAlphaWrite, (f >> 1) & 1, sub_000353B0);
    const uint8_t bit4 = (f >> 2) & 1, note = guest::Read8(record + 3);
    if (Changed({{{kNoteBit4, 1}, bit4}, {{kNoteByte, 1}, note}})) Note(ctx, {bit4, note});
    Blend(ctx, guest::Read32(record + 4), guest::Read32(record + 8), guest::Read32(record + 12),
          guest::Read32(record + 16));
    Depth(ctx, f & 0x10, guest::Read32(record + 20), f & 0x20);
    const uint8_t bit8 = (f >> 3) & 1;
    if (Changed({{{kNoteBit8, 1}, bit8}})) Note(ctx, {bit8});
    AlphaTest(ctx, guest::Read32(record + 24), guest::Read8(record + 1), guest::Read32(record + 28),
              guest::Read32(record + 32), guest::Read8(record + 2));
    DriveBool(ctx, kDither, (f >> 6) & 1, sub_00035730);
    return guest::Return(ctx);
  }

  DriveBool(ctx, kColourWrite, 1, sub_000353E0);
  DriveBool(ctx, kAlphaWrite, 0, sub_000353B0);
  if (guest::Read8(kNoteBit4) != 0 || guest::Read8(kNoteByte) != 0) {
    Note(ctx, {0, 0});
    guest::Write8(kNoteBit4, 0);
    guest::Write8(kNoteByte, 0);
  }
  const bool cut_out = (flags & 0x40000000) != 0;
  constexpr uint32_t kAdd = 0x8006, kSrcAlpha = 770, kInvSrcAlpha = 771, kSet = 5391;
  Blend(ctx, cut_out ? kAdd : 0, kSrcAlpha, kInvSrcAlpha, kSet);
  constexpr uint32_t kAlways = 519, kLessEqual = 515, kGreater = 516;
  const uint32_t function = (flags & 0x08000000) != 0 ? kAlways : kLessEqual;
  const uint8_t write = (flags & 0x20000000) != 0 ? 0 : 1;
  Depth(ctx, 1, function, write);
  const bool alpha_cut = write != 0 && cut_out;
  const uint8_t bit8 = alpha_cut ? 0 : 1;
  if (guest::Read8(kNoteBit8) != bit8) {
    Note(ctx, {bit8});
    guest::Write8(kNoteBit8, bit8);
  }
  const uint32_t alpha = alpha_cut ? kGreater : kAlways;
  AlphaTest(ctx, alpha, 0, 0, alpha, 0);
  DriveBool(ctx, kDither, 0, sub_00035730);
  guest::Return(ctx);
}
