// The disc-error screen: a full-screen message written into the overlay's
// command stream, drawn by the loader step's passes until the error clears.
#include "game/display_record/display_record.h"
#include "game/entries/entry_lists.h"
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/overlay/overlay.h"
#include "game/render_device/render_device.h"
#include "runtime/cpu/guest_call.h"

using namespace game::files;

namespace {

constexpr uint32_t kDisplayEntry = 0xB000;
// These are addresses of words, not of text: each word is read when the message is written, and
// its value is what sub_000B3AB0 receives.
constexpr uint32_t kShortMessage[2] = {0x14E3A0, 0x14E3A4};
constexpr uint32_t kLongMessage[6] = {0x14E460, 0x14E464, 0x14E468, 0x14E46C, 0x14E470, 0x14E474};

}  // namespace

GUEST_FUNCTION(00076DD0) {
  const uint32_t keep_background = guest::Arg(ctx, 1);
  guest::Call(ctx, sub_000C0680, {1});
  // Skipped when the second argument is nonzero; the first argument is not read here.
  if (keep_background == 0) guest::Call(ctx, sub_000B47B0, {0, 0, 0, 255, 640, 480, 0});
  guest::Call(ctx, sub_000B3FA0, {16, 150});
  guest::Call(ctx, sub_000B3DE0, {0xFFFFFFFF});
  guest::Call(ctx, sub_000B4230, {19});
  guest::Call(ctx, sub_000B3CA0, {24, 24});
  // A nonzero variant word picks the two-line message, zero the six-line one. It is read afresh on
  // each call, so the choice can change between calls.
  if (guest::Read32(kErrorTextVariant) != 0) {
    for (uint32_t line : kShortMessage) guest::Call(ctx, sub_000B3AB0, {guest::Read32(line)});
  } else {
    for (uint32_t line : kLongMessage) guest::Call(ctx, sub_000B3AB0, {guest::Read32(line)});
  }
  // The negative arguments travel as 32-bit two's complement words, so -4 arrives as 0xFFFFFFFC.
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-4)});
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-49)});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076DC0) {
  guest::Call(ctx, sub_00026A00, {0});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076EC0) {
  guest::Call(ctx, sub_000B4230, {128});
  guest::Return(ctx);
}

GUEST_FUNCTION(00076DA0) {
  const uint32_t entry = guest::Call(ctx, sub_000284C0, {kDisplayEntry});
  guest::Call(ctx, sub_000B9FC0, {entry, 2});
  guest::Return(ctx);
}
