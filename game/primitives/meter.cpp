// The meter: three values fed by other code, their held peaks and maxima,
// and the producer that shows them as a bar, three gauges and up to two
// text lines.
#include <algorithm>
#include <array>
#include <bit>

#include "game/primitives/primitives.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/printf.h"

using namespace game::primitives;
using x87::Real;

namespace {

constexpr uint32_t kFormatRoom = 4096;  // the longest line six doubles can make

uint32_t Colour(uint32_t n) {
  return guest::Read32(kMeterColours + 4 * n);
}
// The values index the table by dword: kColourB4 is 5 and reads 0x14C8A0 + 20 = 0x14C8B4.
enum MeterColour : uint32_t { kColourA0, kColourA4, kColourA8, kColourAC, kColourB0, kColourB4 };

uint32_t Item(uint32_t n) {
  // Six items of 136 bytes fill 0x9A3BD0 up to 0x9A3F00, where kValues begins; a seventh would
  // overwrite the meter values.
  return kMeterItems + kItemBytes * n;
}

// The first word is stored as raw bits, so the same helper writes integer weights for bars and
// float fractions for gauges.
void Pair(uint32_t at, uint32_t first, uint32_t colour) {
  guest::Write32(at, first);
  guest::Write32(at + 4, colour);
}

// The line formatted with the doubles, cut to the item's 128 bytes.
void FormatLine(X86Context& ctx, uint32_t item, uint32_t format,
                std::initializer_list<float> values) {
  game::render_device::Locals buffer(ctx, kFormatRoom);
  // Six doubles at most; the format reads only as many as it names.
  std::array<uint32_t, 14> args{buffer.at(), format};
  size_t i = 2;
  for (float v : values) {
    const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(v));
    // Each float is widened to a double and passed as two words, low word first, as a C variadic
    // call expects. Three values fill args 2 to 7 and the rest stay 0.
    args[i++] = static_cast<uint32_t>(bits);
    args[i++] = static_cast<uint32_t>(bits >> 32);
  }
  guest::Call(ctx, sub_000E3B06,
              {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
               args[9], args[10], args[11], args[12], args[13]});
  uint32_t n = 0;
  // Copies at most 127 characters, which leaves the last payload byte for the terminator and keeps
  // a long line out of the next item.
  for (; n + 1 < kPayloadBytes && guest::Read8(buffer.at(n)) != 0; ++n) {
    guest::Write8(item + kItemPayload + n, guest::Read8(buffer.at(n)));
  }
  guest::Write8(item + kItemPayload + n, 0);
}

}  // namespace

GUEST_FUNCTION(00028560) {
  for (uint32_t i = 0; i < 3; ++i) {
    const float v = guest::ReadF32(kValues + 4 * i);
    const uint32_t peak = kPeaks + 4 * i, hold = kHolds + 4 * i, maximum = kMaxima + 4 * i;
    // A value equal to the peak does not renew the hold; it has to exceed it.
    if (v > guest::ReadF32(peak)) {
      guest::WriteF32(peak, v);
      guest::Write32(hold, kPeakHold);
    } else {
      const int32_t before = static_cast<int32_t>(guest::Read32(hold));
      guest::Write32(hold, static_cast<uint32_t>(before - 1));
      // The test uses the count from before the decrement. From a hold of 60, 61 calls without a
      // higher value keep the peak, and the 62nd drops it to the current value.
      if (before < 0) {
        guest::WriteF32(peak, v);
        guest::Write32(hold, kPeakHold);
      }
    }
    if (v > guest::ReadF32(maximum)) guest::WriteF32(maximum, v);
  }
  guest::Return(ctx);
}

// (bar mode, text switch, maxima switch): turning the maxima line on clears
// the maxima.
GUEST_FUNCTION(00028660) {
  guest::Write32(kBarMode, guest::Arg(ctx, 0));
  guest::Write32(kTextSwitch, guest::Arg(ctx, 1));
  const uint32_t maxima = guest::Arg(ctx, 2);
  // Compares with the old switch, so this must run before the new value is stored. Passing nonzero
  // while the line is already on keeps the maxima, which are tracked even while it is off.
  if (guest::Read32(kMaximaSwitch) == 0 && maxima != 0) {
    for (uint32_t i = 0; i < 3; ++i) guest::WriteF32(kMaxima + 4 * i, 0.0f);
  }
  guest::Write32(kMaximaSwitch, maxima);
  guest::Return(ctx);
}

// -> the first item, or 0.
GUEST_FUNCTION(000286C0) {
  const int32_t mode = static_cast<int32_t>(guest::Read32(kBarMode));
  const float a = guest::ReadF32(kValues), b = guest::ReadF32(kValues + 4),
              c = guest::ReadF32(kValues + 8);
  uint32_t n = 0;
  if (mode != 0) {
    uint32_t p = Item(0) + kItemPayload;
    guest::Write32(Item(0) + kItemType, kBar);
    Pair(p, 1, Colour(kColourA8));
    p += 8;
    if (mode >= 2) {
      // For a positive mode the weights add up to the mode, giving one tick interval per unit:
      // mode 3 makes 1 + 2, mode 6 makes 1 + 3 + 2.
      Pair(p, static_cast<uint32_t>(std::min(mode, 4) - 1), Colour(kColourB4));
      p += 8;
    }
    if (mode >= 5) {
      Pair(p, static_cast<uint32_t>(mode - 4), Colour(kColourA4));
      p += 8;
    }
    // A weight of -1 ends the list that Bar walks.
    guest::Write32(p, static_cast<uint32_t>(-1));

    const Real m(ctx, mode);
    const Real k = Real(ctx, guest::ReadF32(kOne)) / m;
    // r is c plus kMeterRound cut to a whole number. The first gauge runs to c and then on to r in
    // a second colour; when r is below c that piece goes back over the first.
    const int32_t r =
        crt::TruncateToSigned(ctx, (Real(ctx, c) + Real(ctx, guest::ReadF32(kMeterRound))).value());
    // Gauge lists are compared as floats, so the end mark needs the bits of -1.0. The integer -1
    // used for the bar would read as a NaN, which is not below the threshold, and the list would
    // run on.
    const uint32_t minus_one = std::bit_cast<uint32_t>(-1.0f);
    const auto gauge = [&](uint32_t item) {
      guest::Write32(item + kItemType, kGauge);
      return item + kItemPayload;
    };
    // The gauges show the values in reverse order, c, b, a, on the same scale as the bar: a
    // fraction of 3/4 ends at x 450 of 600.
    uint32_t g = gauge(Item(1));
    Pair(g, guest::F((Real(ctx, c) * k).f32()), Colour(kColourAC));
    Pair(g + 8, guest::F((Real(ctx, r) / m).f32()), Colour(kColourB0));
    guest::Write32(g + 16, minus_one);
    g = gauge(Item(2));
    Pair(g, guest::F((Real(ctx, b) * k).f32()), Colour(kColourA0));
    guest::Write32(g + 8, minus_one);
    g = gauge(Item(3));
    Pair(g, guest::F((Real(ctx, a) * k).f32()), Colour(kColourA8));
    guest::Write32(g + 8, minus_one);
    n = 4;
  }
  if (guest::Read32(kTextSwitch) != 0) {
    guest::Write32(Item(n) + kItemType, kText);
    FormatLine(
        ctx, Item(n), kValueFormat,
        {a, b, c, guest::ReadF32(kPeaks), guest::ReadF32(kPeaks + 4), guest::ReadF32(kPeaks + 8)});
    ++n;
    // The maxima line depends on the text switch too; with text off it is not produced.
    if (guest::Read32(kMaximaSwitch) != 0) {
      guest::Write32(Item(n) + kItemType, kText);
      FormatLine(
          ctx, Item(n), kMaximaFormat,
          {guest::ReadF32(kMaxima), guest::ReadF32(kMaxima + 4), guest::ReadF32(kMaxima + 8)});
      ++n;
    }
  }
  // The links are rebuilt on each call because the number of items varies: with mode 0 and both
  // text lines on, item 0 leads to item 1, which ends the chain.
  for (uint32_t i = 0; i < n; ++i) guest::Write32(Item(i) + kItemNext, i + 1 < n ? Item(i + 1) : 0);
  ctx.eax = n > 0 ? Item(0) : 0;
  guest::Return(ctx);
}
