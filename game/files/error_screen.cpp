// The disc-error screen: a full-screen message written into the overlay's
// command stream, drawn by the loader step's passes until the error clears.
#include "game/display_record/display_record.h"
#include "game/entries/entry_lists.h"
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

using namespace game::files;

namespace {

// Command-stream writers of the two-dimensional overlay.
constexpr uint32_t kRectangle = 0xB47B0;  // (x, y, z, colour, width, height, extra)
constexpr uint32_t kTextPosition = 0xB3FA0;
constexpr uint32_t kOp135 = 0xB3DE0;
constexpr uint32_t kOp145 = 0xB4230;
constexpr uint32_t kCharacterSize = 0xB3CA0;
constexpr uint32_t kTextLine = 0xB3AB0;
constexpr uint32_t kOp144 = 0xB41D0;
constexpr uint32_t kDisplayFrame = 0xB9FC0;  // (entry, phase): the display's per-frame routine

constexpr uint32_t kDisplayEntry = 0xB000;
constexpr uint32_t kShortMessage[2] = {0x14E3A0, 0x14E3A4};
constexpr uint32_t kLongMessage[6] = {0x14E460, 0x14E464, 0x14E468, 0x14E46C, 0x14E470, 0x14E474};

}  // namespace

GUEST_FUNCTION(00076DD0) {
  const uint32_t keep_background = guest::Arg(ctx, 1);
  guest::Call(ctx, sub_000C0680, {1});
  if (keep_background == 0) guest::CallAddress(ctx, kRectangle, {0, 0, 0, 255, 640, 480, 0});
  guest::CallAddress(ctx, kTextPosition, {16, 150});
  guest::CallAddress(ctx, kOp135, {0xFFFFFFFF});
  guest::CallAddress(ctx, kOp145, {19});
  guest::CallAddress(ctx, kCharacterSize, {24, 24});
  if (guest::Read32(kErrorTextVariant) != 0) {
    for (uint32_t line : kShortMessage) guest::CallAddress(ctx, kTextLine, {guest::Read32(line)});
  } else {
    for (uint32_t line : kLongMessage) guest::CallAddress(ctx, kTextLine, {guest::Read32(line)});
  }
  guest::CallAddress(ctx, kOp144, {static_cast<uint32_t>(-4)});
  guest::CallAddress(ctx, kOp144, {static_cast<uint32_t>(-49)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076DC0) {
  guest::Call(ctx, sub_00026A00, {0});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076EC0) {
  guest::CallAddress(ctx, kOp145, {128});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076DA0) {
  const uint32_t entry = guest::Call(ctx, sub_000284C0, {kDisplayEntry});
  guest::CallAddress(ctx, kDisplayFrame, {entry, 2});
  guest::Return(ctx);
}
