// Applying a compiled model's stages: its constant nodes become eight colour
// registers handed to their consumers, then every stage record is handed on
// with the stage counter stepped. Beside them, the two list routines the
// model build uses around compilation.
#include <algorithm>
#include <array>

#include "game/classes/instance_alloc.h"
#include "game/model/model.h"
#include "game/render_device/render_device.h"
#include "game/scene/animated_values.h"
#include "game/shading/nodes.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"
#include "runtime/cpu/x87_real.h"
#include "runtime/hle/crt/float_to_int.h"

using namespace game::model;
using game::shading::ConstNode;

namespace {

// Folds a list of constant nodes into eight four-byte colour registers, then hands on the
// registers that were written and, for a full apply, the stage records after them.
// HandOffConstants does the folding for both 00021930 and 00021630; later nodes in the list
// overwrite bytes set by earlier ones. Key formats are turned into bytes by ColourComponent for
// triples and Scalar for single values. The records are linked through their first word, which the
// applying loop reads after its calls and 00021B20 before.
constexpr uint32_t kRegisters = 8;
constexpr uint8_t kColourTriple = 1;
constexpr uint32_t kRecordNext = 0, kRecordStage = 12, kRecordTexture = 16, kRecordBound = 116;
// Offsets in the object a record is bound to. They differ from the record's own: its word at 12
// goes to the record's 16, and its word at 164 to the record's 12.
constexpr uint32_t kBoundTexture = 12, kBoundStage = 164;

// The scalar readers of formats 0..3 in the routine's code order; formats
// above 3 read a double.
const guest::JumpTable kScalarTable =
    guest::JumpTable::Ranked("constant formats", kScalarFormats, 4, 0x21630, 0x21930);
// These number the reader bodies by code order, not the formats; kScalarTable maps a format to its
// body.
enum ScalarFormat { kByte, kHalf, kSigned, kFloat };

// Takes 64 bits so that signed and unsigned 32-bit values both arrive intact: -5 gives 0 and 300
// gives 255.
uint32_t Clamp255(int64_t v) {
  return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

// Scaled and truncated toward zero by the run-time library, as the game does.
int32_t ScaledFloat(X86Context& ctx, uint32_t address) {
  const x87::Real v =
      x87::Real(ctx, guest::ReadF32(address)) * x87::Real(ctx, guest::ReadF32(kFloatScale));
  return crt::TruncateToSigned(ctx, v.value());
}
int32_t ScaledDouble(X86Context& ctx, uint32_t address) {
  const x87::Real v =
      x87::Real(ctx, guest::ReadF64(address)) * x87::Real(ctx, guest::ReadF64(kDoubleScale));
  return crt::TruncateToSigned(ctx, v.value());
}

// One component of a colour triple, i from 0 to 2.
uint8_t ColourComponent(X86Context& ctx, uint8_t format, uint32_t key, int i) {
  switch (format) {
    case 1:
      return static_cast<uint8_t>(Clamp255(guest::Read16(key + 2 * i)));
    case 2:
      // Compared as unsigned, so 0xFFFFFFFF gives 255, whereas the kSigned body of Scalar reads
      // the same word as -1 and gives 0.
      return static_cast<uint8_t>(std::min<uint32_t>(guest::Read32(key + 4 * i), 255));
    case 3:
      return static_cast<uint8_t>(Clamp255(ScaledFloat(ctx, key + 4 * i)));
    default:
      return static_cast<uint8_t>(Clamp255(ScaledDouble(ctx, key + 8 * i)));
  }
}

uint8_t Scalar(X86Context& ctx, uint8_t format, uint32_t key) {
  // Formats from 4 up leave here because the table has entries for 0 to 3 only.
  if (format >= 4) return static_cast<uint8_t>(Clamp255(ScaledDouble(ctx, key)));
  const int body = kScalarTable.Case(format);
  switch (body) {
    case kByte:
      return guest::Read8(key);
    case kHalf:
      return static_cast<uint8_t>(Clamp255(guest::Read16(key)));
    case kSigned:
      return static_cast<uint8_t>(Clamp255(static_cast<int32_t>(guest::Read32(key))));
    case kFloat:
      return static_cast<uint8_t>(Clamp255(ScaledFloat(ctx, key)));
    default:
      kScalarTable.Trap(ctx, format);
  }
}

// The registers start zeroed: a byte no constant writes is handed off as 0.
void HandOffConstants(X86Context& ctx, uint32_t first) {
  std::array<std::array<uint8_t, 4>, kRegisters> regs{};
  uint32_t written = 0;
  for (uint32_t n = first; n != 0; n = ConstNode{n}.next()) {
    const ConstNode c{n};
    const uint32_t r = c.reg();
    // A register number of 8 or more is skipped before it can index regs or set a bit in the mask.
    if (r >= kRegisters) continue;
    written |= 1u << r;
    const uint32_t key = c.key();
    const uint8_t format = c.format();
    auto& bytes = regs[r];
    if (c.kind() == kColourTriple) {
      // Byte keys need no clamping and are read directly, so ColourComponent is called for nonzero
      // formats only. Byte 3 of the register is left as it was.
      if (format == 0) {
        for (int i = 0; i < 3; ++i) bytes[i] = guest::Read8(key + i);
      } else {
        for (int i = 0; i < 3; ++i) bytes[i] = ColourComponent(ctx, format, key, i);
      }
      continue;
    }
    const uint8_t v = Scalar(ctx, format, key);
    // The mask keeps the index within the four bytes: component 5 becomes 1.
    const uint8_t component = c.component() & 3;
    // Registers 0 to 3 take one byte per scalar. In registers 4 to 7, component 3 sets the last
    // byte and the others spread the value over the first three.
    if (r < 4) {
      bytes[component] = v;
    } else if (component == 3) {
      bytes[3] = v;
    } else {
      bytes[0] = bytes[1] = bytes[2] = v;
    }
  }
  // With no register written, not even the opening and closing calls are made.
  if (written == 0) return;

  const auto word = [](const std::array<uint8_t, 4>& b) {
    return static_cast<uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  };
  guest::Call(ctx, sub_0005A1F0);
  for (uint32_t r = 0; r < 4; ++r) {
    if ((written & (1u << r)) == 0) continue;
    // Only registers 0 to 3 have their middle bytes exchanged: bytes 1, 2, 3, 4 pack to 0x04020301
    // here, but to 0x04030201 in the loop below.
    std::swap(regs[r][1], regs[r][2]);
    guest::Call(ctx, sub_0005A1F0, {guest::Read32(kRegisterIds + 4 * r), word(regs[r])});
  }
  for (uint32_t r = 4; r < kRegisters; ++r) {
    if ((written & (1u << r)) == 0) continue;
    guest::Call(ctx, sub_0005A1F0, {guest::Read32(kTempRegisterIds + 4 * (r - 4)), word(regs[r])});
  }
  guest::Call(ctx, sub_0001F860, {kBroadcastMask});
  guest::Call(ctx, sub_0005A1F0);
}

}  // namespace

// (first StageRecord, first ConstNode)
GUEST_FUNCTION(00021930) {
  const uint32_t records = guest::Arg(ctx, 0), constants = guest::Arg(ctx, 1);
  HandOffConstants(ctx, constants);
  for (uint32_t r = records; r != 0; r = guest::Read32(r + kRecordNext)) {
    const uint32_t bound = guest::Read32(r + kRecordBound);
    // The bound object's current words are copied in before the record is handed on; an unbound
    // record keeps its own.
    if (bound != 0) {
      guest::Write32(r + kRecordTexture, guest::Read32(bound + kBoundTexture));
      guest::Write32(r + kRecordStage, guest::Read32(bound + kBoundStage));
    }
    guest::Call(ctx, sub_000205B0);
    guest::Call(ctx, sub_0005A1F0, {r});
  }
  guest::Return(ctx);
}

// eax = first ConstNode.
GUEST_FUNCTION(00021630) {
  HandOffConstants(ctx, ctx.eax);
  guest::Return(ctx);
}

// (first StageRecord)
GUEST_FUNCTION(00021B20) {
  uint32_t r = guest::Arg(ctx, 0);
  while (r != 0) {
    // Read before the call, so the walk does not depend on what the call leaves in the record.
    const uint32_t next = guest::Read32(r + kRecordNext);
    guest::Call(ctx, sub_00012DA0, {r, kRecordBytes});
    r = next;
  }
  guest::Return(ctx);
}

// (first part, target, flags)
GUEST_FUNCTION(00023BD0) {
  const uint32_t first = guest::Arg(ctx, 0), target = guest::Arg(ctx, 1);
  const bool restart = (guest::Arg(ctx, 2) & 0x10) != 0;
  for (uint32_t p = first; p != 0; p = guest::Read32(p + kMatNext)) {
    // Without flag 0x10 the list is walked but no call is made.
    if (restart) guest::Call(ctx, sub_00011070, {guest::Read32(p + kMatValueNode), target});
  }
  guest::Return(ctx);
}
