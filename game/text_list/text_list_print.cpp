// Creating, clearing and printing into the text list.
#include <algorithm>
#include <string>

#include "game/heap/game_heap.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/x87.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/kernel/rtl/format_guest.h"

using namespace game::text_list;

namespace {

void ResetPen() {
  guest::WriteF32(kPenX, kUnset);
  guest::WriteF32(kPenY, kUnset);
}

// One entry. The colour and scales are the current ones unless given. The
// text keeps at most 127 characters: a longer line is cut, never written
// past its entry. Without an entry array (freed, or never made) nothing is
// written and the print fails as a full list does.
int32_t Print(X86Context& ctx, const uint32_t* colour, const float* scales, uint32_t format,
              uint32_t values) {
  const int32_t count = static_cast<int32_t>(guest::Read32(kCount));
  if (count >= static_cast<int32_t>(guest::Read32(kCapacity)) - 1) return -1;
  if (guest::Read32(kArray) == 0) return -1;
  const uint32_t e = guest::Read32(kNext);
  if (count > 0) guest::Write32(e - kEntrySize, e);
  guest::Write32(e, 0);
  guest::Write32(e + 4, 0);
  guest::Write32(e + 8, crt::TruncateToInt(ctx, guest::ReadF32(kPenX)));
  guest::Write32(e + 12, crt::TruncateToInt(ctx, guest::ReadF32(kPenY)));
  guest::Write32(e + 16, colour ? *colour : guest::Read32(kColour));
  guest::WriteF32(e + 20, scales ? scales[0] : guest::ReadF32(kScaleX));
  guest::WriteF32(e + 24, scales ? scales[1] : guest::ReadF32(kScaleY));
  const std::string text = kernel::FormatGuest(format, values, false);
  const size_t length = std::min<size_t>(text.size(), kTextBytes - 1);
  guest::WriteBytes(e + kTextOffset, text.data(), length);
  guest::Write8(e + kTextOffset + static_cast<uint32_t>(length), 0);
  guest::Write32(kNext, e + kEntrySize);
  guest::Write32(kCount, static_cast<uint32_t>(count + 1));
  ResetPen();
  return 0;
}

void Finish(X86Context& ctx, int32_t result) {
  ctx.eax = static_cast<uint32_t>(result);
  guest::Return(ctx);
}

}  // namespace

// TextListCreate(first argument, capacity).
GUEST_FUNCTION(00075D80) {
  const uint32_t capacity = guest::Arg(ctx, 1);
  guest::Write32(kFirstArgument, guest::Arg(ctx, 0));
  guest::Write32(kCapacity, capacity);
  guest::Write32(kSpare, 0);
  const uint32_t array = guest::Call(ctx, sub_00079FF0, {kGameHeap, capacity * kEntrySize});
  guest::Write32(kArray, array);
  guest::Write32(kNext, array);
  guest::WriteF32(kScaleX, 12.0f);
  guest::WriteF32(kScaleY, 12.0f);
  guest::Write8(kStateByte, 12);
  guest::Write32(kColour, 0xFFFFFFFF);
  guest::Write32(kCount, 0);
  ResetPen();
  guest::WriteF32(kLineStartX, 0.0f);
  guest::WriteF32(kGlyphOffsetY, 24.0f);
  ctx.eax = array;
  guest::Return(ctx);
}

GUEST_FUNCTION(00075E30) {
  if (const uint32_t array = guest::Read32(kArray)) {
    guest::Call(ctx, sub_00079FA0, {kGameHeap, array});
    guest::Write32(kArray, 0);
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00076200) {
  const uint32_t array = guest::Read32(kArray);
  guest::Write32(kNext, array);
  guest::Write32(kCount, 0);
  ResetPen();
  ctx.eax = array;
  guest::Return(ctx);
}

GUEST_FUNCTION(00075E60) {
  guest::WriteF32(kPenX, static_cast<float>(static_cast<int32_t>(guest::Arg(ctx, 0))));
  guest::WriteF32(kPenY, static_cast<float>(static_cast<int32_t>(guest::Arg(ctx, 1))));
  guest::Return(ctx);
}

GUEST_FUNCTION(00075E80) {
  for (int i = 0; i < 4; ++i) guest::Write8(kColour + i, static_cast<uint8_t>(guest::Arg(ctx, i)));
  guest::Return(ctx);
}

GUEST_FUNCTION(00075EB0) {
  guest::Write32(kScaleX, guest::Arg(ctx, 0));
  guest::Write32(kScaleY, guest::Arg(ctx, 1));
  guest::Return(ctx);
}

// TextListPrintf(format, values...).
GUEST_FUNCTION(00075ED0) {
  Finish(ctx, Print(ctx, nullptr, nullptr, guest::Arg(ctx, 0), ctx.esp + 8));
}

// (colour word, format, values...).
GUEST_FUNCTION(00075FB0) {
  const uint32_t colour = guest::Arg(ctx, 0);
  Finish(ctx, Print(ctx, &colour, nullptr, guest::Arg(ctx, 1), ctx.esp + 12));
}

// (x scale, y scale, format, values...).
GUEST_FUNCTION(00076070) {
  const float scales[2] = {guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1)};
  Finish(ctx, Print(ctx, nullptr, scales, guest::Arg(ctx, 2), ctx.esp + 16));
}

// (x scale, y scale, colour word, format, values...).
GUEST_FUNCTION(00076140) {
  const float scales[2] = {guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1)};
  const uint32_t colour = guest::Arg(ctx, 2);
  Finish(ctx, Print(ctx, &colour, scales, guest::Arg(ctx, 3), ctx.esp + 20));
}

// (x, y, flag): one of the game's two fixed texts; the plain one also places
// the pen for the next entry.
GUEST_FUNCTION(000762D0) {
  const int32_t x = static_cast<int32_t>(guest::Arg(ctx, 0));
  const int32_t y = static_cast<int32_t>(guest::Arg(ctx, 1));
  const bool flag = guest::Arg(ctx, 2) != 0;
  const uint32_t result = guest::Call(ctx, sub_00075ED0, {flag ? kFlagFormat : kPlainFormat});
  if (!flag) {
    guest::WriteF32(kPenX, static_cast<float>(x));
    guest::WriteF32(kPenY, static_cast<float>(y));
  }
  ctx.eax = result;
  guest::Return(ctx);
}
