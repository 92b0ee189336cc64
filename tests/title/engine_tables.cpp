// The engine's start-up tables: the setting routine's cases, the graphics
// device's default configuration block, the mesh draw's step table and the
// render-state handlers.
#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kSettingCases = 0x16B64;
// Where the engine's start-up finds the device's block (kDeviceBlock).
constexpr uint32_t kDeviceBlockPointer = 0x14BF90;
// The mesh draw's step values 3, 6, ..., 27, 0 by index 0..9, in the order
// of their case bodies.
constexpr uint32_t kStepTable = 0x2673C;
constexpr uint32_t kStepBodies[10] = {0x26700, 0x26706, 0x2670C, 0x26712, 0x26718,
                                      0x2671E, 0x26724, 0x2672A, 0x26730, 0x26736};

// The entry lists' default configuration: P, L, W, a spare byte and the
// release-callback chain. The game sets P and W itself and keeps L: the
// title gives every layer the 64-bit layer masks can name.
constexpr uint32_t kEntryListDefaults = 0x14C834;
constexpr uint8_t kHighestLayer = 62;

// The scene module's kind node, the built-in release-callback group the
// entry lists' set-up appends: four kinds whose release callbacks all drop
// the reference the entry holds on its object, then the draw walk's pass
// masks (every node in every pass).
constexpr uint32_t kSceneKindNode = 0x14C81C;
constexpr uint32_t kSceneKinds = 4;
constexpr uint32_t kDropReference = 0x27300;
constexpr uint32_t kPassMasks = 0x14C828, kPasses = 3;  // up to the entry lists defaults

// The render-state handlers every broadcast calls (the start-up's, the
// overlay's group draw's and each frame's draws'), under every mask: the
// state cache's three invalidations, the colour mirror's reset and the
// pending records' clear. Without them a state set behind the cache (the
// overlay's pass turns depth writes off) stays set while the cache still
// holds the old value, and the models after it draw with it.
constexpr uint32_t kStateHandlers = 0x14C380, kEveryMask = 0xFFFFFFFF;
constexpr uint32_t kStateHandlerBodies[] = {0x1F7C0, 0x1F7E0, 0x1F7F0, 0x20540, 0x20580};

}  // namespace

void WriteEngineTables() {
  const uint32_t callbacks = Room(4 * kSceneKinds);
  for (uint32_t i = 0; i < kSceneKinds; ++i) Put32(callbacks + 4 * i, kDropReference);
  Put32(kSceneKindNode + 4, kSceneKinds);
  Put32(kSceneKindNode + 8, callbacks);
  for (uint32_t n = 0; n < kPasses; ++n) Put32(kPassMasks + 4 * n, 0xFFFFFFFF);
  PutBytes(kEntryListDefaults, {0, kHighestLayer, 0, 0});
  for (uint32_t i = 0; i < 7; ++i) Put32(kSettingCases + 4 * i, kEngineOptionCases[i]);
  Put32(kDeviceBlock + 4, 640 | 480u << 16);
  Put32(kDeviceBlockPointer, kDeviceBlock);
  for (uint32_t i = 0; i < 10; ++i) Put32(kStepTable + 4 * i, kStepBodies[i]);
  uint32_t at = kStateHandlers;
  for (uint32_t handler : kStateHandlerBodies) {
    Put32(at, kEveryMask);
    Put32(at + 4, handler);
    at += 8;
  }
}

}  // namespace title
