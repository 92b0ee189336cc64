// The pad filter: every port object's pad word passes through here once a
// frame. Ports 0 and 1 have their words recorded, replaced by the recorded
// ones or silenced, as the game image's table assigns its blocks to the
// module's state.
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

using namespace slot_data;

namespace {

constexpr guest::JumpTable kFilterBlocks =
    guest::JumpTable::Ranked("slot-data pad filter states", 0x5C1D4, 6, 0x5C110, 0x5C1D4);
enum { kRecord, kPlayThenStop, kPlayThenRecord, kSilent };

// The frame index, brought back to 0 once it has left the buffer (a restore
// of an empty record can leave it negative).
uint32_t BufferIndex() {
  const uint32_t index = guest::Read32(kState + state::kFrameIndex);
  if (index < kPadWords) return index;
  guest::Write32(kState + state::kFrameIndex, 0);
  return 0;
}

uint16_t Store(uint32_t buffer, uint32_t index, uint16_t word) {
  guest::Write16(buffer + 2 * index, word);
  guest::Write32(kState + state::kEndFrame, index);
  return word;
}

}  // namespace

// (port, word) -> the word to use in the low 16 bits of eax.
GUEST_FUNCTION(0005C110) {
  const uint32_t port = guest::Arg(ctx, 0), word = guest::Arg(ctx, 1);
  const int32_t module_state = static_cast<int32_t>(guest::Read32(kState + state::kModule));
  ctx.eax = word;
  if (port >= kPadPorts || module_state < 1 || module_state > kLastActiveState)
    return guest::Return(ctx);
  const uint32_t buffer = guest::Read32(kState + state::kPadBuffers + 4 * port);
  if (buffer == 0) return guest::Return(ctx);  // a start that got no buffers

  const uint32_t entry = static_cast<uint32_t>(module_state - 1);
  const uint16_t live = static_cast<uint16_t>(word);
  uint16_t result = 0;
  switch (const int block = kFilterBlocks.Case(entry)) {
    case kRecord:
      result = Store(buffer, BufferIndex(), live);
      break;
    case kPlayThenStop:
    case kPlayThenRecord: {
      const uint32_t index = BufferIndex();
      if (index != guest::Read32(kState + state::kEndFrame)) {
        result = guest::Read16(buffer + 2 * index);
      } else if (block == kPlayThenStop) {
        guest::Write32(kState + state::kModule, kPlayedOut);
      } else {
        guest::Write32(kState + state::kModule, kRecording);
        result = Store(buffer, index, live);
      }
      break;
    }
    case kSilent:
      break;
    default:
      return kFilterBlocks.Jump(ctx, entry);
  }
  ctx.eax = (word & 0xFFFF0000u) | result;
  guest::Return(ctx);
}
