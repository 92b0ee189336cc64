// Models: the materials and pixel shading of one drawable object, and the
// stage records with their constant colours that its draw set-up applies.
//
// ModelClass instance (32 bytes): +0 class, +4 model flags (also the set-up
// flags word of the draw-state code), +8 first Material, +12 ModelColourRecord
// (20 bytes: colours 0, 1, 2 as u32 with components in bytes 0..2, +12 float
// value, +16 float draw value), +16 DrawStateRecord (36 bytes) or 0, +20
// ValueNode or 0, +24 first StageRecord or 0, +28 first node of the model's
// node list (the ConstNodes its stages read) or 0.
//
// Model source record (loaded data): +0 class key, +4 flags, +8 first
// MaterialDescription, +12 ModelColourRecord or 0, +20 DrawStateRecord or 0.
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::model {

constexpr uint32_t kModelClass = 0x14C070;
constexpr uint32_t kCategory = 0x13FCDC, kClassName = 0x140B08;
constexpr uint32_t kDescriptorSize = 84, kInstanceSize = 32;

// Instance fields.
constexpr uint32_t kFlags = 4, kMaterials = 8, kColours = 12, kDrawState = 16, kValueNode = 20,
                   kRecords = 24, kNodes = 28;
// Source record fields.
constexpr uint32_t kSrcKey = 0, kSrcFlags = 4, kSrcMaterials = 8, kSrcColours = 12,
                   kSrcDrawState = 20;
constexpr uint32_t kColourBytes = 20, kDrawStateBytes = 36;

// Model flags.
constexpr uint32_t kInputCount = 0x3, kTextureFirst = 0x4, kSecondColour = 0x8,
                   kSharedFront = 0x1000, kAlphaMode = 0x6000, kSharedList = 0x4000000,
                   kPassType = 0x60000000;

// Class slots beyond RootClass's.
constexpr uint32_t kSlotDrawSetUp = 5, kSlotInitialise = 6, kSlotGraph = 7, kSlotApply = 8,
                   kSlotSink = 9, kSlotDrawEnd = 10;

// Shared words.
constexpr uint32_t kClassOverride = 0x9A1E80;
constexpr uint32_t kCurrentModel = 0x9A1E84;
constexpr uint32_t kFrontMaterial = 0x9A1E88;
constexpr uint32_t kSharedMaterials = 0x9A1E8C;

// Material fields the model reads: +8 next, +12 (255: builds nothing), +76
// texture-coordinate kind (low four bits) and pass bits, +88 front-material
// switch, +100 ValueNode.
constexpr uint32_t kMatNext = 8, kMatStage = 12, kMatKind = 76, kMatFrontSwitch = 88,
                   kMatValueNode = 100;
constexpr uint32_t kMatGraphSlot = 7;

// Constant colours: ids of registers 0..3 and 4..7, the scale of float and
// double components, and the four-entry table of the scalar readers.
constexpr uint32_t kRegisterIds = 0x14C618, kTempRegisterIds = 0x14C628;
constexpr uint32_t kFloatScale = 0x1409C4, kDoubleScale = 0x140AC0;
constexpr uint32_t kScalarFormats = 0x2191C;
constexpr uint32_t kBroadcastMask = 16;
constexpr uint32_t kRecordBytes = 120;

// The value sink a material hands its value node.
constexpr uint32_t kMaterialSink = 0x23C00;

// A model's material chain for one build or draw: the shared list behind the
// last material when the flags ask for it, the shared front material in
// front. Undo() takes the shared list off again.
class MaterialChain {
 public:
  MaterialChain(uint32_t model, uint32_t flags);
  uint32_t first() const { return first_; }
  void Undo();

 private:
  uint32_t first_ = 0;
  uint32_t linked_at_ = 0;  // the link word the shared list was stored in
};

}  // namespace game::model

GUEST_DECLARE(00021930);  // (first StageRecord, first ConstNode): stages applied
GUEST_DECLARE(00021630);  // eax first ConstNode: constant registers handed off
GUEST_DECLARE(00021B20);  // (first StageRecord): every record freed
GUEST_DECLARE(00023BD0);  // (first part, target, flags): parts' ValueNodes restarted
GUEST_DECLARE(0001B4A0);  // registers ModelClass
GUEST_DECLARE(0001B430);  // (source) -> model or 0
GUEST_DECLARE(0001B480);  // (model or 0): destroyed
GUEST_DECLARE(0001B0B0);  // (model) -> record count: graph built and compiled
GUEST_DECLARE(0001B1B0);  // slot 5 (model, draw flags): draw set-up
GUEST_DECLARE(0001B3A0);  // slot 6 (model, source) -> 0
GUEST_DECLARE(0001AA90);  // slot 7 (model, chain, node-list address) -> root
GUEST_DECLARE(0001B180);  // slot 8 (model, chain, flags)
GUEST_DECLARE(0001A8B0);  // slot 9 (model, selector, value address)
GUEST_DECLARE(0001B280);  // slot 10 (model)
GUEST_DECLARE(0001B2F0);  // slot 2 (model): release
GUEST_DECLARE(0001B360);  // slot 4 (class): reset
GUEST_DECLARE(0001A810);  // (model or 0): the current model
GUEST_DECLARE(0001A820);  // (model, value-source entry)
GUEST_DECLARE(0001A870);  // (model, value, options)
GUEST_DECLARE(0001AA60);  // (model): per-frame value update
GUEST_DECLARE(0001B290);  // (material or 0): off the shared list
