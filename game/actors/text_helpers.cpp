// The two text formatters that build script program names, result lines and
// menu texts into a caller's buffer: a kind picks a name, a number or a time
// text, a time part in two two-digit fields follows, then a suffix.
#include <cstdint>

#include "game/actors/actor_steps.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

namespace {

using guest::Arg;
using guest::Call;

constexpr uint32_t kNames = 0x14D420;  // 18 string addresses
constexpr uint32_t kNameCount = 18;
constexpr uint32_t kDefaultSuffix = 0x142C6C;
constexpr uint32_t kDefaultSuffixBytes = 5;

// Each formatter's formats, by what they print.
struct Formats {
  uint32_t time_a, time_b;  // the two kinds that print only the time fields
  uint32_t name, number, value, no_value;
  uint32_t time_part;
};
constexpr Formats kFirst{0x142C5C, 0x142C4C, 0x142C44, 0x142C24, 0x142C30, 0x142C3C, 0x142C18};
constexpr Formats kTwin{0x142CD4, 0x142CC0, 0x142CB0, 0x142C80, 0x142C90, 0x142CA0, 0x142C74};

// The kinds' case bodies of each formatter, in the order of its code: two
// time texts, a name, a value, and a name again.
constexpr uint32_t kFirstBodies[] = {0x4FCE9, 0x4FD0B, 0x4FD2D, 0x4FD4E, 0x4FD77};
constexpr uint32_t kTwinBodies[] = {0x4FE3A, 0x4FE5C, 0x4FE7E, 0x4FE9F, 0x4FEC8};
constexpr guest::JumpTable kFirstKinds{"text kinds", 0x4FE0C, kFirstBodies};
constexpr guest::JumpTable kTwinKinds{"twin text kinds", 0x4FF8C, kTwinBodies};
constexpr uint32_t kLastKind = 4;

uint32_t TextLength(uint32_t at) {
  uint32_t n = 0;
  while (guest::Read8(at + n) != 0) ++n;
  return n;
}

void AppendText(uint32_t buffer, uint32_t text) {
  uint32_t to = buffer + TextLength(buffer);
  uint8_t c;
  do {
    c = guest::Read8(text++);
    guest::Write8(to++, c);
  } while (c != 0);
}

// The two time fields; the guest's divisions truncate toward zero and its
// additions wrap.
struct TimeFields {
  uint32_t t1, t2;
};
TimeFields Time(int32_t b, int32_t c) {
  const int32_t sum =
      static_cast<int32_t>(static_cast<uint32_t>(c / 100) + static_cast<uint32_t>(b));
  return {static_cast<uint32_t>(sum % 100), static_cast<uint32_t>(c % 100)};
}

enum class Next { kSuffix, kTimePart };

// Runs the kind's case body; false when the table names a body this
// formatter does not know (it has taken over the call then).
bool FormatKind(X86Context& ctx, const guest::JumpTable& kinds, const Formats& f, uint32_t buffer,
                uint32_t kind, uint32_t a, TimeFields t, Next& next) {
  next = Next::kTimePart;
  if (kind > kLastKind) return true;
  switch (kinds.Case(kind)) {
    case 0:
      Call(ctx, sub_000E3B06, {buffer, f.time_a, t.t1, t.t2});
      next = Next::kSuffix;
      return true;
    case 1:
      Call(ctx, sub_000E3B06, {buffer, f.time_b, t.t1, t.t2});
      next = Next::kSuffix;
      return true;
    case 2:
    case 4:
      if (a < kNameCount) {
        Call(ctx, sub_000E3B06, {buffer, f.name, guest::Read32(kNames + 4 * a)});
      } else {
        Call(ctx, sub_000E3B06, {buffer, f.number, a});
      }
      return true;
    case 3:
      if (a != 0) {
        Call(ctx, sub_000E3B06, {buffer, f.value, a});
      } else {
        Call(ctx, sub_000E3B06, {buffer, f.no_value});
      }
      return true;
    default:
      kinds.Jump(ctx, kind);
      return false;
  }
}

enum class Formatter { kFirst, kTwin };

// The formatters' shared body: the kind's text, then the time part (the
// first formatter writes it from the eighth character whatever came before,
// the twin appends it), then the suffix (the twin's default when none).
void Format(X86Context& ctx, Formatter which) {
  const bool twin = which == Formatter::kTwin;
  const guest::JumpTable& kinds = twin ? kTwinKinds : kFirstKinds;
  const Formats& f = twin ? kTwin : kFirst;
  const uint32_t buffer = Arg(ctx, 0), kind = Arg(ctx, 1), a = Arg(ctx, 2);
  const uint32_t suffix = Arg(ctx, 5);
  const TimeFields t = Time(static_cast<int32_t>(Arg(ctx, 3)), static_cast<int32_t>(Arg(ctx, 4)));
  Next next;
  if (!FormatKind(ctx, kinds, f, buffer, kind, a, t, next)) return;
  if (next == Next::kTimePart) {
    const uint32_t at = twin ? buffer + TextLength(buffer) : buffer + 7;
    Call(ctx, sub_000E3B06, {at, f.time_part, t.t1, t.t2});
  }
  if (suffix != 0) {
    AppendText(buffer, suffix);
  } else if (twin) {
    uint8_t bytes[kDefaultSuffixBytes];
    guest::ReadBytes(kDefaultSuffix, bytes, sizeof bytes);
    guest::WriteBytes(buffer + TextLength(buffer), bytes, sizeof bytes);
  }
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0004FCD0) {
  Format(ctx, Formatter::kFirst);
}

GUEST_FUNCTION(0004FE20) {
  Format(ctx, Formatter::kTwin);
}
