// Creating an element: a task at priority 20 with its data cleared, filled
// from the UiAnimDescriptor by the kind's case of the image's tables.
#include "game/frontend/ui_anim_element.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace frontend::ui_anim;

namespace {

// Builds an element task out of a descriptor in guest memory. The guest function creates the task,
// clears its data and stores the flags, environment and slot, then uses the kind bits of the flags
// to select a case through a byte table and a jump table. The copy helpers read fixed descriptor
// offsets, which differ between kinds, and write the task fields that the drawing code later
// reads. The caller gets the task, or 0 if none was created.
constexpr uint32_t kKindBytes = 0x8B0FF;  // indexed by kind 1..127
constexpr uint32_t kBodies[] = {0x8AF22, 0x8AF5D, 0x8AFA1, 0x8B035, 0x8B0B3, 0x8B0E0};
constexpr guest::JumpTable kKinds{"element kinds", 0x8B0E8, kBodies};
// Each value is the position of its address in kBodies, so the two lists must stay in the same
// order.
enum { kText, kNumber, kSprite, kShape, kMessage, kEmpty };

void Copy(uint32_t task, uint32_t to, uint32_t d, uint32_t from) {
  Set(task, to, guest::Read32(d + from));
}
// One byte is read but a whole word is written, so the upper 24 bits of the field become 0.
void CopyByte(uint32_t task, uint32_t to, uint32_t d, uint32_t from) {
  Set(task, to, guest::Read8(d + from));
}
void CopyWords(uint32_t task, uint32_t to, uint32_t d, uint32_t from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Copy(task, to + 4 * i, d, from + 4 * i);
}

// Text and number share their first seven fields.
void CopyCharacters(uint32_t task, uint32_t d) {
  Copy(task, field::kX, d, 8);
  Copy(task, field::kY, d, 12);
  CopyByte(task, field::kWidth, d, 16);
  CopyByte(task, field::kHeight, d, 20);
  CopyByte(task, field::kSpacing, d, 24);
  Copy(task, field::kColour, d, 28);
  Copy(task, field::kDisplayFlags, d, 32);
}

void CopySprite(uint32_t task, uint32_t d) {
  guest::Write16(task + field::kTextureId, guest::Read16(d + 8));
  Copy(task, field::kLayer, d, 12);
  guest::Write8(task + field::kPage, guest::Read8(d + 16));
  guest::Write8(task + field::kTexture, guest::Read8(d + 20));
  guest::Write8(task + field::kPalette, guest::Read8(d + 24));
  Copy(task, field::kX, d, 28);
  Copy(task, field::kY, d, 32);
  // The 16-bit size is sign-extended, so 0xFFF0 is stored as -16 and not as 65520.
  Set(task, field::kWidth, static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(d + 36))));
  Set(task, field::kHeight, static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(d + 40))));
  Copy(task, field::kColour, d, 44);
  Copy(task, field::kScale, d, 48);
  Copy(task, field::kRect1, d, 52);
  Copy(task, field::kRect2, d, 56);
  Copy(task, field::kRect3, d, 60);
  Copy(task, field::kDisplayFlags, d, 64);
  // This tests the task's copy of the display flags, so it must follow the line that fills it.
  // Without the bit the coordinates keep the 0 from the initial clear.
  if (Get(task, field::kDisplayFlags) & kDisplayCoords)
    CopyWords(task, field::kCoords, d, 68, field::kCoordCount);
}

void CopyShape(uint32_t task, uint32_t d) {
  const uint16_t id = guest::Read16(d + 8);
  guest::Write16(task + field::kShapeId, id);
  CopyWords(task, field::kShapeData, d, 12, 3);
  Copy(task, field::kSpin, d, 24);
  Copy(task, field::kSpin2, d, 28);
  Copy(task, field::kColour, d, 32);
  Copy(task, field::kShapeArg1, d, 36);
  Copy(task, field::kShapeArg2, d, 40);
  Copy(task, field::kRect3, d, 44);
  Set(task, field::kDisplayFlags, guest::Read16(d + 48));
  // For a shape, bit 0x10 of its id decides whether the descriptor carries coordinates; a sprite
  // uses its display flags for that.
  if (id & 0x10) CopyWords(task, field::kCoords, d, 52, field::kCoordCount);
}

}  // namespace

GUEST_FUNCTION(0008AEB0) {
  const uint32_t d = guest::Arg(ctx, 0), environment = guest::Arg(ctx, 1),
                 slot = guest::Arg(ctx, 2), head = guest::Arg(ctx, 3);
  // The head flag only chooses the creating routine; priority, handler and data size are the same
  // for both.
  const uint32_t task =
      guest::Call(ctx, head ? sub_0007BCE0 : sub_0007BD30, {kPriority, kHandler, kDataSize});
  if (task != 0) {
    // Whatever a kind's case leaves out stays 0. With no channels set StepChannels returns at
    // once, and with a track cursor of 0 the handler neither plays nor draws the element.
    guest::Fill(task, 0, kDataSize);
    const uint32_t flags =
        guest::Read32(d + descriptor::kFlagsA) | guest::Read32(d + descriptor::kFlagsB);
    Set(task, field::kFlags, flags);
    Set(task, field::kEnvironment, environment);
    Set(task, field::kSlot, slot);
    const uint32_t kind = flags & flag::kKindMask;
    // Kind 0 has no entry in the byte table, which starts at 1, so such an element gets only its
    // flags, environment and slot.
    if (kind != 0) {
      const uint32_t entry = guest::ByteTableEntry(kKindBytes, kind);
      switch (kKinds.Case(entry)) {
        case kText:
          CopyCharacters(task, d);
          // The text is not copied: the task keeps an address inside the descriptor, which must
          // therefore stay in place as long as the element is drawn.
          Set(task, field::kText, d + descriptor::kTextStart);
          break;
        case kNumber:
          CopyCharacters(task, d);
          Copy(task, field::kValue, d, 36);
          Copy(task, field::kDigitFlags, d, 40);
          break;
        case kSprite:
          CopySprite(task, d);
          break;
        case kShape:
          CopyShape(task, d);
          break;
        case kMessage:
          Copy(task, field::kValue, d, 8);
          CopyWords(task, field::kMessageValues, d, 12, 4);
          break;
        case kEmpty:
          break;
        default:
          // Called rather than jumped to, so control comes back here and the task still reaches
          // eax.
          kKinds.Call(ctx, entry, {});
          break;
      }
    }
  }
  ctx.eax = task;
  guest::Return(ctx);
}
