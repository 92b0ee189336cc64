// The frame of the game's run: SystemInit prepares the console side before
// anything else; FrameBegin opens every frame of the mode loops and
// WholeFrame draws a complete frame for screens outside them; the overlay
// functions make, draw and remove the two-dimensional layer every mode draws
// over its scene; GameHalt ends the game. The memory diagnostics beside them
// show what the debug display level allows. All of it runs on the game's
// main guest thread.
#pragma once

#include <cstdint>

#include "game/files/loader_flags.h"
#include "game/match_setup/setup_block.h"
#include "runtime/cpu/guest_function.h"

namespace game::system {

constexpr uint32_t kPresentParameters = 0x9BF8E0;  // 68 bytes
constexpr uint32_t kPresentParameterBytes = 68;
constexpr uint32_t kLibraryFlag = 0x9BED6C;  // 16 bytes cleared from here
constexpr uint32_t kDevice = 0x9BED70;
constexpr uint32_t kBackBuffer = 0x9BED74;
constexpr uint32_t kDepthSurface = 0x9BED78;
constexpr uint32_t kRenderTarget = 0x9BED7C;
constexpr uint32_t kFrameCounter = 0x9BFB78;
constexpr uint32_t kOverlayView = 0x9A60E0;
constexpr uint32_t kDebugLevel = match_setup::kOptionsALevel;    // s16
constexpr uint32_t kDebugOptions = match_setup::kOptionsAFlags;  // byte: bit 6 lets the panels show
constexpr uint32_t kPanelsAllowed = 0x40;
constexpr uint32_t kGameFlags = game::files::kLoaderFlags;  // byte
constexpr uint32_t kSuppressDisplayList = 0x9BFB7C;

// The two-dimensional overlay's per-frame state.
constexpr uint32_t kFramePoolBase = 0x9A7574;
constexpr uint32_t kFramePoolCursor = 0x9A7578;
constexpr uint32_t kFramePoolUsed = 0x9A757C;
constexpr uint32_t kFramePoolItems = 0x9A7580;
constexpr uint32_t kSpriteLayers = 0x9A751C;  // first and last item words of eight layers
constexpr uint32_t kSpriteLayerBytes = 0x40;
constexpr uint32_t kDisplayList = 0x9A75B4;
constexpr uint32_t kOverlayWord = 0x9A759C;
constexpr uint32_t kOverlayRecord = 0x9A75A0;
constexpr uint32_t kOverlayWordB0 = 0x9A75B0;

// The memory-bar record the layer's batch draw shows.
constexpr uint32_t kBarRecord = 0x9A6178;
constexpr uint32_t kBarList = 0x9A6200;

// The batch-list callbacks the layer adds and removes (addresses the list stores).
constexpr uint32_t kMemoryBarsCallback = 0x795E0;
constexpr uint32_t kFadeBatchCallback = 0x286C0;

}  // namespace game::system

GUEST_DECLARE(00079500);  // SystemInit()
GUEST_DECLARE(00079520);  // GameHalt(): never returns
GUEST_DECLARE(000791B0);  // ModeStartStep()
GUEST_DECLARE(000791D0);  // FrameBegin() -> 0
GUEST_DECLARE(00079220);  // WholeFrame()
GUEST_DECLARE(000795B0);  // LoaderWaitStep()
GUEST_DECLARE(00079350);  // OverlayViewCreate() -> view
GUEST_DECLARE(00079440);  // OverlaySetup()
GUEST_DECLARE(00079480);  // OverlayTeardown()
GUEST_DECLARE(000794E0);  // OverlayDraw(flags)
GUEST_DECLARE(000795E0);  // MemoryBarsBuild(...) -> the bar record or 0
GUEST_DECLARE(000798B0);  // StatusReport(force) -> task count
GUEST_DECLARE(00016D00);  // PoolReport()
