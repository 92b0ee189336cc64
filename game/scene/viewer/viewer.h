// The model viewer: a game mode with its own frame loop, a menu of tools
// driven by pad 0, a free-look and orbit camera and the draw handlers of its
// scene. Its records live in guest memory (layouts below).
#pragma once

#include <cstdint>

#include "game/heap/game_heap.h"
#include "game/pads/pad_words.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"

namespace game::scene::viewer {

// ViewerMenuItem (68 bytes, an element of the item pool): +0 flags, +4 its
// link {owner, next (newer), previous (older)}, +16 name (32 bytes), +48
// suffix (8 bytes), +56 data, +60 update handler, +64 close handler.
constexpr uint32_t kItemSize = 68;
constexpr uint32_t kItemFlags = 0, kItemLink = 4, kItemName = 16, kItemSuffix = 48, kItemData = 56,
                   kItemUpdate = 60, kItemClose = 64;
constexpr uint32_t kNameCapacity = 32;
constexpr uint32_t kHomeItem = 1, kSelectMe = 2;
// A link: +0 owner, +4 next, +8 previous.
constexpr uint32_t kLinkOwner = 0, kLinkNext = 4, kLinkPrevious = 8;

// ViewerMenuHead (24 bytes, GameHeap): +0 128, +4 the sentinel link, +16
// item count, +20 selected index (0 the newest item).
constexpr uint32_t kHeadSize = 24;
constexpr uint32_t kHeadSentinel = 4, kHeadCount = 16, kHeadSelected = 20;

constexpr uint32_t kMenuPool = 0x9A7448;  // g_viewer_menu_pool
constexpr uint32_t kMenuPoolItems = 32;

// Entry ids and lists of the viewer's entries.
constexpr uint16_t kMenuEntryId = 11, kCameraEntryId = 12, kLightsEntryId = 13, kModelEntryId = 14,
                   kResourceEntryId = 10;
constexpr uint8_t kMenuList = 10, kCameraList = 11, kLightsList = 12, kModelList = 13,
                  kResourceList = 14;
constexpr uint32_t kEntryObject = 40, kEntryData = 44;

// ViewerCamera (44 bytes, GameHeap): +8 pitch, +12 yaw, +16 distance, +20
// eye, +32 target.
constexpr uint32_t kCameraSize = 44;
constexpr uint32_t kCamPitch = 8, kCamYaw = 12, kCamDistance = 16, kCamEye = 20, kCamTarget = 32;

// Pad 0 as the viewer reads it.
constexpr uint32_t kPad = pads::PlayerState(0);
constexpr uint32_t kPadYawInput = kPad + pads::word::kStickX,
                   kPadPitchInput = kPad + pads::word::kStickY, kPadDistanceUp = kPad + 0x14,
                   kPadDistanceDown = kPad + 0x18, kPadPressed = kPad + pads::word::kRepeat,
                   kPadHeld = kPad + pads::word::kHeld;
constexpr uint32_t kHeldSelector = 0x400, kHeldReverse = 0x100, kHeldFast = 0x200;
constexpr uint32_t kPressedHome = 1, kPressedPrevious = 4, kPressedNext = 8;
// The pressed bits the tools read.
namespace buttons {
constexpr uint32_t kUp = 1, kDown = 2, kLess = 4, kMore = 8, kConfirm = 0x100, kBack = 0x200;
}

constexpr uint32_t kGameHeap = game::heap::kGameHeap;

// Texts of the game image.
constexpr uint32_t kSuffixFormat = 0x148E6C, kMenuLineFormat = 0x148E74, kCameraName = 0x148B08,
                   kBrowserName = 0x148E60, kPickerName = 0x148BE0;

// Routines the viewer hands to the entry lists and the browser to call back.
constexpr uint32_t kHeapRelease = 0x8C180;   // (block): back to the GameHeap
constexpr uint32_t kLightHandler = 0x27340;  // (entry): light set-up

}  // namespace game::scene::viewer

GUEST_DECLARE(000A0390);  // ViewerMenuStart()
GUEST_DECLARE(000A0130);  // ViewerMenuAdd(flags, name, data, update, close) -> item or 0
GUEST_DECLARE(000A0250);  // ViewerMenuRemove(item)
GUEST_DECLARE(000A02A0);  // ViewerMenuFrame(menu entry)
GUEST_DECLARE(000A00D0);  // ViewerMenuRelease(head)
GUEST_DECLARE(0009EF70);  // ViewerCameraSetup()
GUEST_DECLARE(0009E5E0);  // ViewerCameraUpdate(camera entry)
GUEST_DECLARE(0009E910);  // ViewerSceneDraw(camera entry)
GUEST_DECLARE(0009ECB0);  // ViewerModelDraw(entry, pass)
GUEST_DECLARE(0009E950);  // ViewerOverlayDraw(entry)
GUEST_DECLARE(0009EA90);  // ViewerGridDraw(entry)
GUEST_DECLARE(0009FFA0);  // ViewerMode(unused) -> leave word
GUEST_DECLARE(0009FF30);  // ViewerSetup()
GUEST_DECLARE(0009E520);  // ViewerEntryTeardown()
// Entry points into the tear-down: from the loop of list 11, 13, 14 or 16 on.
GUEST_DECLARE(0009E53A);
GUEST_DECLARE(0009E57C);
GUEST_DECLARE(0009E597);
GUEST_DECLARE(0009E599);
GUEST_DECLARE(0009E5B8);
GUEST_DECLARE(0009E5BA);
