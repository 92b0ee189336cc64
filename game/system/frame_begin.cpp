// The frame begin of the mode loops, the whole frame of screens outside
// them and the loading-screen hook of the loader step. Within a frame the
// cosmetic random seed is in use only for the clear, the layer and the tasks
// of priorities 25 to 29, so that their draws leave the gameplay sequence
// alone.
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/random/lcg_random.h"
#include "game/render_device/render_device.h"
#include "game/sound/music.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/tasks/task_ring.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"

using namespace game::system;

namespace {

constexpr uint32_t kClearScreen = 0x16C50;  // (mode)
constexpr uint32_t kCosmeticTasks = 25, kCosmeticTasksEnd = 30;
constexpr uint8_t kLoadingScreenMask = 0x14, kLoadingScreenOn = 0x10;

void Seed(uint32_t seed) {
  guest::Write32(random_numbers::kSeedSelector, seed);
}

// Steps 1 to 6: the counter, the clear, the layer and the cosmetic tasks.
void Open(X86Context& ctx) {
  guest::Write32(kFrameCounter, guest::Read32(kFrameCounter) + 1);
  Seed(random_numbers::kCosmeticSeed);
  guest::CallAddress(ctx, kClearScreen, {0});
  guest::Call(ctx, sub_000794E0, {0});
  guest::Call(ctx, sub_00016C80);
  guest::Call(ctx, sub_0007BE80, {kCosmeticTasks, kCosmeticTasksEnd});
}

// Steps 7 to 10: the gameplay seed and the overlay's per-frame state.
void Close() {
  Seed(random_numbers::kGameplaySeed);
  guest::Write32(kFramePoolCursor, guest::Read32(kFramePoolBase));
  guest::Write32(kFramePoolUsed, 0);
  guest::Write32(kFramePoolItems, 0);
  guest::Fill(kSpriteLayers, 0, kSpriteLayerBytes);
  if (const uint32_t list = guest::Read32(kDisplayList)) {
    const uint32_t start = guest::Read32(list + 40);
    guest::Write32(list + 44, start);
    guest::Write32(list + 12, guest::Read32(list + 20));
    guest::Write32(list + 16, guest::Read32(list + 24));
    guest::Write32(list + 28, 0);
    if (guest::Read32(kSuppressDisplayList) == 0 && start != 0) guest::Write8(start, 0);
  }
  guest::Write32(kOverlayWord, 0);
  if (const uint32_t record = guest::Read32(kOverlayRecord)) {
    for (uint32_t offset : {4u, 8u, 12u, 16u}) guest::Write32(record + offset, 0);
    guest::Write8(record, guest::Read8(record) & ~1u);
  }
  guest::Write32(kOverlayWordB0, 0);
}

}  // namespace

GUEST_FUNCTION(000791B0) {
  guest::Call(ctx, sub_0007AA50, {0});
  Seed(random_numbers::kGameplaySeed);
  guest::Return(ctx);
}

GUEST_FUNCTION(000791D0) {
  Open(ctx);
  Close();
  ctx.eax = 0;
  guest::Return(ctx);
}

GUEST_FUNCTION(00079220) {
  Open(ctx);
  guest::Call(ctx, sub_00026C60, {0});
  game::files::Diagnostic(ctx, {});
  Close();
  guest::Return(ctx);
}

GUEST_FUNCTION(000795B0) {
  if ((guest::Read8(kGameFlags) & kLoadingScreenMask) == kLoadingScreenOn) {
    guest::Call(ctx, sub_000C20B0);
    if (guest::Call(ctx, sub_00078CA0) == 0) {
      guest::Call(ctx, sub_00079220);
      guest::Call(ctx, sub_000C20E0);
    }
  }
  guest::Return(ctx);
}
