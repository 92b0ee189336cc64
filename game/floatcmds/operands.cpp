// The float-operand resolvers and their guest entries.
#include "game/floatcmds/operands.h"

#include <atomic>
#include <vector>

#include "game/floatcmds/records.h"
#include "game/floatcmds/values.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/render_device/locals.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::floatcmds {

namespace {

namespace ms = match_setup;

// The eight block bodies in the order they stand in the code, and the block
// each one stores.
constexpr uint32_t kBlockBodies[] = {0x92553, 0x9255E, 0x92569, 0x92574,
                                     0x9257F, 0x9258A, 0x92595, 0x925A0};
constexpr uint32_t kBlocks[] = {0x9BFB40,      pads::kPlayerStates, pads::kCombined,      0x9BFAA0,
                                ms::kOptionsB, ms::kOptionsA,       pads::pause::kRecord, 0x9C18E0};
constexpr guest::JumpTable kBlockCases{"fixed operand blocks", kBlockTable, kBlockBodies};

bool IsBlock(uint32_t kind) {
  return kind >= kKindFirstBlock && kind <= kKindLastBlock;
}

// The fixed block of `kind` (29..36) through its routine, which stores it
// through a guest word.
void BlockThroughRoutine(X86Context& ctx, uint32_t kind, uint32_t& out) {
  const game::render_device::Locals room(ctx, 4);
  const uint32_t word = room.at();
  guest::Write32(word, out);
  guest::Call(ctx, sub_00092540, {kind, word});
  out = guest::Read32(word);
}

// The immediate F scaled into its temp.
uint32_t Immediate(const X86Context& ctx, uint32_t temp, uint32_t data) {
  const x87::Real f(ctx, guest::ReadF32(data));
  const x87::Real scale(ctx, guest::ReadF32(kImmediateScale));
  guest::WriteF32(temp, (f * scale).f32());
  return temp;
}

// Resolves an operand of `kind` whose data begin at `data`, an immediate
// going to `temp`. The end of a kind without data is `data` itself.
OperandEnd Resolve(X86Context& ctx, uint32_t bank, uint32_t& out, uint32_t kind, uint32_t data,
                   uint32_t temp) {
  if (kind < kKindNone) {
    out = bank + 4 * kind;
    return {data, true};
  }
  if (kind <= kKindLastBlock) {
    BlockThroughRoutine(ctx, kind, out);
    return {data, true};
  }
  if (kind == kKindInline) {
    out = data;
    return {data + 4, true};
  }
  if (kind == kKindImmediate) {
    out = Immediate(ctx, temp, data);
    return {data + 4, true};
  }
  if (kind != kKindPointer) return {data - 4, false};

  // Pointer plus displacement, nested selectors walked down without
  // recursion: each level's displacement applies to the word its inner
  // operand addresses, innermost first.
  std::vector<uint32_t> outer;
  for (;;) {
    const uint32_t d = guest::Read32(data);
    const uint32_t s = guest::Read32(data + 4);
    if (s > kKindLastBlock) {  // a nested operand's header
      outer.push_back(d);
      const uint32_t nested = guest::Read8(data + 7);
      data += 8;
      if (nested == kKindPointer) continue;
      const OperandEnd inner = Resolve(ctx, bank, out, nested, data, kTempA);
      if (!inner.valid) return {inner.end, false};
      for (auto it = outer.rbegin(); it != outer.rend(); ++it) out = Load(out) + *it;
      return inner;
    }
    if (s < thread::kSlots) {
      out = guest::Read32(bank + 4 * s) + d;
    } else {
      BlockThroughRoutine(ctx, s, out);
      out += d;
    }
    for (auto it = outer.rbegin(); it != outer.rend(); ++it) out = Load(out) + *it;
    return {data + 8, true};
  }
}

}  // namespace

bool FixedBlock(X86Context& ctx, uint32_t kind, uint32_t& out) {
  if (!IsBlock(kind)) return false;
  const uint32_t index = kind - kKindFirstBlock;
  const int body = kBlockCases.Case(index);
  if (body != guest::JumpTable::kUnknown) {
    out = kBlocks[body];
    return true;
  }
  // Someone else's code stores through the out pointer: give it a guest word.
  const game::render_device::Locals room(ctx, 4);
  const uint32_t word = room.at();
  guest::Write32(word, out);
  kBlockCases.Call(ctx, index, {kind, word});
  out = guest::Read32(word);
  return true;
}

OperandEnd ResolveOne(X86Context& ctx, uint32_t bank, uint32_t& out, uint32_t p) {
  return Resolve(ctx, bank, out, guest::Read8(p + 3), p + 4, kTempA);
}

OperandEnd ResolvePair(X86Context& ctx, uint32_t bank, uint32_t& a, uint32_t& b, uint32_t p) {
  const uint32_t kind_a = guest::Read8(p + 2);
  const OperandEnd after_a = Resolve(ctx, bank, a, kind_a, p + 4, kTempA);
  if (!after_a.valid) return {p, false};
  const bool a_has_data = kind_a > kKindLastBlock;
  const uint32_t header = a_has_data ? after_a.end : p;
  const uint32_t kind_b = a_has_data ? guest::Read8(header) : guest::Read8(p + 3);
  return Resolve(ctx, bank, b, kind_b, header + 4, kTempB);
}

bool Usable(uint32_t address) {
  if (address >= kLowestAddress) return true;
  static std::atomic<bool> s_logged{false};
  if (!s_logged.exchange(true)) {
    logx::Write(logx::kError,
                "float commands: an operand names address %08X; reads give 0, writes are dropped",
                address);
  }
  return false;
}

}  // namespace game::floatcmds

using namespace game::floatcmds;

// (bank, out, p) -> the operand end, or p for a kind outside the format.
GUEST_FUNCTION(000925D0) {
  const uint32_t bank = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1), p = guest::Arg(ctx, 2);
  uint32_t address = guest::Read32(out);
  const OperandEnd r = ResolveOne(ctx, bank, address, p);
  guest::Write32(out, address);  // unchanged where nothing was resolved
  ctx.eax = r.end;
  guest::Return(ctx);
}

// (bank, outA, outB, p) -> the end of B, or the header of the operand
// outside the format.
GUEST_FUNCTION(000926C0) {
  const uint32_t bank = guest::Arg(ctx, 0), out_a = guest::Arg(ctx, 1), out_b = guest::Arg(ctx, 2),
                 p = guest::Arg(ctx, 3);
  uint32_t a = guest::Read32(out_a), b = guest::Read32(out_b);
  const OperandEnd r = ResolvePair(ctx, bank, a, b, p);
  guest::Write32(out_a, a);  // both unchanged where nothing was resolved
  guest::Write32(out_b, b);
  ctx.eax = r.end;
  guest::Return(ctx);
}

// (kind, out): a block's address for kinds 29..36, nothing otherwise.
GUEST_FUNCTION(00092540) {
  const uint32_t kind = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  if (!IsBlock(kind)) {
    ctx.eax = kind - kKindFirstBlock;
  } else if (kBlockCases.Case(kind - kKindFirstBlock) == guest::JumpTable::kUnknown) {
    kBlockCases.Jump(ctx, kind - kKindFirstBlock);  // its ret returns to our caller
    return;
  } else {
    uint32_t address = 0;
    FixedBlock(ctx, kind, address);
    guest::Write32(out, address);
    ctx.eax = address;
  }
  guest::Return(ctx);
}
