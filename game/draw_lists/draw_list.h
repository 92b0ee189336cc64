// Draw lists: one model and one mesh chain drawn together, chained to each
// other under a scene node; and the deferred draw of the objects the scene
// pass registered instead of drawing them.
//
// DrawList (24 bytes): +0 class, +4 next DrawList, +8 model or 0, +12 first
// mesh or 0, +16 ValueNode or 0, +20 flags (0x1 hidden; 0x2, 0x4, 0x8 the
// draw pass, from the model's pass type). DrawListData (loaded data): +0
// class key, +4 next DrawListData, +8 model source, +12 mesh source.
//
// Registration entry (from the scene pass): +44 float sort key, +48 matrix
// record or 0 (the current view's matrix), +52 object (its class slot 8 draws
// it), +56 its parameter, +60 next of the first list, +64 next of the second.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::draw_lists {

constexpr uint32_t kDrawListClass = 0x14B790;
constexpr uint32_t kCategory = 0x13FD5C, kClassName = 0x13FE28;
constexpr uint32_t kDescriptorSize = 72, kInstanceSize = 24;
constexpr uint32_t kClassOverride = 0x9A17DC;
constexpr uint32_t kSlotDraw = 5, kSlotInitialise = 6;

constexpr uint32_t kNext = 4, kModel = 8, kMeshes = 12, kValueNode = 16, kFlags = 20;
constexpr uint32_t kPassBits = 0xE;
constexpr uint32_t kDataKey = 0, kDataNext = 4, kDataModel = 8, kDataMeshes = 12;
constexpr uint32_t kSkipModel = 0x4000000;  // option: meshes only
constexpr uint32_t kModelDrawEndSlot = 10;

// Model pass types and the pass bits they give.
constexpr uint32_t kPassType = 0x60000000;
constexpr uint32_t kAssertFile = 0x13FDFC, kAssertText = 0x13FD58, kAssertLine = 319;

// The deferred draw.
constexpr uint32_t kDeferredMode = 0x9A1AF0, kSortRequest = 0x9A1AF4;
constexpr uint32_t kFirstHead = 0x9A1AFC, kFirstCount = 0x9A1B00;
constexpr uint32_t kSecondHead = 0x9A1B04, kSecondCount = 0x9A1B08;
constexpr uint32_t kFirstLink = 60, kSecondLink = 64;
constexpr uint32_t kEntryMatrix = 48, kEntryObject = 52, kEntryParameter = 56;
constexpr uint32_t kViewMatrixOffset = 84;
constexpr uint32_t kObjectDrawSlot = 8;
constexpr uint32_t kFirstPass = 4, kSecondPass = 2;

}  // namespace game::draw_lists

GUEST_DECLARE(000157E0);  // registers the DrawList class
GUEST_DECLARE(000156B0);  // (DrawListData) -> DrawList or 0
GUEST_DECLARE(000155D0);  // slot 5 (list, matrix, third, options): draw
GUEST_DECLARE(00015700);  // slot 6 (list, record) -> 0
GUEST_DECLARE(00015650);  // slot 2 (list): release
GUEST_DECLARE(00015680);  // slot 4 (class): reset
GUEST_DECLARE(00015480);  // (list, bits): flags set
GUEST_DECLARE(000154A0);  // (list, bits): flags cleared
GUEST_DECLARE(000154C0);  // (first list, model entries, mesh entries)
GUEST_DECLARE(00015520);  // (first list, value, options): animation restarted
GUEST_DECLARE(00015590);  // (first list, first DrawListData): nodes bound
GUEST_DECLARE(00013320);  // the deferred draw
GUEST_DECLARE(00014A70);  // the registration lists sorted on request
