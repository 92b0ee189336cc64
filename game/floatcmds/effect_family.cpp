// The object scripts' effect family: emitters from bank templates, attached
// or linked emitters, attachments, the two flag bytes of an effect record,
// emitter values from a table, group objects and particle releases. The
// operands' words go to the effect routines as they are stored.
#include <cstdint>

#include "game/effects/effect_attachment.h"
#include "game/effects/effect_emitter.h"
#include "game/effects/effect_system.h"
#include "game/effects/particle_create.h"
#include "game/floatcmds/float_family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kEmitterValues = 0x960E64;  // image table of emitter floats
constexpr uint32_t kImageBegin = 0x10000, kImageEnd = 0x9D3360;
constexpr uint32_t kRecordFlags = 32;  // effect record +32: pointer to its flag bytes
constexpr uint8_t kFlagMark = 225;

constexpr uint32_t kBodies[] = {0x94331, 0x9437F, 0x94421, 0x94458, 0x9448F,
                                0x944C4, 0x94500, 0x94535, 0x94545, 0x94563};
constexpr guest::JumpTable kCases{"object-script effects", 0x945B4, kBodies};
constexpr Family kFamily{"object-script effects", 0x94310, 10, &kCases};

void Results(const Command& c, uint32_t v) {
  SetResult(c, v);
  SetRegister23(c, v);
}

// The flag bytes of the effect record at `record`, or 0 (logged) for a null
// record or a record without them.
uint32_t FlagBytes(const Command& c, uint32_t record) {
  const uint32_t p = Usable(record) ? guest::Read32(record + kRecordFlags) : 0;
  if (p == 0) {
    logx::Write(logx::kError, "float commands: effect record %08X at %08X has no flag bytes",
                record, c.ip);
  }
  return Usable(p) ? p : 0;
}

// Entry b of the emitter table, or 0 where it would lie outside the image.
uint32_t EmitterValue(uint32_t b) {
  const uint64_t at = uint64_t{kEmitterValues} + 4 * uint64_t{b};
  return at >= kImageBegin && at + 4 <= kImageEnd ? guest::Read32(static_cast<uint32_t>(at)) : 0;
}

uint32_t Body(Command& c, uint32_t body) {
  OperandList o(c);
  X86Context& ctx = c.ctx;
  switch (body) {
    case 0x94331:
    case 0x94563: {
      if (!o.Pair() || !o.Next()) return BadOperand(kFamily, c);
      const X86Function routine = body == 0x94331 ? sub_0002AC00 : sub_0002B5C0;
      Results(c, guest::Call(ctx, routine, {Load(o[0]), Load(o[1]), Load(o[2])}));
      return o.end();
    }
    case 0x9437F: {
      if (!o.Pair() || !o.Next(2)) return BadOperand(kFamily, c);
      const uint32_t flag = o.Inline(0);
      const X86Function routine = flag != 0 ? sub_0002B060 : sub_0002B180;
      Results(c, guest::Call(ctx, routine, {Load(o[0]), Load(o[1]), Load(o[2]), Load(o[3])}));
      return o.end() + 4;
    }
    case 0x94421:
      if (!o.Single()) return BadOperand(kFamily, c);
      Results(c, guest::Call(ctx, sub_0002BCF0, {Load(o[0]), o.Inline(0) & 0xFF}));
      return o.end() + 4;
    case 0x94458:
      if (!o.Pair()) return BadOperand(kFamily, c);
      if (const uint32_t p = FlagBytes(c, Load(o[0]))) {
        guest::Write8(p, kFlagMark);
        guest::Write8(p + 1, Load8(o[1]));
      }
      return o.end();
    case 0x9448F:
      if (!o.Single()) return BadOperand(kFamily, c);
      if (const uint32_t p = FlagBytes(c, Load(o[0]))) {
        guest::Write8(p, kFlagMark);
        guest::Write8(p + 1, static_cast<uint8_t>(guest::Read8(p + 1) - 32));
      }
      return o.end();
    case 0x944C4:
      if (!o.Pair()) return BadOperand(kFamily, c);
      guest::Call(ctx, sub_0002B660, {Load(o[0]), EmitterValue(Load(o[1]))});
      return o.end();
    case 0x94500:
      if (!o.Pair()) return BadOperand(kFamily, c);
      guest::Call(ctx, sub_0002B920, {Load(o[1]), Load(o[0])});
      return o.end();
    case 0x94535:
      guest::Call(ctx, sub_0002B5E0);
      return c.ip + 4;
    case 0x94545:
      guest::Call(ctx, sub_000AB3A0, {guest::Read32(c.ip + 4), guest::Read32(c.ip + 8)});
      return c.ip + 12;
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00094310) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
