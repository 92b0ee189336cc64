// The game-state block the mode loops share, cleared once at start-up, and
// the defaults of the two option records (A: the debug and display
// settings, B: the player's options, unlocks and records, saved with the
// save image).
#include "game/actors/actor_steps.h"
#include "game/main/game_main.h"
#include "game/match_setup/neighbours.h"
#include "game/pads/vibration.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"

GUEST_DECLARE(000327E0);  // MatrixIdentity(matrix)
GUEST_DECLARE(0005A6E0);  // (): the ranking tables back to their defaults

using namespace game::main;

namespace {

constexpr uint32_t kStateBlock = 0x9BFB40, kStateBlockWords = 1245;
constexpr uint32_t kStateBlockB = 0x9BFAA0, kStateBlockBWords = 16;
constexpr uint32_t kStateMatrix = 0x9BFB40;

void Set16(uint32_t record, uint32_t offset, uint16_t value) {
  guest::Write16(record + offset, value);
}
void Set16s(uint32_t record, uint32_t first, uint32_t last, uint16_t value) {
  for (uint32_t offset = first; offset <= last; offset += 2) Set16(record, offset, value);
}

}  // namespace

GUEST_FUNCTION(0007C0E0) {
  guest::Fill(kStateBlock, 0, 4 * kStateBlockWords);
  guest::Fill(kStateBlockB, 0, 4 * kStateBlockBWords);
  guest::Call(ctx, sub_000327E0, {kStateMatrix});
  guest::Write32(0x9C0EA0, 0);
  guest::Write32(0x9C0EA4, 1);
  guest::Write32(0x9C0EA8, 1);
  guest::Write32(0x9C0EAC, 0);
  guest::Write32(kLoaderFlags, 0);
  guest::Write32(0x9BFAA0, 4);
  guest::Write32(0x9BFAA4, 1);
  guest::Write32(0x9BFAA8, 0);
  guest::Write32(0x9BFAD4, 0);
  guest::Write32(0x9BFAD8, 0);
  guest::Return(ctx);
}

// The routine the option code hands its results to does nothing, and the
// value it is handed is always 0.
GUEST_FUNCTION(0007C150) {
  const uint32_t r = guest::Arg(ctx, 0);
  guest::Write32(r, 0);
  Set16(r, 4, 3);
  Set16(r, 6, 0);
  Set16s(r, 8, 12, 100);
  Set16s(r, 14, 26, 1);
  Set16(r, 28, 0);
  for (uint32_t offset : {32u, 36u, 40u, 44u}) guest::Write32(r + offset, 0);
  const uint16_t from_48[] = {3, 2, 3, 2, 3, 1, 128};
  for (uint32_t i = 0; i < 7; ++i) Set16(r, 48 + 2 * i, from_48[i]);
  Set16s(r, 62, 70, 1);
  Set16s(r, 72, 82, 0);
  guest::Write32(r + 84, 0);
  Set16(r, 88, 0);
  Set16(r, 90, 0);
  guest::Call(ctx, sub_00052F40, {0});
  guest::Call(ctx, sub_0005A6E0, {0});
  Set16(r, 6, 0);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007C2E0) {
  const uint32_t r = guest::Arg(ctx, 0);
  Set16(r, 0, 2);
  guest::Write8(r + 2, 9);
  guest::Write8(r + 3, 0);
  guest::Write32(r + 4, 508);
  Set16(r, 8, 0);
  Set16(r, 10, 10);
  Set16s(r, 20, 26, 1);
  Set16s(r, 28, 42, 0);
  Set16(r, 46, 1);
  guest::Return(ctx);
}

GUEST_FUNCTION(0007C260) {
  const uint32_t r = guest::Arg(ctx, 0);
  guest::Call(ctx, sub_0003FB60, {r});
  for (uint32_t port : {0u, 1u}) {
    const int32_t on = static_cast<int16_t>(guest::Read16(r + 72 + 2 * port));
    guest::Call(ctx, sub_0007B5C0, {port, static_cast<uint32_t>(on)});
  }
  const auto option = [r](uint32_t offset) {
    return static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<int16_t>(guest::Read16(r + offset))));
  };
  guest::Call(ctx, sub_000C1A30, {option(12)});
  guest::Call(ctx, sub_000C1AB0, {option(10)});
  Set16(r, 6, 0);
  guest::Return(ctx);
}
