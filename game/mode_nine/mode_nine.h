// The two programs of the main loop's mode 9: the direct match program and
// the viewer. The viewer is a handful of entries of the entry lists (a state
// entry with four text pages, a free camera, one entry per model and the
// lights) whose data blocks live on the GameHeap; their layouts are below.
#pragma once

#include <cstdint>

#include "game/heap/game_heap.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace mode_nine {

// Guest globals of the programs.
constexpr uint32_t kViewerArgument = 0x9A7244;  // i32; -1 while the match program runs
constexpr uint32_t kLoopResult = 0x9BFB8C;      // i32; negative ends the frame loop
constexpr uint32_t kLoopWord = 0x9BFB90;        // cleared with the loop result
constexpr uint32_t kGameHeap = game::heap::kGameHeap;
constexpr uint32_t kPauseWord = pads::pause::kWord;  // i16, 0 while the game runs

// GameOptions A (game/match_setup/setup_block.h). wNN is its 16-bit field
// at kOptions + 0xNN, numbered from 0x20 bytes before the record (w56 is the
// field +0x36).
constexpr uint32_t kOptions = match_setup::kOptionsA - 0x20;
constexpr uint32_t kFirstOption = match_setup::kOptionsALevel;  // i16; 0 locks the page buttons
constexpr uint32_t kDrawOptions = match_setup::kOptionsADrawOptions;  // byte; bit 1: overlays
inline constexpr uint32_t Option(uint32_t nn) {
  return kOptions + nn;
}

// Pads: port 0's stick and triggers and its button byte; the combined
// record's held, blocking and one-shot words.
constexpr uint32_t kStickX = pads::PlayerState(0) + 12, kStickY = pads::PlayerState(0) + 16,
                   kTriggerLeft = pads::PlayerState(0) + 20,
                   kTriggerRight = pads::PlayerState(0) + 24;
constexpr uint32_t kPortButtons = pads::PlayerState(0) + pads::word::kPressed;
constexpr uint32_t kHeldSteps = pads::combined::kRepeat, kHeldWord = pads::combined::kHeld,
                   kOneShots = pads::combined::kPressed;
constexpr uint32_t kSelectorBlock = 0xF;  // low bits of kHeldWord that block the selectors

// Entries: ids, lists, and the record fields the viewer sets.
constexpr uint32_t kCameraId = 0, kLightId = 0x6000, kModelId = 0x8000, kStateId = 0x9000;
constexpr uint32_t kEntryKindByte = 6, kEntryStep = 7, kEntryObject = 40, kEntryData = 44,
                   kEntryRelease = 48, kEntryLayers = 32, kEntryLayersHigh = 36;
constexpr uint32_t kViewKind = 0x9C3B59, kLightKind = 0x9C3B5A, kModelKind = 0x9C3B5B;
// The state and camera entries' release routine, which frees their block.
constexpr uint32_t kBlockRelease = 0x8C180;

// ViewerState (252 bytes): four MenuSelectionRecords and the selections the
// pages share.
namespace state {
constexpr uint32_t kSize = 252;
constexpr uint32_t kNodeRecord = 0, kMotionRecord = 28, kItemRecord = 56, kResourceRecord = 84;
constexpr uint32_t kUnread168 = 168;
constexpr uint32_t kFollowedNode = 172;  // scene node the camera target follows, or 0
constexpr uint32_t kChosenNode = 176;    // second copy, set and cleared with it
constexpr uint32_t kItem = 180;          // current item record, or 0
constexpr uint32_t kResourceData = 184;  // data of the current resource, or 0
constexpr uint32_t kPage = 188;          // i16, 0..5
constexpr uint32_t kModel = 190;         // i16, index into the live instances
constexpr uint32_t kNode = 192;          // i16, -1: none
constexpr uint32_t kKind = 194;          // i16, value group 0..2
constexpr uint32_t kFollow = 196;        // i16, bit 0 makes the target follow
constexpr uint32_t kMotion = 198;        // i16, 0..2457
constexpr uint32_t kSwitches = 200;      // 4 x i16 at +200, +202, +204, +206
constexpr uint32_t kSpeed = 208;         // i16, -999..999
constexpr uint32_t kItemNumber = 210;    // i16
constexpr uint32_t kResource = 234;      // i16
constexpr uint32_t kEntry = 236, kSubEntry = 238, kFourth = 240;  // i16 each
}  // namespace state

// MenuSelectionRecord fields the viewer writes.
constexpr uint32_t kRecordNavigation = 5, kRecordOwner = 16;

// ViewerCamera (44 bytes): the wanted view the real one blends towards.
namespace cam {
constexpr uint32_t kSize = 44;
constexpr uint32_t kMode = 4;     // i16, 0..6
constexpr uint32_t kEye = 8;      // 3 floats
constexpr uint32_t kTarget = 20;  // 3 floats
constexpr uint32_t kBlend = 32;   // float
constexpr uint32_t kFov = 36;     // float
constexpr uint32_t kRoll = 40;    // float
}  // namespace cam

// ViewerModel (56 bytes; only these fields are written).
namespace model {
constexpr uint32_t kSize = 56;
constexpr uint32_t kFallSpeed = 28, kSpin = 40, kInstance = 48, kPlayer = 52;
// The model entries' release routine, which frees the block with its player.
constexpr uint32_t kRelease = 0x8C1A0;
constexpr uint32_t kPlayerParts = 4, kPlayerPartBytes = 64;
}  // namespace model

// Grid counters of the model layout and the item search's globals.
constexpr uint32_t kGridColumn = 0x9A722C, kGridLayer = 0x9A7230, kGridRow = 0x9A7234;
constexpr uint32_t kItemCount = 0x9A7238, kItemFound = 0x9A723C, kItemWanted = 0x9A7240;

// Routines of subsystems not built yet, reached by guest address.

// Order-list routines the entries are linked with.
constexpr uint32_t kViewRoutine = 0x6D810, kNodeRoutine = 0x27360, kLightRoutine = 0x72700;

// A guest routine's result as a signed word.
inline int32_t Signed(uint32_t v) {
  return static_cast<int32_t>(v);
}
// A 16-bit field, and the same value sign-extended as it is passed on.
inline int16_t S16(uint32_t at) {
  return static_cast<int16_t>(guest::Read16(at));
}
inline uint32_t Wide(int16_t v) {
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}
// Option word wNN, sign-extended.
inline uint32_t OptionWord(uint32_t nn) {
  return Wide(S16(Option(nn)));
}

// The current model of the motion and item pages, or 0 when there is none
// (the selection is then reset) or the model index is out of range (the
// message is ignored and the index kept); the node index is brought into
// range.
uint32_t PageModel(X86Context& ctx, uint32_t state);

// The viewer's camera entry, or 0. The scene's view entry, which another
// mode may leave live, shares its id and list and comes first; the
// camera is the entry of that id whose release routine is the viewer's.
uint32_t CameraEntry();
// Its ViewerCamera, or 0.
uint32_t CameraBlock();

}  // namespace mode_nine

// The programs.
GUEST_DECLARE(0008CBD0);  // (flags) -> loop result: the direct match program
GUEST_DECLARE(0008F6E0);  // (argument) -> loop result: the viewer program
// The state entry, its pages' print helpers and draw routines.
GUEST_DECLARE(0008F580);  // () creates the state entry
GUEST_DECLARE(0008EC20);  // (entry) frame handler
GUEST_DECLARE(0008EED0);  // (entry, pass) order-list routine
GUEST_DECLARE(0008C180);  // (block) frees a block to the GameHeap
GUEST_DECLARE(0008C1A0);  // (ViewerModel) frees its player, then it
GUEST_DECLARE(0008CEF0);  // (3 floats) prints them
GUEST_DECLARE(0008CF20);  // (3 floats) prints them scaled
GUEST_DECLARE(0008CF60);  // (4 floats) prints them
GUEST_DECLARE(0008CEC0);  // (source, destination) copies words +28..+40
GUEST_DECLARE(0008D040);  // (position, 4 words) target marker
GUEST_DECLARE(0008D0A0);  // () overlay
GUEST_DECLARE(0008D0F0);  // () overlay
GUEST_DECLARE(0008CF90);  // eax = scene node: node marker
// The camera.
GUEST_DECLARE(0008D790);  // () creates the camera entry
GUEST_DECLARE(0008D6A0);  // () -> configured CameraView
GUEST_DECLARE(0008D340);  // (entry) frame handler
GUEST_DECLARE(0008D150);  // esi = ViewerCamera, edi = CameraView: blend
GUEST_DECLARE(0008BDB0);  // eax = camera, edi = out: right vector
GUEST_DECLARE(0008BE00);  // ecx = camera; (a, b): orbit
GUEST_DECLARE(0008BFA0);  // ecx = camera; (ignored, step): move along the view
GUEST_DECLARE(0008C080);  // eax = camera; (x, y): pan
GUEST_DECLARE(0008C030);  // ecx = camera; (ignored, step): field of view
// Models and lights.
GUEST_DECLARE(0008DCF0);  // () loads the models and lights of the argument
GUEST_DECLARE(0008DA50);  // eax = first; (name, mode)
GUEST_DECLARE(0008DA85);  // the per-model loop of sub_0008DA50
GUEST_DECLARE(0008D900);  // (entry) model frame handler
GUEST_DECLARE(0008D840);  // (name) creates the light entries
GUEST_DECLARE(0008C1D0);  // eax = source, ecx = destination; (suffix)
// Pages.
GUEST_DECLARE(0008DFE0);  // (state, message) node page
GUEST_DECLARE(0008DED0);  // eax = ModelNode, ecx = out; (kind)
GUEST_DECLARE(0008DF50);  // eax = ModelNode, ecx = in; (kind)
GUEST_DECLARE(0008EFA0);  // (state, message) motion page
GUEST_DECLARE(0008C340);  // (state, message) item page
GUEST_DECLARE(0008C840);  // (state, message) resource page
GUEST_DECLARE(0008C250);  // (node, argument, relation) counts item records
GUEST_DECLARE(0008C2A0);  // (node, argument, relation) counts and finds
GUEST_DECLARE(0008C300);  // (root, number) -> item record or 0
