// A material's stage in its model's shading graph: the stage that combines
// the layers below with the material's texture by its colour and alpha
// modes, and the stage a MaterialCombinerBlock builds for the texture layer
// itself.
#include <array>

#include "game/materials/materials.h"
#include "game/render_device/locals.h"
#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace game::materials;
using game::render_device::Locals;
using game::shading::kTextureInput;

namespace {

// Goes in as the last argument of sub_00020E80 for each stage made here, whether the stage is
// bound to the material or to object 0.
constexpr uint32_t kNoSlot = 255;
constexpr uint32_t kRegisterCode = 12;

// One operand: code and source handle.
struct Operand {
  // The defaults are what the operand switches below rely on: an operand that no case assigns
  // still reads as zero.
  uint32_t code = game::shading::kZero, handle = 0;
};
constexpr Operand kZeroOperand{};

// Constant nodes a block can ask for, in the order they are made: colour 0,
// its four bytes, colour 1, its alpha byte, colour 2, its alpha byte.
enum Constant { kC0, kS16, kS17, kS18, kS19, kC1, kS23, kC2, kS27, kConstants };
// Indexed by Constant. kS16 to kS19 are the single bytes of the word that kC0 hands over whole; 23
// is the last byte of the word at 20, and 27 the last of the word at 24.
constexpr uint32_t kConstantOffset[kConstants] = {16, 16, 17, 18, 19, 20, 23, 24, 27};
// 1 for a whole word, 6 for a single byte. An operand that reads one of these nodes uses the same
// number as its code, {1, node[kC0]} but {6, node[kS16]}, so the two must change together.
constexpr uint8_t kConstantKind[kConstants] = {1, 6, 6, 6, 6, 1, 6, 1, 6};

constexpr uint32_t kColourScanBodies[] = {0x242C8, 0x242CF, 0x242D6, 0x242DD, 0x242E7,
                                          0x242F1, 0x242FB, 0x24305, 0x2430F};
// Parallel to kColourScanBodies: the case index the table returns picks the constant at the same
// position.
constexpr Constant kColourScanMarks[] = {kC0, kS16, kS17, kS18, kS19, kC1, kS23, kC2, kS27};
constexpr uint32_t kAlphaScanBodies[] = {0x24338, 0x2433F, 0x24346, 0x24350, 0x2435A, 0x24364};
// Alpha operands take single bytes only, so no whole-colour constant appears here.
constexpr Constant kAlphaScanMarks[] = {kS16, kS17, kS18, kS19, kS23, kS27};

// The position of a body address is the value of its ColourBody name below; adding or moving one
// side alone selects the wrong operand.
constexpr uint32_t kColourBodies[] = {0x24501, 0x24512, 0x24523, 0x24534, 0x24541,
                                      0x24556, 0x24563, 0x24578, 0x2458D, 0x245A2,
                                      0x245B7, 0x245E1, 0x2460A, 0x24634, 0x24681};
enum ColourBody {
  kColourZero,
  kColourOne,
  kColourRegister,
  kColourTexture,
  kColourTextureAlpha,
  kColourC0,
  kColourS16,
  // Leaves room for the unnamed cases 7 and 8, which the default branch of the colour switch
  // handles by range. The names after it continue at 10, in step with the body list.
  kColourS19 = kColourS16 + 3,
  kColourPassC1,
  kColourPassS23,
  kColourPassC2,
  kColourPassS27,
  kColourNotSet,
};
// Paired by position with AlphaBody in the same way: nine addresses for cases 0 to 8, with the S16
// range covering 2 to 5.
constexpr uint32_t kAlphaBodies[] = {0x2471F, 0x24734, 0x24741, 0x24756, 0x2476B,
                                     0x24780, 0x24792, 0x247BB, 0x2480C};
enum AlphaBody {
  kAlphaZero,
  kAlphaTexture,
  kAlphaS16,
  kAlphaS19 = kAlphaS16 + 3,
  kAlphaPassS23,
  kAlphaPassS27,
  kAlphaNotSet,
};

// Stages come from the list behind head. The object is the material for the stage that stands for
// it, and 0 for a helper stage that only forwards a value.
uint32_t NewStage(X86Context& ctx, uint32_t head, uint32_t object) {
  const uint32_t s = guest::Call(ctx, sub_000208D0, {head});
  guest::Call(ctx, sub_00020E80, {s, object, kNoSlot});
  return s;
}

// Flattens the operands to code and handle pairs, so their order in the array is the order in
// which the stage receives them.
void SetColour(X86Context& ctx, uint32_t stage, const std::array<Operand, 4>& o) {
  guest::Call(ctx, sub_00020C80,
              {stage, o[0].code, o[0].handle, o[1].code, o[1].handle, o[2].code, o[2].handle,
               o[3].code, o[3].handle});
}
void SetAlpha(X86Context& ctx, uint32_t stage, const std::array<Operand, 4>& o) {
  guest::Call(ctx, sub_00020E20,
              {stage, o[0].code, o[0].handle, o[1].code, o[1].handle, o[2].code, o[2].handle,
               o[3].code, o[3].handle});
}

// A stage that passes one value through its colour (or alpha) half.
uint32_t PassStage(X86Context& ctx, uint32_t head, bool alpha, Operand v) {
  // Only the half asked for is set up. The value sits in the fourth operand with zeros in the
  // other three, the same pattern slot 7 uses for a mode that hands one input on unchanged.
  const uint32_t x = NewStage(ctx, head, 0);
  if (alpha) {
    guest::Call(ctx, sub_000209E0, {x, 0, 0, 0, 1});
    SetAlpha(ctx, x, {kZeroOperand, kZeroOperand, kZeroOperand, v});
  } else {
    guest::Call(ctx, sub_000209A0, {x, 0, 0, 0, 1});
    SetColour(ctx, x, {kZeroOperand, kZeroOperand, kZeroOperand, v});
  }
  return x;
}

}  // namespace

namespace game::materials {
const guest::JumpTable kColourScanTable{"combiner colour pre-scan", 0x2487C, kColourScanBodies};
const guest::JumpTable kAlphaScanTable{"combiner alpha pre-scan", 0x248A0, kAlphaScanBodies};
// The scan tables above are indexed by the selector minus its base, the two operand tables by a
// case number first looked up in a byte table.
const guest::JumpTable kColourOperandTable{"combiner colour operands", 0x248B8, kColourBodies};
const guest::JumpTable kAlphaOperandTable{"combiner alpha operands", 0x24978, kAlphaBodies};
}  // namespace game::materials

// eax material, ebx list head; (-, colour output, alpha output).
GUEST_FUNCTION(00024250) {
  const uint32_t m = ctx.eax, head = ctx.ebx;
  const uint32_t colour_out = guest::Arg(ctx, 1), alpha_out = guest::Arg(ctx, 2);
  // Not tested for 0 here: the caller must have found a block on the material already, as slot 7
  // does.
  const uint32_t b = guest::Read32(m + kCombiner);

  // A first pass over all eight selectors marks the constants in use. Each is then made once,
  // however many operands of either half select it, and in enum order whatever the order of the
  // selectors.
  bool needed[kConstants] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t s = guest::Read8(b + 8 + i);
    // Colour selectors are bytes 8 to 11 of the block, alpha selectors bytes 12 to 15. A selector
    // of 0x83 reads table entry 3; values outside the range need no constant node.
    if (s >= 0x80 && s <= 0x88)
      needed[kColourScanMarks[kColourScanTable.CaseOrTrap(ctx, s - 0x80)]] = true;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t s = guest::Read8(b + 12 + i);
    if (s >= 0x40 && s <= 0x45)
      needed[kAlphaScanMarks[kAlphaScanTable.CaseOrTrap(ctx, s - 0x40)]] = true;
  }
  uint32_t node[kConstants] = {};
  for (int c = 0; c < kConstants; ++c) {
    if (needed[c]) {
      node[c] = guest::Call(ctx, sub_00020920, {b + kConstantOffset[c], kConstantKind[c], 0, head});
    }
  }
  // Made after the constant nodes and before the pass stages the switches may add. Both halves
  // share it.
  const uint32_t n1 = NewStage(ctx, head, m);
  const uint32_t flags = guest::Read32(b + kCombinerFlags);

  // Bit 30 asks for the colour half and bit 31 for the alpha half. The output of a half that is
  // not asked for is left unwritten, so the caller has to fill it beforehand.
  if (flags & 0x40000000) {
    std::array<Operand, 4> o;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t s = guest::Read8(b + 8 + i);
      // 136 is 0x88, the last selector the scan knows. A selector outside 8 to 136 keeps the zero
      // operand.
      if (s < 8 || s > 136) continue;
      const int body =
          kColourOperandTable.CaseOrTrap(ctx, guest::ByteTableEntry(kColourSelectorBytes, s));
      switch (body) {
        case kColourZero:
          o[i] = {7, 0};
          break;
        case kColourOne:
          o[i] = {8, 0};
          break;
        case kColourRegister:
          o[i] = {kRegisterCode, 0};
          break;
        case kColourTexture:
          o[i] = {1, kTextureInput};
          break;
        case kColourTextureAlpha:
          o[i] = {5, kTextureInput};
          break;
        case kColourC0:
          o[i] = {1, node[kC0]};
          break;
        case kColourPassC1:
          // Constants from the words at 20 and 24 reach n1 through a stage of their own, so the
          // operand names that stage with code 1 even for a byte. Each operand that selects one
          // gets a new pass stage, though the constant node behind it is shared.
          o[i] = {1, PassStage(ctx, head, false, {1, node[kC1]})};
          break;
        case kColourPassS23:
          o[i] = {1, PassStage(ctx, head, false, {6, node[kS23]})};
          break;
        case kColourPassC2:
          o[i] = {1, PassStage(ctx, head, false, {1, node[kC2]})};
          break;
        case kColourPassS27:
          o[i] = {1, PassStage(ctx, head, false, {6, node[kS27]})};
          break;
        default:
          // The four byte cases follow each other in both enums: body 8 is kColourS16 + 2 and
          // picks kS18, the byte at offset 18.
          if (body >= kColourS16 && body <= kColourS19)
            o[i] = {6, node[kS16 + (body - kColourS16)]};
          break;  // the body that sets nothing leaves the zero operand
      }
    }
    // Bytes 0 to 7 interleave the settings of the two halves, the even ones for colour and the odd
    // ones for alpha.
    guest::Call(
        ctx, sub_000209A0,
        {n1, guest::Read8(b + 0), guest::Read8(b + 2), guest::Read8(b + 4), guest::Read8(b + 6)});
    SetColour(ctx, n1, o);
    guest::Write32(colour_out, n1);
  }
  if (flags & 0x80000000) {
    std::array<Operand, 4> o;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t s = guest::Read8(b + 12 + i);
      // 69 is 0x45, the end of the alpha scan range; anything outside 4 to 69 stays zero.
      if (s < 4 || s > 69) continue;
      const int body =
          kAlphaOperandTable.CaseOrTrap(ctx, guest::ByteTableEntry(kAlphaSelectorBytes, s));
      switch (body) {
        case kAlphaZero:
          o[i] = {7, 0};
          break;
        case kAlphaTexture:
          o[i] = {5, kTextureInput};
          break;
        case kAlphaPassS23:
          // The forwarding stage uses its alpha half here, hence code 5 on the outside and code 6
          // for the byte constant within.
          o[i] = {5, PassStage(ctx, head, true, {6, node[kS23]})};
          break;
        case kAlphaPassS27:
          o[i] = {5, PassStage(ctx, head, true, {6, node[kS27]})};
          break;
        default:
          if (body >= kAlphaS16 && body <= kAlphaS19) o[i] = {6, node[kS16 + (body - kAlphaS16)]};
          break;
      }
    }
    guest::Call(
        ctx, sub_000209E0,
        {n1, guest::Read8(b + 1), guest::Read8(b + 3), guest::Read8(b + 5), guest::Read8(b + 7)});
    SetAlpha(ctx, n1, o);
    // With both bits set the two outputs name the same stage.
    guest::Write32(alpha_out, n1);
  }
  guest::Return(ctx);
}

// Slot 7 (material, -, mask, colour result, alpha result, list head).
GUEST_FUNCTION(000249E0) {
  const uint32_t m = guest::Arg(ctx, 0), mask = guest::Arg(ctx, 2);
  const uint32_t colour_result = guest::Arg(ctx, 3), alpha_result = guest::Arg(ctx, 4);
  const uint32_t head = guest::Arg(ctx, 5);
  const uint32_t f = guest::Read32(m + kFlags);
  // A pass bit set in both the flags and the mask drops the alpha half: alpha_result then keeps
  // the handle of the layers below.
  const bool skip_alpha = (f & mask & kPassMask) != 0;

  Locals l(ctx, 8);
  const uint32_t o1_at = l.at(0), o2_at = l.at(4);
  // The callee writes its outputs through guest addresses, so they live in guest locals. Preset to
  // the plain texture input, they serve unchanged when there is no block or when it builds only
  // one half.
  guest::Write32(o1_at, kTextureInput);
  guest::Write32(o2_at, kTextureInput);
  // Taken before the block's stages are made and bound to the material only after them, which is
  // why NewStage, doing both at once, is not used.
  const uint32_t n = guest::Call(ctx, sub_000208D0, {head});
  const uint32_t block = guest::Read32(m + kCombiner);
  // As an unsigned comparison this holds exactly when bit 30 or bit 31 is set, so the callee
  // builds at least one half.
  if (block != 0 && guest::Read32(block + kCombinerFlags) >= 0x40000000) {
    guest::Call(ctx, sub_00024250, {0, o1_at, o2_at}, {.eax = m, .ebx = head});
  }
  guest::Call(ctx, sub_00020E80, {n, m, kNoSlot});
  const uint32_t o1 = guest::Read32(o1_at), o2 = guest::Read32(o2_at);
  // Called only from the modes that use the factor, so other materials get no node for it. A
  // material using it in both halves gets two nodes.
  const auto factor = [&] { return guest::Call(ctx, sub_00020920, {m + kFactor, 6, 3, head}); };
  const Operand z = kZeroOperand;

  const uint32_t p = guest::Read32(colour_result);
  std::array<Operand, 4> c;
  uint32_t op = 0;
  bool half = true;
  switch (f & kColourModeMask) {
    case 0x00000:
    case 0x60000:
      c = {z, z, z, {1, p}};
      break;
    // This mode and the next two differ only in the third operand: the texture's alpha, its
    // colour, or the material's factor.
    case 0x10000:
      c = {Operand{1, p}, {1, o1}, {5, o2}, z};
      break;
    case 0x20000:
      c = {Operand{1, p}, {1, o1}, {1, o1}, z};
      break;
    case 0x30000:
      c = {Operand{1, p}, {1, o1}, {6, factor()}, z};
      break;
    case 0x40000:
      c = {z, {1, p}, {1, o1}, z};
      break;
    case 0x50000:
      c = {z, z, z, {1, o1}};
      break;
    case 0x70000:
      c = {Operand{1, o1}, z, z, {1, p}};
      break;
    case 0x80000:
      // Same operands as 0x70000; only op, the first setting handed to sub_000209A0, tells them
      // apart.
      c = {Operand{1, o1}, z, z, {1, p}}, op = 1;
      break;
    default:
      // An unlisted mode leaves the colour half unset, yet n still becomes the colour result
      // below.
      half = false;
      break;
  }
  if (half) {
    guest::Call(ctx, sub_000209A0, {n, op, 0, 0, 1});
    SetColour(ctx, n, c);
  }
  // p was read before this, so the stage takes the layers below as input and then replaces them as
  // the result the next layer reads.
  guest::Write32(colour_result, n);

  if (!skip_alpha) {
    const uint32_t pa = guest::Read32(alpha_result);
    std::array<Operand, 4> a;
    op = 0;
    half = true;
    // There is no counterpart to colour mode 0x20000, so the numbering shifts by one from there:
    // colour 0x40000 matches alpha 0x300000, and 0x80000 matches 0x700000.
    switch (f & kAlphaModeMask) {
      case 0x000000:
      case 0x500000:
        a = {z, z, z, {5, pa}};
        break;
      case 0x100000:
        a = {Operand{5, pa}, {5, o2}, {5, o2}, z};
        break;
      case 0x200000:
        a = {Operand{5, pa}, {5, o2}, {6, factor()}, z};
        break;
      case 0x300000:
        a = {z, {5, pa}, {5, o2}, z};
        break;
      case 0x400000:
        a = {z, z, z, {5, o2}};
        break;
      case 0x600000:
        a = {Operand{5, o2}, z, z, {5, pa}};
        break;
      case 0x700000:
        a = {Operand{5, o2}, z, z, {5, pa}}, op = 1;
        break;
      default:
        half = false;
        break;
    }
    if (half) {
      guest::Call(ctx, sub_000209E0, {n, op, 0, 0, 1});
      SetAlpha(ctx, n, a);
    }
    guest::Write32(alpha_result, n);
  }
  guest::Return(ctx);
}
