// The three operand resolvers. Families reach them through their entries.
#include "game/script/operands.h"

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/locals.h"
#include "game/script/family.h"
#include "game/script/script.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::script {

namespace {

namespace ms = match_setup;

constexpr uint32_t kBlock0 = 0xDBBD7, kInline8 = 0xDBC4F, kInline4 = 0xDBC64, kNone = 0xDBC75;
// The special forms in the resolver's order: eight blocks, two inline forms, none.
constexpr uint32_t kForms[] = {0xDBBD7, 0xDBBE6, 0xDBBF5,  0xDBC04,  0xDBC13, 0xDBC22,
                               0xDBC31, 0xDBC40, kInline8, kInline4, kNone};
constexpr guest::JumpTable kSpecialForms{"script special operands", kSpecialTable, kForms};
// The game globals the eight block forms name, in the same order.
constexpr uint32_t kBlocks[] = {0x9BFB40,      pads::kPlayerStates, pads::kCombined,      0x9BFAA0,
                                ms::kOptionsB, ms::kOptionsA,       pads::pause::kRecord, 0x9C18E0};
static_assert(kForms[0] == kBlock0);

constexpr uint8_t kDisplacement = 0x40, kIndexed = 0x80;
constexpr uint32_t kNumber = 0x3F, kFirstSpecial = 48;

uint32_t RegisterAddress(uint32_t bank, uint32_t bank0, uint32_t k) {
  return k < kRegisters ? bank + 4 * k : bank0 + 4 * (k - kRegisters);
}

// The special resolver through its entry, as the operand resolvers call it:
// the output goes through a word of this frame on the guest stack holding
// `previous`, which the none form leaves; the result is that word and the
// position result.
Resolved SpecialThroughEntry(X86Context& ctx, uint32_t code, uint32_t pos, uint32_t previous) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t slot = room.at();
  guest::Write32(slot, previous);
  const uint32_t position = guest::Call(ctx, sub_000DBBC0, {code, slot, pos});
  const Resolved r{guest::Read32(slot), position};
  return r;
}

}  // namespace

Special ResolveSpecial(X86Context& ctx, uint32_t code, uint32_t pos) {
  if (code < kFirstSpecial || code > kNumber) return {0, pos, false};
  const uint32_t index = code - kFirstSpecial;
  const int form = kSpecialForms.Case(index);
  if (form == guest::JumpTable::kUnknown) kSpecialForms.Trap(ctx, index);
  switch (kForms[form]) {
    case kInline8:
      return {pos + 4, pos + 8, true};
    case kInline4:
      return {pos + 4, pos + 4, true};
    case kNone:
      return {0, pos, false};
    default:
      return {kBlocks[form], pos, true};
  }
}

Resolved ResolveOperand(X86Context& ctx, uint32_t bank, uint32_t bank0, uint8_t code, uint32_t q,
                        uint32_t previous) {
  const uint32_t k = code & kNumber;
  if ((code & (kDisplacement | kIndexed)) != 0) {
    uint32_t base = previous;
    if (k < kFirstSpecial) {
      base = guest::Read32(RegisterAddress(bank, bank0, k));
    } else {
      base = SpecialThroughEntry(ctx, k, q + 4, previous).address;
    }
    const uint32_t x = guest::Read32(q + 4);
    if ((code & kDisplacement) != 0) return {base + x, q + 8};
    const uint32_t displacement = static_cast<uint32_t>(static_cast<int32_t>(x) >> 16);
    const uint32_t index = guest::Read32(RegisterAddress(bank, bank0, x & 0xFFFF));
    return {base + displacement + index, q + 8};
  }
  if (k < kFirstSpecial) return {RegisterAddress(bank, bank0, k), q + 4};
  const Resolved s = SpecialThroughEntry(ctx, k, q, previous);
  return {s.address, s.end + 4};
}

// The family resolvers are reached through their entries, as the game's
// command bodies call them; they write the operand addresses through
// pointers, words of this frame on the guest stack that start at 0.
Operands Operands::B(const Command& c) {
  return B(c, c.ip);
}

Operands Operands::B(const Command& c, uint32_t ip) {
  X86Context& ctx = c.ctx;
  const game::render_device::Locals room(ctx, 4);
  const uint32_t slot = room.at();
  guest::Write32(slot, 0);
  const uint32_t end = guest::Call(ctx, sub_000DBCC0, {c.env, c.bank, slot, ip});
  const uint32_t b = guest::Read32(slot);
  return {0, b, end};
}

ResolvedPair ResolvePair(X86Context& ctx, uint32_t bank, uint32_t bank0, uint32_t ip,
                         uint32_t previous_a, uint32_t previous_b) {
  const uint8_t code_a = guest::Read8(ip + 2);
  const Resolved a = ResolveOperand(ctx, bank, bank0, code_a, ip, previous_a);
  const bool plain =
      (code_a & (kDisplacement | kIndexed)) == 0 && (code_a & kNumber) < kFirstSpecial;
  const uint32_t q = plain ? ip : a.end;
  const uint8_t code_b = guest::Read8(plain ? ip + 3 : a.end);
  const Resolved b = ResolveOperand(ctx, bank, bank0, code_b, q, previous_b);
  return {a.address, b.address, b.end};
}

Operands Operands::AB(const Command& c) {
  X86Context& ctx = c.ctx;
  const game::render_device::Locals room(ctx, 8);
  const uint32_t slot_a = room.at(), slot_b = room.at(4);
  guest::Write32(slot_a, 0);
  guest::Write32(slot_b, 0);
  const uint32_t end = guest::Call(ctx, sub_000DBDF0, {c.env, c.bank, slot_a, slot_b, c.ip});
  const Operands o{guest::Read32(slot_a), guest::Read32(slot_b), end};
  return o;
}

}  // namespace game::script

using namespace game::script;

// (code, out, pos) -> position result; out is left alone by the none form
// and for a code outside 48..63.
GUEST_FUNCTION(000DBBC0) {
  const uint32_t out = guest::Arg(ctx, 1);
  const Special s = ResolveSpecial(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 2));
  if (s.written) guest::Write32(out, s.address);
  ctx.eax = s.position;
  guest::Return(ctx);
}

// (env, bank, out, ip) -> operand end: B alone.
GUEST_FUNCTION(000DBCC0) {
  const uint32_t bank = guest::Arg(ctx, 1), out = guest::Arg(ctx, 2), ip = guest::Arg(ctx, 3);
  const Resolved r = ResolveOperand(ctx, bank, Bank0(guest::Arg(ctx, 0)), guest::Read8(ip + 3), ip,
                                    guest::Read32(out));
  guest::Write32(out, r.address);
  ctx.eax = r.end;
  guest::Return(ctx);
}

// (env, bank, outA, outB, ip) -> operand end: A, then B after A's words.
GUEST_FUNCTION(000DBDF0) {
  const uint32_t out_a = guest::Arg(ctx, 2), out_b = guest::Arg(ctx, 3);
  const ResolvedPair r =
      ResolvePair(ctx, guest::Arg(ctx, 1), Bank0(guest::Arg(ctx, 0)), guest::Arg(ctx, 4),
                  guest::Read32(out_a), guest::Read32(out_b));
  guest::Write32(out_a, r.a);
  guest::Write32(out_b, r.b);
  ctx.eax = r.end;
  guest::Return(ctx);
}
