// Filling a StageNode: operations, operands and the bound input. Which body
// handles an operand is read from the game image's case tables; the bodies
// are the routines' own.
#include "game/debug/debug_print.h"
#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace game::shading {

namespace {

// Colour operand bodies, reached by code (7..15) or by the handle's kind.
constexpr uint32_t kColourBodies[] = {0x20A7D, 0x20A94, 0x20AAB, 0x20AC2, 0x20B3A,
                                      0x20B4E, 0x20B57, 0x20B66, 0x20BA6};
// The enumerators stand in the order of kColourBodies, because the case number a table gives is
// compared with them directly. Both lists must change together.
enum ColourBody {
  kZeroRegister,
  kRegister12,
  kRegister13,
  kColourSelector,
  kAbsentOperand,
  kConstNodeUse,
  kStageUse,
  kTextureOperand,
  kConstantOperand
};
// Both tables name bodies from the same list, so a case number means the same body whether the
// code or the handle's kind chose it.
constexpr guest::JumpTable kColourByCode{"colour operand codes", 0x20C00, kColourBodies};
constexpr guest::JumpTable kColourByKind{"colour operand kinds", 0x20C40, kColourBodies};

constexpr uint32_t kColourSelectorBodies[] = {0x20AD8, 0x20ADC, 0x20AE0, 0x20AE4,
                                              0x20AE8, 0x20AEC, 0x20AEE};
// Indexed by the case number from kColourSelectors, not by the operand code, so it needs one value
// for each entry of kColourSelectorBodies.
constexpr uint8_t kColourSelectorValues[] = {7, 6, 5, 3, 2, 1, 7};
constexpr guest::JumpTable kColourSelectors{"colour selector codes", 0x20C24,
                                            kColourSelectorBodies};

constexpr uint32_t kTextureBodies[] = {0x20B76, 0x20B7E, 0x20B86, 0x20B8E, 0x20B96};
constexpr guest::JumpTable kTextureCodes{"texture operand codes", 0x20C54, kTextureBodies};
constexpr uint32_t kConstantBodies[] = {0x20BB6, 0x20BBF, 0x20BC8, 0x20BD1, 0x20BDA};
constexpr guest::JumpTable kConstantCodes{"constant operand codes", 0x20C68, kConstantBodies};

constexpr uint32_t kAlphaSelectorBodies[] = {0x20D50, 0x20D54, 0x20D58, 0x20D5C,
                                             0x20D60, 0x20D64, 0x20D68};
constexpr guest::JumpTable kAlphaSelectors{"alpha selector codes", 0x20DF0, kAlphaSelectorBodies};

constexpr uint32_t kAlphaKindBodies[] = {0x20D8B, 0x20D9C, 0x20DA8, 0x20DBC, 0x20DC1};
enum AlphaBody { kAlphaAbsent, kAlphaUse, kAlphaConstNode, kRegister4, kRegister5 };
constexpr guest::JumpTable kAlphaByKind{"alpha operand kinds", 0x20E0C, kAlphaKindBodies};

// Ends in the table's trap when the image's entry names none of the listed bodies, so the callers
// can use the result as an index.
int CaseOrTrap(X86Context& ctx, const guest::JumpTable& table, uint32_t index) {
  const int c = table.Case(index);
  if (c == guest::JumpTable::kUnknown) table.Trap(ctx, index);
  return c;
}

// Inputs 1..4 of a texture or constant operand carry the input's number (and
// register base + 0); input 5 the second register with no number.
void NumberedInput(X86Context& ctx, const guest::JumpTable& table, uint8_t base,
                   guest::Ref<uint8_t> number, Operand o, uint8_t code) {
  // Any other code leaves the register at the kNone the caller has just stored, and the stage's
  // input number as it was.
  if (code < 1 || code > 5) return;
  const int c = CaseOrTrap(ctx, table, code - 1u);
  if (c == 4) {
    o.reg() = base + 1;
    return;
  }
  o.reg() = base;
  // The first numbered operand decides the input number for the whole stage; a later one gets its
  // register but leaves the number alone. If the table gives case 2 for code 3, a texture operand
  // gets register 8 and an unset number becomes 2.
  if (number == kNone) number = static_cast<uint8_t>(c);
}

}  // namespace

// Bias and scale are kept just for operations 0 and 1 and stored as 0 for others: operation 2 with
// bias 1 and scale 2 stores 0 and 0. The test looks at the low byte because that is the part
// stored.
void SetOperation(uint32_t stage, int half, uint32_t op, uint32_t bias, uint32_t scale,
                  uint32_t clamp) {
  const StageNode s{stage};
  s.op(half) = static_cast<uint8_t>(op);
  s.clamp(half) = clamp != 0 ? 1 : 0;
  const bool shaped = (op & 0xFF) <= 1;
  s.bias(half) = shaped ? static_cast<uint8_t>(bias) : 0;
  s.scale(half) = shaped ? static_cast<uint8_t>(scale) : 0;
}

// Rewrites one colour slot and moves the use count from the old source to the new one. The old
// code and source must be read before the slot is overwritten, since the code tells Release which
// count of a stage to lower.
void SetColourOperand(X86Context& ctx, uint32_t stage, int index, uint8_t code, uint32_t handle) {
  const StageNode s{stage};
  const Operand o = s.operand(kColour, index);
  const uint8_t old_code = o.code();
  const uint32_t old_source = o.source();
  const uint32_t kind = guest::Call(ctx, sub_000205D0, {handle});
  o.kind() = static_cast<uint8_t>(kind);
  o.code() = code;
  o.source() = handle;
  o.reg() = kNone;

  // A code from 7 to 15 decides by itself and the handle's kind is not consulted. When neither
  // test holds, the slot keeps the plain values stored above and no body runs.
  int body = -1;
  if (code >= 7 && code <= 15) {
    body = CaseOrTrap(ctx, kColourByCode, code - 7u);
  } else if (kind <= 4) {
    body = CaseOrTrap(ctx, kColourByKind, kind);
  }
  switch (body) {
    case kZeroRegister:
      o.reg() = 15;
      o.kind() = kAbsent;
      // No use was counted for the handle on this path, so the slot must not keep it: the next
      // write to the slot would release it.
      o.source() = 0;
      break;
    case kRegister12:
    case kRegister13:
      o.reg() = body == kRegister12 ? 12 : 13;
      o.kind() = kRegister;
      o.source() = 0;
      break;
    case kColourSelector: {
      o.reg() = 14;
      // Codes 9 to 15 index the selector table as 0 to 6; any other code that reaches this body
      // selects 7.
      uint8_t value = 7;
      if (code >= 9 && code - 9 <= 6) {
        value = kColourSelectorValues[CaseOrTrap(ctx, kColourSelectors, code - 9u)];
      }
      auto selector = s.selector(kColour);
      // The stage has a single colour selector, and the first operand that needs one fixes it.
      // Later operands leave it unchanged.
      if (selector == kNone) {
        selector = value;
      } else if (selector == value) {
        // The builders never pick one selector twice for a node; say so and go on.
        guest::Call(ctx, sub_000147D0, {kAssertSource, kAssertLine, kAssertText});
      }
      o.kind() = kSelector;
      break;
    }
    case kAbsentOperand:
      o.kind() = kAbsent;
      // An empty operand is stored as zero, so the algebraic rules, which look at the code, treat
      // it like an explicit zero.
      o.code() = kZero;
      o.reg() = 15;
      break;
    case kConstNodeUse: {
      // The caller's code is replaced by the ConstNode's own kind, so a colour triple, kind 1,
      // reads as a colour use and other kinds as alpha uses.
      const uint8_t channel = ConstNode{handle}.kind();
      o.code() = channel;
      guest::Call(ctx, sub_00020600, {handle, channel});
      break;
    }
    case kStageUse:
      // The same code stays in the slot, so the later release lowers the very count raised here:
      // code 1 the colour count, another code the alpha count.
      guest::Call(ctx, sub_00020600, {handle, code});
      break;
    case kTextureOperand:
      NumberedInput(ctx, kTextureCodes, 8, s.texture(), o, code);
      break;
    case kConstantOperand:
      NumberedInput(ctx, kConstantCodes, 10, s.constant(), o, code);
      break;
    default:
      break;
  }
  // The old use goes last. If the slot is set again to the same stage, its count goes from 1 to 2
  // and back to 1; releasing first would take it to 0 and make the stage let go of its sources.
  guest::Call(ctx, sub_00020640, {old_source, old_code});
}

// Follows the same steps as the colour operand, with its own register numbers and tables. Here too
// the old code and source are saved first and released after the new use is counted.
void SetAlphaOperand(X86Context& ctx, uint32_t stage, int index, uint8_t code, uint32_t handle) {
  const StageNode s{stage};
  const Operand o = s.operand(kAlpha, index);
  const uint8_t old_code = o.code();
  const uint32_t old_source = o.source();
  const uint32_t kind = guest::Call(ctx, sub_000205D0, {handle});
  o.code() = code;
  o.source() = handle;
  o.kind() = static_cast<uint8_t>(kind);
  o.reg() = kNone;
  // Clears the source as well, so a handle passed along with code 7 is neither counted now nor
  // released later. Register 7 is this half's zero, where the colour half uses 15.
  const auto absent = [&] {
    o.source() = 0;
    o.code() = kZero;
    o.kind() = kAbsent;
    o.reg() = 7;
  };
  if (code == kZero) {
    absent();
  } else if (code >= 8 && code <= 15) {
    o.source() = 0;
    o.reg() = 6;
    // Code 8 gives 0. For codes 9 to 15 the value counts down from 7 with the case number: case 0
    // gives 7 and case 6 gives 1.
    const uint8_t value =
        code == 8 ? 0 : static_cast<uint8_t>(7 - CaseOrTrap(ctx, kAlphaSelectors, code - 9u));
    // As in the colour half, the first operand that needs a selector fixes it for the stage.
    if (s.selector(kAlpha) == kNone) s.selector(kAlpha) = value;
    o.kind() = kSelector;
  } else if (kind <= 4) {
    switch (CaseOrTrap(ctx, kAlphaByKind, kind)) {
      case kAlphaAbsent:
        absent();
        break;
      case kAlphaUse:
        guest::Call(ctx, sub_00020600, {handle, code});
        break;
      case kAlphaConstNode:
        // An alpha operand takes a ConstNode as an alpha use whatever code the caller gave; 6 is
        // not the colour channel, so readers of the slot see an alpha use.
        o.code() = 6;
        guest::Call(ctx, sub_00020600, {handle, 6});
        break;
      case kRegister4:
        o.reg() = 4;
        break;
      case kRegister5:
        o.reg() = 5;
        break;
    }
  }
  guest::Call(ctx, sub_00020640, {old_source, old_code});
}

}  // namespace game::shading

using namespace game::shading;

GUEST_FUNCTION(000209A0) {
  SetOperation(guest::Arg(ctx, 0), kColour, guest::Arg(ctx, 1), guest::Arg(ctx, 2),
               guest::Arg(ctx, 3), guest::Arg(ctx, 4));
  guest::Return(ctx);
}

GUEST_FUNCTION(000209E0) {
  SetOperation(guest::Arg(ctx, 0), kAlpha, guest::Arg(ctx, 1), guest::Arg(ctx, 2),
               guest::Arg(ctx, 3), guest::Arg(ctx, 4));
  guest::Return(ctx);
}

// The index is masked to 0..3, so the write stays within operands A to D; just the low byte of eax
// counts as the code.
GUEST_FUNCTION(00020A20) {
  SetColourOperand(ctx, ctx.esi, static_cast<int>(ctx.edi & 3), static_cast<uint8_t>(ctx.eax),
                   ctx.ecx);
  guest::Return(ctx);
}

GUEST_FUNCTION(00020CD0) {
  SetAlphaOperand(ctx, ctx.ecx, static_cast<int>(ctx.eax & 3), static_cast<uint8_t>(ctx.edx),
                  guest::Arg(ctx, 0));
  // Pops the handle argument too, so callers must treat the routine as stdcall.
  guest::Return(ctx, 4);
}

// The four operands one by one, through the single operand's routine.
GUEST_FUNCTION(00020C80) {
  const uint32_t stage = guest::Arg(ctx, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    // The pairs follow the stage argument: operand C, index 2, has its code in argument 5 and its
    // handle in argument 6.
    const uint32_t code = guest::Arg(ctx, 1 + 2 * i) & 0xFF, handle = guest::Arg(ctx, 2 + 2 * i);
    guest::Call(ctx, sub_00020A20, {}, {.eax = code, .ecx = handle, .esi = stage, .edi = i});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(00020E20) {
  const uint32_t stage = guest::Arg(ctx, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t code = guest::Arg(ctx, 1 + 2 * i) & 0xFF, handle = guest::Arg(ctx, 2 + 2 * i);
    // The handle goes on the stack and the rest in registers. The convention must be stdcall,
    // because the callee removes that argument itself.
    guest::Call(ctx, sub_00020CD0, {handle}, {.eax = i, .ecx = stage, .edx = code},
                guest::Convention::kStdcall);
  }
  guest::Return(ctx);
}

// Takes no use count on the object. The slot is stored as a byte, but the full argument is
// returned.
GUEST_FUNCTION(00020E80) {
  const StageNode s{guest::Arg(ctx, 0)};
  const uint32_t slot = guest::Arg(ctx, 2);
  s.bound_object() = guest::Arg(ctx, 1);
  s.bound_slot() = static_cast<uint8_t>(slot);
  ctx.eax = slot;
  guest::Return(ctx);
}
