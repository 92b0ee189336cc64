// The actor value and display-record commands (sub_000CDEA0): the actor's
// node programs linked to the opponent's model nodes, actor values adjusted
// and tested, a model node's height compared with a script value, the
// current display record's setters fed with immediates, and a saved script
// address kept in a global word. Nothing ends the thread's turn; sub-ops
// past the table continue at ip + 4.
#include "game/actors/actor_record.h"
#include "game/actors/field_commands.h"
#include "game/display_record/display_record.h"
#include "game/maths/vector_helpers.h"
#include "game/model/model_instance.h"
#include "game/script/family.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

// Runs one script instruction per call and returns the address of the next. Run first turns away
// sub-ops at or above the bound; RunFamily then picks a body address through the jump table, and
// Body switches on it. Body works on the acting record and its opponent, and hands answers back
// through the register bank. Two things outlast a call in global memory: the saved script address,
// and a running hit total for each port that restarts when a new chain begins.
GUEST_DECLARE(000C0330);  // (vector) -> its angle on the x87 stack

using namespace game::script;
using namespace game::actors;
using x87::Real;
namespace model = game::model;

namespace {

// Each address here has a case in Body except the last, which falls through to its final return.
// An address added without a case would silently do nothing in the same way.
constexpr uint32_t kBodies[] = {0xCDEDA, 0xCDF22, 0xCDF37, 0xCDF7A, 0xCDFBF, 0xCDFD5, 0xCDFE0,
                                0xCDFF4, 0xCDFFF, 0xCE022, 0xCE039, 0xCE050, 0xCE067, 0xCE0C2,
                                0xCE08E, 0xCE07E, 0xCE0A5, 0xCE0DB, 0xCE0F9, 0xCE18E, 0xCE248,
                                0xCE2D9, 0xCE346, 0xCE357, 0xCE361};
constexpr guest::JumpTable kCases{"actor value commands", 0xCE36C, kBodies};
constexpr uint32_t kBound = 243;
// The sub-op is a single byte, so a limit of 0xFFFFFFFF never stops one; Run applies kBound
// instead.
constexpr Family kFamily{"actor value", 0xCDEA0, 0xFFFFFFFF, &kCases, 0xCE3D4};

constexpr uint32_t kSavedAddress = 0x9BEC28, kAccumulators = 0x9BEC2C;
constexpr uint32_t kShortToRoll = 0x1419E8, kTurnLimit = 0x148EC8, kWorldScale = 0x1419DC,
                   kDeadZone = 0x1416D8, kHitFactor = 0x14A21C;
constexpr uint32_t kNodeProgramSize = 128, kNodeProgramTarget = 16;
constexpr uint32_t kTrackMirrored = 0x4;

// Signed on purpose: the damage arithmetic divides by -100, which an unsigned operand would turn
// into a huge positive divisor.
int32_t S32(uint32_t record, uint32_t offset) {
  return static_cast<int32_t>(guest::Read32(record + offset));
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  const uint32_t actor = guest::Read32(c.Bank0() + 4 * 14);
  const uint32_t opponent = guest::Read32(actor + kActorOpponent);
  const uint32_t b2 = guest::Read8(c.ip + 2), b3 = guest::Read8(c.ip + 3);
  // A nonzero byte picks the opponent, zero the actor. Both are worked out for every body, but
  // some bodies use byte 3 as a plain number, and there by3 means nothing.
  const uint32_t by2 = b2 != 0 ? opponent : actor, by3 = b3 != 0 ? opponent : actor;
  const uint32_t y = c.Imm16();
  auto word = [&](uint32_t n) { return guest::Read32(c.ip + n); };
  switch (body) {
    case 0xCDEDA: {
      const uint32_t i = guest::Read16(c.ip + 4), j = guest::Read16(c.ip + 6);
      // The instruction is 8 bytes long on every path, so leaving early must still step over both
      // indices.
      if (opponent == 0) return c.ip + 8;
      const uint32_t states =
          guest::Read32(guest::Read32(actor + kActorInstance) + model::kInstanceNodePrograms);
      const uint32_t nodes =
          guest::Read32(guest::Read32(opponent + kActorInstance) + model::kInstanceNodes);
      if (states != 0 && nodes != 0)
        guest::Write32(states + kNodeProgramSize * i + kNodeProgramTarget,
                       guest::Read32(model::ModelNodeAt(nodes, j) + model::kModelNodeScene));
      return c.ip + 8;
    }
    case 0xCDF22:
      // The sum wraps at 16 bits, so an immediate of 0xFFFF takes one off. The hit total below
      // reads this count back as signed.
      guest::Write16(opponent + kActorChain2,
                     static_cast<uint16_t>(guest::Read16(opponent + kActorChain2) + y));
      return c.ip + 4;
    case 0xCDF37: {
      const Operands o = Operands::AB(c);
      const Real angle(ctx, guest::CallFloat(ctx, sub_000C0330, {o.b}));
      guest::WriteF32(o.a, angle.f32());
      // Reads the stored float back, so the integer comes from the value rounded to single
      // precision, with its fraction cut off.
      R(c.bank, kCompare) = crt::TruncateToInt(ctx, guest::ReadF32(o.a));
      return o.end;
    }
    case 0xCDF7A:
      R(c.bank, kCompare) =
          (guest::Read8(guest::Read32(by3 + kActorPartMap)) & kTrackMirrored) != 0 ? 1 : 0;
      return c.ip + 4;
    case 0xCDFBF:
      guest::Call(ctx, sub_000C0530, {guest::Read16(c.ip + 4), guest::Read16(c.ip + 6)});
      return c.ip + 8;
    // No effect, but the 4 bytes after the header must still be skipped.
    case 0xCDFD5:
      return c.ip + 8;
    case 0xCDFE0:
      guest::Call(ctx, sub_000C0590, {b3, word(4), word(8)});
      return c.ip + 12;
    case 0xCDFF4:
      return c.ip + 12;
    case 0xCDFFF:
      guest::Call(ctx, sub_000C05F0, {b3, word(4), word(8), word(12)});
      return c.ip + 16;
    case 0xCE022:
      guest::Call(ctx, sub_000C0660, {b3});
      return c.ip + 4;
    case 0xCE039:
      guest::Call(ctx, sub_000C0680, {y});
      return c.ip + 4;
    case 0xCE050:
      guest::Call(ctx, sub_000C06A0, {y});
      return c.ip + 4;
    case 0xCE067:
      guest::Call(ctx, sub_000C06C0, {y});
      return c.ip + 4;
    case 0xCE0C2:
      // Same routine as 0xCE067 with the bits inverted: y = 1 passes 0xFFFFFFFE.
      guest::Call(ctx, sub_000C06C0, {~y});
      return c.ip + 4;
    case 0xCE08E:
      guest::Call(ctx, sub_000C0570, {y});
      return c.ip + 4;
    case 0xCE07E:
      guest::Call(ctx, sub_000C0710);
      return c.ip + 4;
    case 0xCE0A5:
      SetResult(c.bank, guest::Call(ctx, sub_000C0700) & 0xFF);
      return c.ip + 4;
    case 0xCE0DB:
      R(c.bank, kCompare) = guest::Call(ctx, sub_000C06E0, {y});
      return c.ip + 4;
    case 0xCE0F9: {
      const Real v = Real(ctx, S32(by3, kActorYaw1)) * Real(ctx, guest::ReadF32(kShortToRoll));
      const double a = v.value() < 0 ? -v.value() : v.value();
      R(c.bank, kCompare) = a > guest::ReadF64(kTurnLimit) ? 1 : 0;
      return c.ip + 4;
    }
    case 0xCE18E: {
      const Operands o = Operands::B(c);
      const Real b(ctx, guest::ReadF32(o.b));
      const uint32_t nodes =
          guest::Read32(guest::Read32(by2 + kActorInstance) + model::kInstanceNodes);
      const uint32_t scene = guest::Read32(model::ModelNodeAt(nodes, 3) + model::kModelNodeScene);
      const uint32_t m = guest::Call(ctx, sub_000C0490, {scene});
      const Real h =
          Real(ctx, guest::ReadF32(m + 28)) - Real(ctx, guest::ReadF32(by2 + kActorHeight));
      const Real s = b * Real(ctx, guest::ReadF32(kWorldScale));
      const Real dead(ctx, guest::ReadF32(kDeadZone));
      int32_t r = 0;
      // Gives 1 above, -1 below and 0 within the dead zone, edges included, which suits the core
      // family's three-way branch on the same register.
      if (h - s > dead)
        r = 1;
      else if (s - h > dead)
        r = -1;
      R(c.bank, kCompare) = static_cast<uint32_t>(r);
      return o.end;
    }
    case 0xCE248: {
      const int32_t value = S32(by2, kActorDamage), floor = S32(by2, kActorPermanentDamage);
      // The permanent part is the lower limit, so nothing is left to take off once damage has
      // reached it.
      if (floor >= value) return c.ip + 4;
      int32_t rate = static_cast<int8_t>(b3);
      // A zero byte derives the rate from the gauge: an empty gauge gives 1535900 / 153590 = 10.
      if (rate == 0) rate = (S32(by2, kActorGauge) * 400 + 1535900) / 153590;
      // The rate is a percentage of the limit. Rate 10 with limit 200 gives -20, so damage 50 over
      // a floor of 40 would fall to 30 and is held at 40. A negative rate raises damage instead,
      // with no upper clamp here.
      const int32_t d = rate * S32(by2, kActorDamageLimit) / -100;
      const int32_t lowered = value + d;
      guest::Write32(by2 + kActorDamage, static_cast<uint32_t>(lowered < floor ? floor : lowered));
      return c.ip + 4;
    }
    case 0xCE2D9: {
      const Real scaled =
          Real(ctx, S32(by2, kActorLastHit)) * Real(ctx, guest::ReadF32(kHitFactor));
      const uint32_t v = crt::TruncateToInt(ctx, scaled.value());
      const uint32_t slot = kAccumulators + 4 * guest::Read32(actor + kActorPort);
      const int32_t chains = static_cast<int16_t>(guest::Read16(opponent + kActorChain)) +
                             static_cast<int16_t>(guest::Read16(opponent + kActorChain2));
      // A combined count of 0 or 1 starts the total afresh; above that, hits add up. Values 12 and
      // then 8 at counts 1 and 2 leave 20. A negative second count can bring the sum back to 1 and
      // restart it.
      guest::Write32(slot, chains <= 1 ? v : guest::Read32(slot) + v);
      const uint32_t w = guest::Read32(slot);
      guest::Call(ctx, sub_00036AB0, {actor, static_cast<uint32_t>(static_cast<int8_t>(b3)), w, w});
      return c.ip + 4;
    }
    case 0xCE346:
      guest::Write32(kSavedAddress, c.ip + 4);
      return c.ip + 4;
    case 0xCE357:
      guest::Write32(kSavedAddress, 0);
      return c.ip + 4;
  }
  return c.ip + 4;  // 0xCE361: nothing
}

// The sub-op bound is checked here, where sub-ops past the table continue;
// the table's entries go through the shared dispatch.
void Run(X86Context& ctx) {
  if (guest::Read8(guest::Arg(ctx, 2) + 1) >= kBound) {
    // This path bypasses RunFamily, so it must set the next address in eax and finish the guest
    // call itself.
    ctx.eax = guest::Arg(ctx, 2) + 4;
    guest::Return(ctx);
    return;
  }
  RunFamily(ctx, kFamily, Body);
}

}  // namespace

GUEST_FUNCTION(000CDEA0) {
  Run(ctx);
}
