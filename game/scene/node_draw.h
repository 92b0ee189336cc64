// Drawing one SceneNode: its class's slot 7 turns the world matrix into a
// model-view matrix (with four billboard kinds), slot 8 draws the attached
// draw lists for one pass. Passes 2 and 4 may be queued as DeferredDraw
// records instead, sorted by view depth and drawn after the scene by the
// renderer's flush.
//
// DeferredDraw (72 bytes): +0 model-view 3x4 (+44 the view depth), +48
// MatrixRecord holding the view used or 0, +52 node (not counted), +56 draw
// parameter, +60 next on the pass-4 list, +64 next on the pass-2 list, +68
// next on the list of all records.
//
// Emitter nodes (kEmitter) hold event records at +24: +0 next, +4 word (bit
// 31 pending, bits 0..5 kind, 6..29 id), fired once through the hook.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::scene::draw {

constexpr uint32_t kDeferredPool = 0x9A1ABC;
constexpr uint32_t kEventHook = 0x9A1AE8;  // hook(0, kind, id, node) or 0
constexpr uint32_t kDeferring = 0x9A1AF0;  // passes 2 and 4 are queued
constexpr uint32_t kSorting = 0x9A1AF4;    // the flush sorts the pass lists
constexpr uint32_t kAllHead = 0x9A1AF8;
constexpr uint32_t kPass4Head = 0x9A1AFC, kPass4Count = 0x9A1B00;
constexpr uint32_t kPass2Head = 0x9A1B04, kPass2Count = 0x9A1B08;
constexpr uint32_t kDrawItem = 0x9A1B10;  // the draw list being drawn
constexpr uint32_t kTails = 0x14B6D0;     // link to fill next: all, pass 4, pass 2

constexpr uint32_t kRecordSize = 72;
constexpr uint32_t kRecordView = 48, kRecordNode = 52, kRecordParam = 56, kRecordNext4 = 60,
                   kRecordNext2 = 64, kRecordNextAll = 68;
constexpr uint32_t kDepth = 44;

// Node flags of drawing.
constexpr uint32_t kPass1 = 0x40000, kPass2 = 0x80000, kPass4 = 0x100000;
constexpr uint32_t kBillboardMask = 0xE00, kBillboardFull = 0x200, kBillboardAboutY = 0x400,
                   kBillboardAboutX = 0x600, kScreenSprite = 0x800;
constexpr uint32_t kFaceEye = 0x2000, kLit = 0x10000;
constexpr uint32_t kSkipLights = 0x4000000;  // in the draw parameter

// Billboard reference vectors and the report of an unknown mode.
constexpr uint32_t kFullReference = 0x14B700, kAboutYReference = 0x14B6E0,
                   kAboutXReference = 0x14B6F0;
constexpr uint32_t kReportSource = 0x13FDAC, kReportText = 0x13FDE0, kReportLine = 358;

// DrawList fields.
constexpr uint32_t kDrawListNext = 4, kDrawListFlags = 20;

// Class slots of the node family used here.
constexpr uint32_t kModelViewSlot = 7, kDrawSlot = 8;

}  // namespace game::scene::draw

GUEST_DECLARE(000153F0);  // (node, view or 0, pass mask, parameter)
GUEST_DECLARE(000151F0);  // ebx node, ecx mask; (view or 0, parameter): the passes
GUEST_DECLARE(00015110);  // slot 7: (node, view, out) -> out
GUEST_DECLARE(00014E70);  // eax V, edi out; (node): full billboard
GUEST_DECLARE(00014BA0);  // eax V, esi out; (node): about local y
GUEST_DECLARE(00014CF0);  // eax V, edx node, esi out: about local x
GUEST_DECLARE(00015020);  // esi V; (node, out): screen sprite
GUEST_DECLARE(00014910);  // slot 8: (node, view, model-view, pass, parameter)
GUEST_DECLARE(000149B0);  // (head, count, link offset) -> head, sorted by +44
GUEST_DECLARE(00014AB0);  // frees every queued record and empties the lists
GUEST_DECLARE(00014B30);  // (deferring, sorting)
GUEST_DECLARE(00014B50);  // (emitter hook)
GUEST_DECLARE(00015470);  // (draw item)
GUEST_DECLARE(000147F0);  // registers the deferred-draw pool
GUEST_DECLARE(00014810);  // (ignored, state): the camera program's render states
