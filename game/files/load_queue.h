// The background load queue: whole files are read over several frames, one
// file operation per frame, by the loader step that every frame loop calls
// first. A caller asks by name and gets -1 until the file is in memory.
//
// LoadRequest (a FreeListPool element holds a 4-byte link, then this): +0
// kind and state bits, +4 node {owner, next, previous}, +16 data block, +20
// frames to wait, +24 read offset, +28 size, +32 phase, +36 cache group
// flags, +40 FileRecord (44 bytes), +84 name (64 bytes).
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::files::queue {

constexpr uint32_t kInUse = 0x9A60C8;     // s16
constexpr uint32_t kCapacity = 0x9A60CA;  // s16
constexpr uint32_t kPool = 0x9A60CC;
constexpr uint32_t kMarker = 0x9A60D0;
constexpr uint32_t kWorker = 0x9C1260;  // +16 the current request
constexpr uint32_t kCurrent = kWorker + 16;

constexpr uint32_t kRequestSize = 148;
constexpr uint32_t kBits = 0;
constexpr uint32_t kNode = 4;
constexpr uint32_t kData = 16;
constexpr uint32_t kWait = 20;
constexpr uint32_t kOffset = 24;
constexpr uint32_t kSize = 28;
constexpr uint32_t kPhase = 32;
constexpr uint32_t kGroup = 36;
constexpr uint32_t kRecord = 40;
constexpr uint32_t kName = 84;
constexpr uint32_t kNameChars = 63;

constexpr uint32_t kIntoGame = 0x02;
constexpr uint32_t kIntoTop = 0x04;
constexpr uint32_t kIntoEngine = 0x08;
constexpr uint32_t kIntoCache = 0x20;
constexpr uint32_t kSizeQuery = 0x80;
constexpr uint32_t kKinds = 0x3F;
constexpr uint32_t kDone = 0x100;
constexpr uint32_t kPollError = 0x200;

constexpr uint32_t kFramesBeforeStart = 2;

// Names the cache loads refuse (game data).
constexpr uint32_t kRefusedNames[2] = {0x144FC4, 0x142C0C};

// The disc-error status tables (game data): a byte per status -1..11 at
// kStatusBytes + status selects an outcome of the table at kOutcomes.
constexpr uint32_t kStatusBytes = 0x76D85;
constexpr uint32_t kOutcomes = 0x76D68;

}  // namespace game::files::queue

GUEST_DECLARE(00078E20);  // RequestQueueInit(slots)
GUEST_DECLARE(00078F60);  // RequestCreate(name) -> request
GUEST_DECLARE(00078CE0);  // RequestFind(name) -> request or 0
GUEST_DECLARE(00078EA0);  // RequestRelease(request)
GUEST_DECLARE(00078EF0);  // RequestClearAll()
GUEST_DECLARE(00078CA0);  // RequestPendingCount() -> count
GUEST_DECLARE(00078FF0);  // RequestLoadGame(name) -> block, 0 or -1
GUEST_DECLARE(00079050);  // RequestLoadTop(name) -> block, 0 or -1
GUEST_DECLARE(000790B0);  // RequestLoadEngine(name) -> block, 0 or -1
GUEST_DECLARE(00079110);  // RequestLoadToCache(name, group) -> size, 0 or -1
GUEST_DECLARE(00078A20);  // LoaderWork(state, suspend) -> 0
GUEST_DECLARE(00078D70);  // LoaderStep() -> 0, or 1 after the error screen
GUEST_DECLARE(00076CC0);  // LoaderStatus(status) -> 0 or 1
GUEST_DECLARE(00076DD0);  // DiscErrorScreen(kind, keepBackground)
GUEST_DECLARE(00076DC0);  // DiscErrorPrepare()
GUEST_DECLARE(00076EC0);  // DiscErrorEnd()
GUEST_DECLARE(00076DA0);  // OverlayDrawNow()
