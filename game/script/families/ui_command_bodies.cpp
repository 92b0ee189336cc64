// The user-interface commands that do their work themselves: a resource
// named inline and registered as a texture, the front end's resource set,
// two-digit counters from the script stack, record fields and program
// addresses chosen by selector tables of the game image, the grid of
// animation tasks, printed record values and a signed remainder.
#include <atomic>
#include <cstdint>

#include "game/frontend/match/match_hud.h"
#include "game/script/families/script_floats.h"
#include "game/script/families/ui_commands.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87.h"
#include "runtime/cpu/x87_real.h"

GUEST_DECLARE(000759B0);  // (name, flags) -> resource data or 0
GUEST_DECLARE(000B2EA0);  // (data, id): registers a texture
GUEST_DECLARE(0005C420);  // (v) -> the slot-data value word (read when v < 0)
GUEST_DECLARE(0008AEB0);  // (track, env, slot, head flag) -> animation task
GUEST_DECLARE(00075ED0);  // (format, ...): text-list print
GUEST_DECLARE(00078350);  // (options): file load options
GUEST_DECLARE(00077BF0);  // (name, 0) -> bank handle
GUEST_DECLARE(00077DE0);  // (handle): bank closed
GUEST_DECLARE(000E3930);  // x87 top -> integer, toward zero

namespace game::script::ui {

namespace {

using x87::Real;

constexpr uint32_t kLoadFlags = 8;
constexpr uint32_t kDigitKind = 232, kDigitValue = 233, kDigitStyle = 234, kDigitShown = 8;
constexpr uint32_t kSecondsToUnits = 0x14A35C, kCountScale = 0x14A358, kTensScale = 0x140DA4,
                   kUnitsScale = 0x140EB8;

// Field selectors: a byte table folds the selector onto the field bodies.
constexpr uint32_t kFieldBodies[] = {0xD1EAD, 0xD1EC3, 0xD1ED9, 0xD1EEF, 0xD1F05, 0xD1F1B, 0xD1F31,
                                     0xD1F47, 0xD1F60, 0xD1F79, 0xD1F92, 0xD1FA8, 0xD1FBE, 0xD31DB,
                                     0xD1FD4, 0xD1FEA, 0xD2000, 0xD2016, 0xD202F, 0xD2048, 0xD2061};
constexpr uint32_t kFieldOffsets[] = {16, 20, 24, 48,  52,  56,  60,  184, 188, 192, 32,
                                      36, 40, 0,  116, 120, 124, 128, 252, 256, 260};
constexpr guest::JumpTable kFields{"user-interface record fields", 0xD331C, kFieldBodies};
constexpr uint32_t kFieldBytes = 0xD3370, kLastField = 34;

constexpr uint32_t kAddressBodies[] = {
    0xD20B4, 0xD20CE, 0xD20E8, 0xD2102, 0xD211C, 0xD2136, 0xD2150, 0xD216A, 0xD2184,
    0xD219E, 0xD21B8, 0xD21D2, 0xD21EC, 0xD2206, 0xD2223, 0xD2240, 0xD225D, 0xD227A,
    0xD2297, 0xD22B4, 0xD22D1, 0xD22EE, 0xD230B, 0xD2328, 0xD2345, 0xD2362, 0xD237F,
    0xD239C, 0xD23B9, 0xD23D6, 0xD23F3, 0xD2410, 0xD242D, 0xD244A, 0xD2458};
constexpr guest::JumpTable kAddresses{"user-interface record addresses", 0xD3394, kAddressBodies};
constexpr uint32_t kAddressBytes = 0xD3420, kLastAddress = 51;
// The field of address body i (0 for the last, which stores nothing).
uint32_t AddressField(int i) {
  if (i < 13) return 64 + 4 * i;
  if (i < 17) return 196 + 4 * (i - 13);
  if (i < 30) return 132 + 4 * (i - 17);
  if (i < 34) return 264 + 4 * (i - 30);
  return 0;
}

constexpr uint32_t kGridSlots = 500, kGridSide = 18;

// Texts of the game image.
constexpr uint32_t kFrontEndBank = 0x142B40;
struct NamedTexture {
  uint32_t name, id;
};
constexpr NamedTexture kFrontEndTextures[] = {
    {0x14A220, 101}, {0x14A240, 102}, {0x14A230, 103}, {0x147BC8, 104}};
constexpr uint32_t kSetLoadOptions = 0x2000, kTextureLoadFlags = 2048;

int32_t Truncate(X86Context& ctx, Real v) {
  x87::Push(ctx, v.value());
  return static_cast<int32_t>(guest::Call(ctx, sub_000E3930));
}
Real K(const X86Context& ctx, uint32_t address) {
  return Real(ctx, guest::ReadF32(address));
}

void SetDigit(uint32_t record, int32_t value, uint32_t style, bool kind) {
  if (kind) guest::Write8(record + kDigitKind, kDigitShown);
  guest::Write8(record + kDigitValue, static_cast<uint8_t>(value));
  guest::Write8(record + kDigitStyle, static_cast<uint8_t>(style));
}

// The digit bodies: the stack top is the value, shown only while the
// slot-data value word is 0; the top is taken either way.
uint32_t Digits(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const Operands o = Operands::AB(c);
  const int32_t t = static_cast<int32_t>(Top(c.bank));
  const uint32_t shown = guest::Call(ctx, sub_0005C420, {0xFFFFFFFF});
  const bool styled = body == 0xD2465 || body == 0xD24F1;
  const uint32_t next = styled ? o.end + 4 : o.end;
  R(c.bank, kStack) = R(c.bank, kStack) + 4;
  if (shown != 0) return next;
  const uint32_t tens = o.A(), units = o.B();
  switch (body) {
    case 0xD1CC6: {
      const int32_t m = t / 60;
      SetDigit(tens, m / 10, 0, true);
      SetDigit(units, m % 10, 0, true);
      return next;
    }
    case 0xD1D54: {
      const int32_t v = Truncate(ctx, Real(ctx, t % 60) * K(ctx, kSecondsToUnits));
      SetDigit(tens, v / 10, 0, true);
      SetDigit(units, v % 10, 0, true);
      return next;
    }
  }
  const uint32_t selector = guest::Read32(o.end);
  const uint32_t style = selector == 0 ? 1 : selector == 1 ? 2 : (o.a & 0xFF);
  const Real x = Real(ctx, t) * K(ctx, kCountScale);
  if (body == 0xD2465) {
    const int32_t v = Truncate(ctx, x);
    SetDigit(tens, v / 10, style, false);
    SetDigit(units, v % 10, style, false);
  } else {
    SetDigit(tens, Truncate(ctx, K(ctx, kTensScale) * x) % 10, style, false);
    SetDigit(units, Truncate(ctx, K(ctx, kUnitsScale) * x) % 10, style, false);
  }
  return next;
}

void WarnRemainder(const char* what) {
  static std::atomic<bool> s_warned{false};
  if (!s_warned.exchange(true)) logx::Write(logx::kError, "script: remainder %s gives 0", what);
}

// A signed remainder; a zero divisor (and the one quotient that does not
// fit) give 0 where the machine would fault.
uint32_t Remainder(Command& c) {
  const Operands o = Operands::AB(c);
  const int32_t a = static_cast<int32_t>(o.A()), b = static_cast<int32_t>(o.B());
  int32_t r = 0;
  if (b == 0) {
    WarnRemainder("by zero");
  } else if (b == -1) {
    if (a == INT32_MIN) WarnRemainder("of the lowest number by -1");
  } else {
    r = a % b;
  }
  SetResult(c.bank, static_cast<uint32_t>(r));
  return o.end;
}

void Print(X86Context& ctx, std::initializer_list<uint32_t> args) {
  guest::Call(ctx, sub_00075ED0, args);
}

void PrintRecord(X86Context& ctx, uint32_t r) {
  const auto w = [r](uint32_t at) { return guest::Read32(r + at); };
  const auto d = [r](uint32_t at) { return AsDoubleWords(guest::ReadF32(r + at)); };
  Print(ctx, {0x14A31C, w(292)});
  Print(ctx, {0x14A30C, w(296)});
  Print(ctx, {0x14A2F4, d(252).low, d(252).high, d(256).low, d(256).high, d(260).low, d(260).high});
  Print(ctx, {0x14A2DC, d(264).low, d(264).high, d(268).low, d(268).high, d(272).low, d(272).high});
  Print(ctx, {0x14A2C8, d(276).low, d(276).high, d(280).low, d(280).high});
  Print(ctx, {0x14A2B4, d(284).low, d(284).high, d(288).low, d(288).high});
  Print(ctx, {0x14A2A0, w(92)});
  Print(ctx, {0x14A28C, w(96)});
  Print(ctx, {0x14A278, d(140).low, d(140).high});
  Print(ctx, {0x14A264, w(72)});
  Print(ctx, {0x14A250, guest::Read16(r + 248)});
}

void LoadResourceSet(X86Context& ctx, uint32_t n) {
  if (n > 1) return;
  guest::Call(ctx, sub_00078350, {kSetLoadOptions});
  const uint32_t bank = guest::Call(ctx, sub_00077BF0, {kFrontEndBank, 0});
  for (const NamedTexture& t : kFrontEndTextures) {
    if (n == 1 && t.id == 101) continue;
    const uint32_t data = guest::Call(ctx, sub_000759B0, {t.name, kTextureLoadFlags});
    guest::Call(ctx, sub_000B2EA0, {data, t.id});
  }
  guest::Call(ctx, sub_00077DE0, {bank});
  guest::Call(ctx, sub_00078350, {0});
}

// A selector table's body for `selector`, or -1 past its bound; someone
// else's code runs with the family's arguments and gives the next address.
int Selected(Command& c, const guest::JumpTable& table, uint32_t bytes, uint32_t last,
             uint32_t selector, uint32_t& next) {
  if (selector > last) return -1;
  const uint32_t k = guest::ByteTableEntry(bytes, selector);
  const int body = table.Case(k);
  if (body == guest::JumpTable::kUnknown) next = table.Call(c.ctx, k, {c.env, c.bank, c.ip});
  return body;
}

}  // namespace

uint32_t OwnBody(Command& c, uint32_t body, bool& known) {
  X86Context& ctx = c.ctx;
  known = true;
  switch (body) {
    case 0xD1C3A: {
      const Operands o = Operands::AB(c);
      const uint32_t data = guest::Call(ctx, sub_000759B0, {o.end, o.A()});
      const int32_t id = static_cast<int16_t>(guest::Read16(o.b));
      guest::Call(ctx, sub_000B2EA0, {data, static_cast<uint32_t>(id)});
      R(c.bank, kResult) = data;
      return SkipString(o.end);
    }
    case 0xD1CC6:
    case 0xD1D54:
    case 0xD2465:
    case 0xD24F1:
      return Digits(c, body);
    case 0xD1DE8:
      return Remainder(c);
    case 0xD1E25: {
      const Operands o = Operands::AB(c);
      const uint32_t t = guest::Call(ctx, sub_00049CB0, {o.B(), guest::Read32(o.end)});
      o.SetA(t);
      R(c.bank, kResult) = t;
      return o.end + 4;
    }
    case 0xD1E6F: {
      const Operands o = Operands::AB(c);
      uint32_t next = o.end + 4;
      const int i = Selected(c, kFields, kFieldBytes, kLastField, guest::Read32(o.end), next);
      if (i >= 0 && kFieldOffsets[i] != 0) guest::Write32(o.A() + kFieldOffsets[i], o.B());
      return next;
    }
    case 0xD207A: {
      const Operands o = Operands::B(c);
      uint32_t next = o.end + 8;
      const int i =
          Selected(c, kAddresses, kAddressBytes, kLastAddress, guest::Read32(o.end + 4), next);
      if (i >= 0 && AddressField(i) != 0)
        guest::Write32(o.B() + AddressField(i), ImageBase(c.env) + guest::Read32(o.end));
      return next;
    }
    case 0xD312D: {
      const Operands o = Operands::B(c);
      o.SetB(ImageBase(c.env) + guest::Read32(o.end));
      return o.end + 4;
    }
    case 0xD3164: {
      const Operands o = Operands::AB(c);
      const uint32_t track = ImageBase(c.env) + guest::Read32(o.end), b = o.B();
      uint32_t slot = o.A() + kGridSlots;
      for (uint32_t i = 0; i < kGridSide * kGridSide; ++i, slot += 4)
        guest::Write32(slot,
                       guest::Call(ctx, sub_0008AEB0, {track, c.env, guest::Read32(slot), b}));
      return o.end + 4;
    }
    case 0xD2DE2:
    case 0xD2E39: {
      const Operands o = Operands::B(c);
      Print(ctx, {body == 0xD2DE2 ? 0x14A340u : 0x14A32Cu, o.B()});
      return o.end;
    }
    case 0xD2E90: {
      const Operands o = Operands::B(c);
      PrintRecord(ctx, o.B());
      return o.end;
    }
    case 0xD2FF2: {
      const Operands o = Operands::B(c);
      LoadResourceSet(ctx, o.B());
      return o.end;
    }
  }
  known = false;
  return 0;
}

}  // namespace game::script::ui

// Entered in the name-skipping loop of the inline-name resource with esi at
// a word of the name without a zero byte: the rest of the skip, then the
// family's return.
GUEST_FUNCTION(000D1C8A) {
  ctx.eax = game::script::SkipString(ctx.esi + 4);
  guest::Return(ctx);
}
