// The ring layout: decides which entries are visible (five of them hang on
// the enable bits the play counts earn) and computes, for every visible ring
// slot, four positions on rings around the screen's centre and one grey
// shade. eax = RingMenuState; no stack arguments, no result.
//
// The routine keeps its loop state in a frame of its own on the guest stack,
// which the two second entry points find there as the loops left it:
//   [esp+0]  visible count d        [esp+16] guest address of the sine table
//   [esp+4]  slot counter i         [esp+20] half count h
//   [esp+8]  angle step s (float)   [esp+24] shade step q
//   [esp+12] 12 i, slot i's offset  [esp+28] darkening g
//   [esp+32] the return address
// 0x607B6 runs the slot loop from slot i on, 0x60B3D the shade loop from
// slot i on with h, q and g as they stand; both then finish the routine.
#include "game/angles/angle_tables.h"
#include "game/maths/guest_floats.h"
#include "game/ring_menu/ring_menu_records.h"
#include "game/ring_menu/routine_frame.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace ring_menu;
using maths::Fld;
using maths::Real;

namespace {

namespace frame {
constexpr uint32_t kVisible = 0, kSlot = 4, kStep = 8, kOffset = 12, kSines = 16, kHalf = 20,
                   kShadeStep = 24, kDarkening = 28, kBytes = 32;
}

// Entry identities whose visibility the enable bits decide, with the page
// that goes with each (-1: none).
struct Gated {
  uint32_t identity, bit;
  int32_t page;
  bool shown_only;  // counted when enabled, its hidden bit left alone
};
constexpr Gated kGated[] = {
    {4, 0x08, 9, false},  {5, 0x10, -1, true},   {7, 0x04, 8, false},
    {9, 0x01, -1, false}, {15, 0x02, 10, false},
};

void SetHiddenBit(uint32_t address, bool hidden) {
  const uint32_t v = guest::Read32(address);
  guest::Write32(address, hidden ? (v | kEntryHidden) : (v & ~kEntryHidden));
}

// The visible count d; hides or shows the gated entries and their pages and
// the last entry.
int32_t Visibility(uint32_t state_record) {
  const uint32_t entries = guest::Read32(state_record + state::kEntryArray);
  const uint32_t pages = guest::Read32(state_record + state::kPages);
  const uint8_t enabled = guest::Read8(kEnableBits);
  int32_t count = 0;
  for (uint32_t e = 0; e < kLastEntry; ++e) {
    const uint32_t at = entries + 4 * e;
    const uint32_t identity = guest::Read32(at) & kIdentityMask;
    const Gated* gate = nullptr;
    for (const Gated& g : kGated)
      if (g.identity == identity) gate = &g;
    if (gate == nullptr) {
      if ((guest::Read32(at) & kEntryHidden) == 0) ++count;
      continue;
    }
    const bool on = (enabled & gate->bit) != 0;
    if (on) ++count;
    if (gate->shown_only) continue;
    SetHiddenBit(at, !on);
    if (gate->page >= 0) SetHiddenBit(pages + 4 * static_cast<uint32_t>(gate->page), !on);
  }
  const uint32_t last = entries + 4 * kLastEntry;
  // A full ring drops the last entry and one slot with it.
  if (count < 18) {
    SetHiddenBit(last, false);
    return count + 1;
  }
  SetHiddenBit(last, true);
  return count - 1;
}

struct Sines {
  uint32_t table;
  Real S(const X86Context& ctx, uint32_t n) const {
    return Fld(ctx, table + 4 * (((2 - n) >> 2) & 0x3FFF));
  }
  Real T(const X86Context& ctx, uint32_t n) const {
    return Fld(ctx, table + 4 * ((((2 - n) >> 2) + 0x1000) & 0x3FFF));
  }
};

void Store(uint32_t address, Real v) {
  maths::Fstp(address, v);
}

void Slot(X86Context& ctx, uint32_t i, Real s, const Sines& sines) {
  const Real theta = Real(ctx, static_cast<int32_t>(i)) * s;
  const Real scale = Fld(ctx, 0x143098);
  auto n = [&](uint32_t c) {
    return crt::TruncateToInt(ctx, ((theta + Fld(ctx, c)) * scale).value());
  };
  const uint32_t n1 = n(0x141AB4), n2 = n(0x144730), n3 = n(0x14125C), n4 = n(0x144720),
                 n5 = n(0x14471C);
  const uint32_t big_n = crt::TruncateToInt(ctx, (theta * scale).value());
  const Real s1 = sines.S(ctx, n1), s2 = sines.S(ctx, n2), t2 = sines.T(ctx, n2);
  const Real s3 = sines.S(ctx, n3), t4 = sines.T(ctx, n4), t5 = sines.T(ctx, n5);
  const Real s6 = sines.S(ctx, big_n), t6 = sines.T(ctx, big_n);
  const Real d = Real(ctx, guest::ReadF64(0x13FD10));
  auto K = [&](uint32_t a) { return Fld(ctx, a); };
  const uint32_t off = kSlotBytes * i;

  uint32_t x = kRingTable4 + off, y = x + 4, z = x + 8;
  Store(x, s1 * K(0x140BE8));
  Store(y, s2 * K(0x14472C));
  Store(z, s3 * K(0x144728));
  Store(x, Fld(ctx, x) - (K(0x144724) - t2 * K(0x142688)));
  Store(y, (K(0x144724) - t4 * K(0x13FD00)) + Fld(ctx, y) + d);
  Store(z, Fld(ctx, z) - (t5 * K(0x13FC68) + K(0x144718)));

  x = kRingTable1 + off, y = x + 4, z = x + 8;
  Store(x, s1 * K(0x142AAC));
  Store(y, s6 * K(0x13FC68));
  Store(z, s3 * K(0x144714));
  Store(x, Fld(ctx, x) - (t2 * K(0x13FC68) + K(0x144710)));
  Store(y, (K(0x14470C) - t6) + Fld(ctx, y) + d);
  Store(z, Fld(ctx, z) - (t5 * K(0x13FD00) + K(0x144708)));

  x = kRingTable2 + off, y = x + 4, z = x + 8;
  Store(x, s1 * K(0x144704));
  Store(y, s2 * K(0x144700));
  Store(z, s3 * K(0x1446FC));
  Store(x, Fld(ctx, x) - (t2 * K(0x1446F8) + K(0x144724)) + d);
  Store(y, (K(0x144724) - t4 * K(0x1446F4)) + Fld(ctx, y));
  Store(z, Fld(ctx, z) - (t5 * K(0x1446F0) + K(0x144718)));

  x = kRingTable3 + off, y = x + 4, z = x + 8;
  Store(x, s1 * K(0x1446EC));
  Store(y, s6 * K(0x141800));
  Store(z, s3 * K(0x1446E8));
  Store(x, Fld(ctx, x) - (t2 * K(0x141800) + K(0x144710)) + d);
  Store(y, (K(0x14470C) - t6 * K(0x1446E4)) + Fld(ctx, y));
  Store(z, Fld(ctx, z) - (t5 * K(0x1446E0) + K(0x144708)));
}

// From the top of the shade loop to the routine's end (its ret included).
void ShadeLoopOn(X86Context& ctx) {
  const int32_t d = static_cast<int32_t>(Local(ctx, frame::kVisible));
  const int32_t h = static_cast<int32_t>(Local(ctx, frame::kHalf));
  const uint32_t q = Local(ctx, frame::kShadeStep);
  for (int32_t i = static_cast<int32_t>(Local(ctx, frame::kSlot)); i < d; ++i) {
    const uint32_t g = Local(ctx, frame::kDarkening);
    guest::Write32(kRingShadeTable + 4 * static_cast<uint32_t>(i), ~((g | g << 8 | g << 16) << 8));
    SetLocal(ctx, frame::kDarkening, i < h ? g + q : g - q);
    SetLocal(ctx, frame::kSlot, static_cast<uint32_t>(i + 1));
  }
  ctx.esp += frame::kBytes;
  guest::Return(ctx);
}

// From the top of the slot loop: the remaining slots, then the shade ramp.
void SlotLoopOn(X86Context& ctx) {
  const int32_t d = static_cast<int32_t>(Local(ctx, frame::kVisible));
  const Real s = Real(ctx, std::bit_cast<float>(Local(ctx, frame::kStep)));
  const Sines sines{Local(ctx, frame::kSines)};
  for (int32_t i = static_cast<int32_t>(Local(ctx, frame::kSlot)); i < d; ++i) {
    Slot(ctx, static_cast<uint32_t>(i), s, sines);
    SetLocal(ctx, frame::kSlot, static_cast<uint32_t>(i + 1));
    SetLocal(ctx, frame::kOffset, kSlotBytes * static_cast<uint32_t>(i + 1));
  }
  const int32_t h = d / 2;
  SetLocal(ctx, frame::kHalf, static_cast<uint32_t>(h));
  // One slot or none has no half to darken towards: the ramp stays white.
  SetLocal(ctx, frame::kShadeStep, h != 0 ? static_cast<uint32_t>(200 / h) : 0);
  SetLocal(ctx, frame::kDarkening, 0);
  SetLocal(ctx, frame::kSlot, 0);
  ShadeLoopOn(ctx);
}

}  // namespace

GUEST_FUNCTION(0005F930) {
  const int32_t d = Visibility(ctx.eax);
  ctx.esp -= frame::kBytes;
  SetLocal(ctx, frame::kVisible, static_cast<uint32_t>(d));
  SetLocal(ctx, frame::kSlot, 0);
  SetLocal(ctx, frame::kOffset, 0);
  const Real s = Fld(ctx, 0x144734) / Real(ctx, d);
  SetLocal(ctx, frame::kStep, std::bit_cast<uint32_t>(s.f32()));
  SetLocal(ctx, frame::kSines, guest::Read32(angles::kSineTablePointer));
  SlotLoopOn(ctx);
}

GUEST_FUNCTION(000607B6) {
  SlotLoopOn(ctx);
}

GUEST_FUNCTION(00060B3D) {
  ShadeLoopOn(ctx);
}
