// Drawing an element by its kind: texts and numbers as display-list records,
// sprites as one SpriteItem, shapes as a primitive group.
#include "game/frontend/ui_anim_element.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::ui_anim;

namespace {

// Turns the current fields of one element task into drawing calls, without changing the task. The
// dispatcher takes the task in esi and finds the case for its kind through a byte table and a jump
// table. Texts and numbers share a head and a tail around the one call that differs, a sprite is
// described by a run of calls, and a shape goes out in a single call. The task handler calls this
// after the frame's track step, and only for an element that is shown and has a size.
constexpr uint32_t kKindBytes = 0x898C3;  // indexed by kind 1..64
constexpr uint32_t kLastKind = 64;
constexpr uint32_t kBodies[] = {0x896A0, 0x896F7, 0x89755, 0x89868, 0x898AF};
constexpr guest::JumpTable kKinds{"element drawing", 0x898B0, kBodies};
// The values index kBodies, so a new case needs the same position in both.
enum { kText, kNumber, kSprite, kShape, kNothing };

// The low 16 bits are sign-extended, so a position left of or above the origin stays negative in
// the 32-bit argument.
uint32_t Signed16(uint32_t task, uint32_t field) {
  return static_cast<uint32_t>(
      static_cast<int32_t>(static_cast<int16_t>(guest::Read16(task + field))));
}
uint32_t LowByte(uint32_t task, uint32_t field) {
  return guest::Read8(task + field);
}

// Position, character size, colour and display flags: the records a text
// and a number share.
void CharacterHead(X86Context& ctx, uint32_t task) {
  guest::Call(ctx, sub_000B3FA0,
              {Signed16(task, field::kXPixels), Signed16(task, field::kYPixels)});
  guest::Call(ctx, sub_000B3C40,
              {LowByte(task, field::kWidth), LowByte(task, field::kHeight),
               LowByte(task, field::kSpacing)});
  guest::Call(ctx, sub_000B3DE0, {Get(task, field::kColour)});
  guest::Call(ctx, sub_000B4230, {Get(task, field::kDisplayFlags)});
}

void CharacterTail(X86Context& ctx, uint32_t task) {
  // Must follow the characters: it passes the complement of the flags that CharacterHead gave to
  // sub_000B4230, so flags of 3 become 0xFFFFFFFC here.
  guest::Call(ctx, sub_000B41D0, {~Get(task, field::kDisplayFlags)});
}

uint32_t Pixels(uint32_t task, uint32_t field) {
  // Positions are 16.16 fixed point. Division truncates towards zero, so -98304 (-1.5) gives -1,
  // where an arithmetic shift would give -2.
  return static_cast<uint32_t>(static_cast<int32_t>(Get(task, field)) / 65536);
}

void Sprite(X86Context& ctx, uint32_t task) {
  const uint32_t texture = guest::Read16(task + field::kTextureId);
  const uint32_t layer = Get(task, field::kLayer);
  guest::Call(ctx, (Get(task, field::kFlags) & flag::kCentredSprite) ? sub_000B3330 : sub_000B3300,
              {texture, layer});
  guest::Call(ctx, sub_000B3360,
              {LowByte(task, field::kPage), LowByte(task, field::kTexture),
               LowByte(task, field::kPalette)});
  guest::Call(ctx, sub_000B33E0, {LowByte(task, field::kBlend)});
  guest::Call(ctx, sub_000B3400, {Pixels(task, field::kX), Pixels(task, field::kY)});
  guest::Call(ctx, sub_000B3440, {Signed16(task, field::kWidth), Signed16(task, field::kHeight)});
  guest::Call(ctx, sub_000B3420, {Signed16(task, field::kDepth)});
  guest::Call(ctx, sub_000B3460, {Get(task, field::kColour)});
  guest::Call(ctx, sub_000B34D0, {Get(task, field::kScale)});
  // One routine takes all three rectangle values; the second argument, a different bit for each,
  // tells them apart.
  guest::Call(ctx, sub_000B3520, {Get(task, field::kRect1), 0x200});
  guest::Call(ctx, sub_000B3520, {Get(task, field::kRect2), 0x400});
  guest::Call(ctx, sub_000B3520, {Get(task, field::kRect3), 0x800});
  // Passes the address of the coordinates, not their values, and does so whether or not the
  // display flags ask for them.
  guest::Call(ctx, sub_000B3570, {task + field::kCoords});
  guest::Call(ctx, sub_000B33C0, {Get(task, field::kDisplayFlags)});
  // Takes no arguments and comes last, after every property of the sprite has been given.
  guest::Call(ctx, sub_000B3590);
}

void Shape(X86Context& ctx, uint32_t task) {
  // Shape data, spin and coordinates go as addresses inside the task, the rest as values. Only the
  // low 16 bits of the display flags are passed, which is all the creator reads for a shape.
  guest::Call(ctx, sub_000B5030,
              {guest::Read16(task + field::kShapeId), task + field::kShapeData, task + field::kSpin,
               Get(task, field::kColour), Get(task, field::kShapeArg1),
               Get(task, field::kShapeArg2), Get(task, field::kRect3), task + field::kCoords,
               guest::Read16(task + field::kDisplayFlags)});
}

}  // namespace

GUEST_FUNCTION(00089680) {
  const uint32_t task = ctx.esi;
  const uint32_t kind = Get(task, field::kFlags) & flag::kKindMask;
  // The byte table covers only kinds 1 to 64. The creator also accepts 65 to 127, and such
  // elements are simply not drawn.
  if (kind == 0 || kind > kLastKind) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(kKindBytes, kind);
  switch (kKinds.Case(entry)) {
    case kText:
      CharacterHead(ctx, task);
      guest::Call(ctx, sub_000B3A50, {Get(task, field::kText)});
      CharacterTail(ctx, task);
      break;
    case kNumber:
      CharacterHead(ctx, task);
      guest::Call(ctx, sub_000B3B40, {Get(task, field::kValue), Get(task, field::kDigitFlags)});
      CharacterTail(ctx, task);
      break;
    case kSprite:
      Sprite(ctx, task);
      break;
    case kShape:
      Shape(ctx, task);
      break;
    case kNothing:
      break;
    default:
      // Control passes to the guest code for good, so the Return below must not run as well.
      return kKinds.Jump(ctx, entry);
  }
  guest::Return(ctx);
}
