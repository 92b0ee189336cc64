// The object scripts' family of odds and ends: inline text the script steps
// over, the thread's event handler, the count of the group's animators, the
// depth state, and a print of the camera's view matrix.
#include <cstring>

#include "game/camera/camera.h"
#include "game/floatcmds/float_family.h"
#include "game/render_device/render_device.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kViewMatrix = 84;  // CameraView +84: the 3x4 view matrix
constexpr uint32_t kTitleFormat = 0x1488CC, kRowFormat = 0x1488B0;
constexpr uint32_t kDepthLessEqual = 0x201;
constexpr uint32_t kListEnd = 1;  // the first word of the list's sentinel

constexpr uint32_t kBodies[] = {0x92E27, 0x92E75, 0x92E94, 0x92EC4,
                                0x92EF0, 0x92F28, 0x92F45, 0x92FA3};
constexpr guest::JumpTable kCases{"object-script events", 0x92FAC, kBodies};
constexpr Family kFamily{"object-script events", 0x92E00, 13, &kCases, 0, 0x92FA3};

uint32_t CountItems(uint32_t item) {
  uint32_t n = 0;
  for (; item != 0 && guest::Read32(item) != kListEnd; item = guest::Read32(item + 8)) ++n;
  return n;
}

void PrintViewMatrix(X86Context& ctx) {
  const uint32_t view = guest::Call(ctx, sub_0003E210);
  guest::Call(ctx, sub_00075E60, {30, 48});
  guest::Call(ctx, sub_00075ED0, {kTitleFormat});
  if (view == 0) return;
  for (uint32_t row = 0; row < 3; ++row) {
    uint32_t w[8];
    for (uint32_t i = 0; i < 4; ++i) {
      const double d = guest::ReadF32(view + kViewMatrix + 16 * row + 4 * i);
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      w[2 * i] = static_cast<uint32_t>(bits);
      w[2 * i + 1] = static_cast<uint32_t>(bits >> 32);
    }
    guest::Call(ctx, sub_00075ED0, {kRowFormat, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]});
  }
}

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  switch (body) {
    case 0x92E27:
      return script::SkipString(c.ip + 4);
    case 0x92E75:
      guest::Write32(c.bank + thread::kEventCode, guest::Read32(c.ip + 4));
      guest::Write32(c.bank + thread::kEventRestart, c.ip + 8 + guest::Read32(c.ip + 8));
      return c.ip + 12;
    case 0x92E94:
      if (!o.Single()) return BadOperand(kFamily, c);
      guest::Write32(c.bank + thread::kEventCode, Load(o[0]));
      guest::Write32(c.bank + thread::kEventRestart, o.end() + o.Inline(0));
      return o.end() + 4;
    case 0x92EC4:
      SetRegister23(c, CountItems(guest::Read32(c.env + group::kAnimatorsNext)));
      return c.ip + 4;
    case 0x92EF0:
      if (!o.Pair() || !o.Next(2)) return BadOperand(kFamily, c);
      return o.end();
    case 0x92F28:
      guest::Call(c.ctx, sub_000354A0, {1, kDepthLessEqual, 0});
      return c.ip + 4;
    case 0x92F45:
      PrintViewMatrix(c.ctx);
      return c.ip + 4;
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00092E00) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}

// The inline-text scan entered inside its loop: eax holds a word of the text
// and esi its address; the result is the same next instruction.
GUEST_FUNCTION(00092E3A) {
  ctx.eax = game::script::SkipString(ctx.esi);
  guest::Return(ctx);
}
