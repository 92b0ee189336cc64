// The shading graph: StageNodes and ConstNodes of one owner in a singly
// linked node list (through +4, new nodes at the front), their use counts,
// and the routines that make, fill and free them.
//
// A node handle is 0 (nothing), -1 (the texture input), -2 (the constant
// input) or the guest address of a node whose first word is its type.
//
// StageNode (108 bytes from the instance allocator, 0xFF everywhere after
// creation except the counts, the source handles and the bound object):
//   +0 type 1, +4 next node, +8 colour uses, +20 alpha uses; per half (colour
//   at +12.., alpha at +24..): output register, operation, clamp, bias code,
//   scale code, range flag; +30 texture number, +31 constant number, +32
//   colour selector, +33 alpha selector, +36 colour operands A..D, +68 alpha
//   operands A..D (8 bytes each), +100 bound object, +104 bound slot.
// Operand slot: +0 kind, +1 code, +2 register code, +4 source handle. Kinds:
//   0 absent, 1 a stage's output, 2 texture input, 3 constant input, 4 a
//   ConstNode, 5 a fixed register, 6 the stage's selector input. Code 7 is
//   zero, 8 is one; for kinds 1 and 4 the code is also the channel of the use
//   the slot holds (1 a colour use, anything else an alpha use).
// ConstNode (20 bytes): +0 type 4, +4 next, +8 key (address of the value),
//   +12 kind (1 colour triple, 6 single-component scalar, else a scalar over
//   the colour bytes), +13 format, +14 register 0..7, +15 component 0..3,
//   +16 use count, +17 zero.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::shading {

constexpr uint32_t kTextureInput = 0xFFFFFFFF;
constexpr uint32_t kConstantInput = 0xFFFFFFFE;

constexpr uint32_t kStageType = 1;
constexpr uint32_t kConstType = 4;
constexpr uint32_t kAnyType = 7;
constexpr uint32_t kStageBytes = 108;
constexpr uint32_t kConstBytes = 20;

constexpr int kColour = 0;
constexpr int kAlpha = 1;
constexpr uint8_t kNone = 255;
constexpr uint8_t kZero = 7;
constexpr uint8_t kOne = 8;
constexpr uint32_t kColourChannel = 1;

// Operand kinds.
enum : uint8_t {
  kAbsent = 0,
  kStageOutput = 1,
  kTexture = 2,
  kConstant = 3,
  kConstNode = 4,
  kRegister = 5,
  kSelector = 6,
};

// Image data the graph routines read.
constexpr uint32_t kAssertSource = 0x140C00;
constexpr uint32_t kAssertText = 0x140C2C;
constexpr uint32_t kAssertLine = 509;

struct Operand {
  uint32_t at;
  guest::Ref<uint8_t> kind() const { return guest::At<uint8_t>(at); }
  guest::Ref<uint8_t> code() const { return guest::At<uint8_t>(at + 1); }
  guest::Ref<uint8_t> reg() const { return guest::At<uint8_t>(at + 2); }
  guest::Ref<uint32_t> source() const { return guest::At<uint32_t>(at + 4); }
  // All eight bytes, as one value to move between slots.
  uint64_t Bytes() const { return guest::Read64(at); }
  void Take(Operand other) const { guest::Write64(at, other.Bytes()); }
};

struct StageNode {
  uint32_t at;
  guest::Ref<uint32_t> type() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> uses(int h) const { return guest::At<uint32_t>(at + (h ? 20 : 8)); }
  guest::Ref<uint8_t> reg(int h) const { return Byte(h, 12); }
  guest::Ref<uint8_t> op(int h) const { return Byte(h, 13); }
  guest::Ref<uint8_t> clamp(int h) const { return Byte(h, 14); }
  guest::Ref<uint8_t> bias(int h) const { return Byte(h, 15); }
  guest::Ref<uint8_t> scale(int h) const { return Byte(h, 16); }
  guest::Ref<uint8_t> range(int h) const { return Byte(h, 17); }
  guest::Ref<uint8_t> texture() const { return guest::At<uint8_t>(at + 30); }
  guest::Ref<uint8_t> constant() const { return guest::At<uint8_t>(at + 31); }
  guest::Ref<uint8_t> selector(int h) const { return guest::At<uint8_t>(at + 32 + h); }
  Operand operand(int h, int i) const { return {at + 36 + 32 * h + 8 * i}; }
  guest::Ref<uint32_t> bound_object() const { return guest::At<uint32_t>(at + 100); }
  guest::Ref<uint8_t> bound_slot() const { return guest::At<uint8_t>(at + 104); }

 private:
  guest::Ref<uint8_t> Byte(int h, uint32_t colour_offset) const {
    return guest::At<uint8_t>(at + colour_offset + 12 * h);
  }
};

struct ConstNode {
  uint32_t at;
  guest::Ref<uint32_t> type() const { return guest::At<uint32_t>(at); }
  guest::Ref<uint32_t> next() const { return guest::At<uint32_t>(at + 4); }
  guest::Ref<uint32_t> key() const { return guest::At<uint32_t>(at + 8); }
  guest::Ref<uint8_t> kind() const { return guest::At<uint8_t>(at + 12); }
  guest::Ref<uint8_t> format() const { return guest::At<uint8_t>(at + 13); }
  guest::Ref<uint8_t> reg() const { return guest::At<uint8_t>(at + 14); }
  guest::Ref<uint8_t> component() const { return guest::At<uint8_t>(at + 15); }
  guest::Ref<uint8_t> uses() const { return guest::At<uint8_t>(at + 16); }
};

// The kind of a handle: 0, 2 (texture input), 3 (constant input) or the
// node's type.
uint32_t HandleKind(uint32_t handle);
void AddRef(uint32_t handle, uint32_t channel);
// One use less; a StageNode left with no use at all lets go of its sources.
void Release(uint32_t handle, uint32_t channel);
bool IsStage(uint32_t handle);

// A block of the instance allocator for the graph; one it cannot give ends
// the run in the guest trap (reported at `return_address`, naming `what`):
// a graph cannot be built or compiled without it.
uint32_t AllocateOrTrap(X86Context& ctx, uint32_t bytes, uint32_t return_address, const char* what);
uint32_t MakeStage(X86Context& ctx, uint32_t head);
uint32_t FindOrMakeConst(X86Context& ctx, uint32_t key, uint8_t kind, uint8_t format,
                         uint32_t head);
uint32_t FreeNodes(X86Context& ctx, uint32_t first, uint32_t filter, uint32_t mode);

void SetOperation(uint32_t stage, int half, uint32_t op, uint32_t bias, uint32_t scale,
                  uint32_t clamp);
void SetColourOperand(X86Context& ctx, uint32_t stage, int index, uint8_t code, uint32_t handle);
void SetAlphaOperand(X86Context& ctx, uint32_t stage, int index, uint8_t code, uint32_t handle);

}  // namespace game::shading

GUEST_DECLARE(000205D0);  // HandleKind(handle) -> 0..4
GUEST_DECLARE(00020600);  // AddRef(handle, channel)
GUEST_DECLARE(00020640);  // Release(handle, channel)
GUEST_DECLARE(000206E0);  // FreeNodes(first, type filter, mode) -> new first
GUEST_DECLARE(000208D0);  // MakeStage(head address) -> StageNode
GUEST_DECLARE(00020920);  // FindOrMakeConst(key, kind, format, head address) -> ConstNode or 0
GUEST_DECLARE(000209A0);  // colour operation (stage, op, bias, scale, clamp)
GUEST_DECLARE(000209E0);  // alpha operation (stage, op, bias, scale, clamp)
GUEST_DECLARE(00020A20);  // colour operand: eax code, ecx handle, esi stage, edi index
GUEST_DECLARE(00020C80);  // colour operands (stage, code A, handle A, ... code D, handle D)
GUEST_DECLARE(00020CD0);  // alpha operand: eax index, ecx stage, edx code; handle (ret 4)
GUEST_DECLARE(00020E20);  // alpha operands (stage, code A, handle A, ... code D, handle D)
GUEST_DECLARE(00020E80);  // Bind(stage, object, slot) -> slot
