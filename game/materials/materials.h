// Materials: one textured layer of a model each (172-byte instances of a
// NodeBaseClass child), kept as a chain through +8. Loaded from model data,
// animated through the property slot, given stages, constant registers and
// coordinate sets when the model's shading graph is built, and applied as
// texture-coordinate constants and texture-stage states before every draw.
//
// Material:
//   +0 descriptor, +4 u16 owner count - 1, +6 u16 user count, +8 next,
//   +12 s32 texture stage (255 not applied), +16 copied word, +20 s32 first
//   constant register, +24/+28/+32 rotation angles (z used negated), +36 0,
//   +40 u divisor, +44 v divisor, +48 w scale, +52/+56/+60 u, v, w offsets,
//   +64 u addressing, +68 v addressing, +72 u8 u repeat, +73 u8 v repeat,
//   +74 u16 id (0xFFFF after construction), +76 flags, +80 blend factor,
//   +84 copied word, +88 TextureRecord, +92 own PaletteRecord copy, +96
//   SamplerRecord or 0, +100 ValueNode, +104 TextureRecord address array,
//   +108 own array of own PaletteRecord copies (0-terminated), +112 u8
//   palette index (255: +92), +116 texture matrix (3 x 4), +164 s32
//   coordinate set, +168 own MaterialCombinerBlock copy (32 bytes).
// TextureRecord: +0 resource block, +4 u16 width, +6 u16 height, +8 format
//   (11 palettized), +12 mip levels. PaletteRecord: +0 resource block, +8
//   slot, +12 s16 key. Resource block: +0..+19 the Direct3D header, +28
//   set-up marker (its own address once the header is made), +32 data.
// MaterialCombinerBlock: +0/+1 colour/alpha operation, +2/+3 bias, +4/+5
//   scale, +6/+7 clamp, +8..+11 colour selectors, +12..+15 alpha selectors,
//   +16, +20, +24 three colours, +28 flags (bit 30 colour half, 31 alpha).
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/image_table.h"

namespace game::materials {

constexpr uint32_t kClass = 0x14C670;
constexpr uint32_t kClassOverride = 0x9A2120;
constexpr uint32_t kCurrentChain = 0x9A211C;
constexpr uint32_t kCategory = 0x13FCDC, kClassName = 0x140CA8;
constexpr uint32_t kDescriptorSize = 76, kInstanceSize = 172;
constexpr uint32_t kDefaultSampler = 0x14C7B4;

enum Slot : uint32_t { kMatrixSlot = 5, kLoadSlot = 6, kGraphSlot = 7, kPropertySlot = 8 };

enum Field : uint32_t {
  kNext = 8,
  kStage = 12,
  kCopied16 = 16,
  kRegisterBase = 20,
  kAngleX = 24,
  kAngleY = 28,
  kAngleZ = 32,
  kUDivisor = 40,
  kVDivisor = 44,
  kWScale = 48,
  kUOffset = 52,
  kVOffset = 56,
  kWOffset = 60,
  kUAddress = 64,
  kVAddress = 68,
  kURepeat = 72,
  kVRepeat = 73,
  kId = 74,
  kFlags = 76,
  kFactor = 80,
  kCopied84 = 84,
  kTexture = 88,
  kPalette = 92,
  kSampler = 96,
  kValueNode = 100,
  kTextureFrames = 104,
  kPalettes = 108,
  kPaletteIndex = 112,
  kMatrix = 116,
  kCoordinateSet = 164,
  kCombiner = 168,
};

constexpr uint32_t kNotApplied = 255;
constexpr uint8_t kOwnPalette = 255;
constexpr uint32_t kLoadedBase = 60;
constexpr uint32_t kMultiStageBase = 57;

// Flags (+76).
constexpr uint32_t kKindMask = 0xF;
enum Kind : uint32_t { kPlain = 0, kNormal = 1, kLightBased = 2, kCamera = 3, kLastStage = 4 };
constexpr uint32_t kPassMask = 0x1F0;
constexpr uint32_t kMultiplyAdd = 0x20;
constexpr uint32_t kCounterRun = 0x100;
constexpr uint32_t kColourModeMask = 0xF0000;
constexpr uint32_t kAlphaModeMask = 0xF00000;
constexpr uint32_t kMultiStage = 0x1000000;
constexpr uint32_t kMatrixStale = 0x80000000;

// Records.
constexpr uint32_t kTextureRecordBytes = 24, kPaletteRecordBytes = 16, kCombinerBytes = 32;
enum TextureField : uint32_t {
  kTexBlock = 0,
  kTexWidth = 4,
  kTexHeight = 6,
  kTexFormat = 8,
  kTexLevels = 12
};
constexpr uint32_t kPalettized = 11;
enum PaletteField : uint32_t { kPalBlock = 0, kPalSlot = 8, kPalKey = 12 };
enum BlockField : uint32_t { kMarker = 28, kData = 32 };
constexpr uint32_t kHeaderBytes = 28;
constexpr uint32_t kCombinerFlags = 28;

// Texture-stage states the stages write (the library keeps 32 words a stage).
enum StageState : uint32_t {
  kAddressU = 0,
  kAddressV = 1,
  kMagFilter = 3,
  kMinFilter = 4,
  kMipFilter = 5,
  kLodBias = 6,
  kMaxMip = 7,
  kColourOp = 12,
  kColourArg0 = 13,
  kColourArg1 = 14,
  kColourArg2 = 15,
  kAlphaOp = 16,
  kAlphaArg0 = 17,
  kAlphaArg1 = 18,
  kAlphaArg2 = 19,
  kResultArg = 20,
  kCoordinateIndex = 28,
};

// Game-image values.
constexpr uint32_t kFactorScale = 0x1409C4;  // float: unit to byte

// The image's case tables the material routines switch on: property ids
// 1..24 (an entry past the last body, before the table, is the routine's
// end), the stage numbers and constant bases of counters 0..7, and the
// combiner block's selector pre-scans and operand bodies (reached through the
// byte tables at kColourSelectorBytes and kAlphaSelectorBytes).
extern const guest::JumpTable kPropertyTable, kStageNumberTable, kConstantBaseTable;
extern const guest::JumpTable kColourScanTable, kAlphaScanTable, kColourOperandTable,
    kAlphaOperandTable;
constexpr uint32_t kPropertyLastBody = 0x23E9F;
constexpr uint32_t kColourSelectorBytes = 0x248EC, kAlphaSelectorBytes = 0x24998;

struct Material {
  uint32_t at;
  guest::Ref<uint32_t> word(uint32_t field) const { return guest::At<uint32_t>(at + field); }
  uint32_t flags() const { return guest::Read32(at + kFlags); }
  uint32_t kind() const { return flags() & kKindMask; }
  uint32_t next() const { return guest::Read32(at + kNext); }
  int32_t stage() const { return static_cast<int32_t>(guest::Read32(at + kStage)); }
};

}  // namespace game::materials

// The class and its chains.
GUEST_DECLARE(000265E0);  // registration
GUEST_DECLARE(00024E10);  // () -> material or 0
GUEST_DECLARE(00024E30);  // (material or 0): slot 3
GUEST_DECLARE(00024F60);  // (description) -> chain or 0
GUEST_DECLARE(000262E0);  // (first): destroys the chain
GUEST_DECLARE(00026440);  // (first, entries): binds animations
GUEST_DECLARE(00026310);  // (material, entries)
GUEST_DECLARE(00023F40);  // (start or 0, kind) -> material or 0
GUEST_DECLARE(00023F3F);  // the same
GUEST_DECLARE(00024E50);  // () -> zeroed TextureRecord
GUEST_DECLARE(00024E70);  // (record)
GUEST_DECLARE(00026650);  // (a, b, out): byte-wise modulate
GUEST_DECLARE(000241A0);  // (first): texture data to the empty routine
GUEST_DECLARE(00024120);  // (material)
GUEST_DECLARE(00024E80);  // slot 1 construct
GUEST_DECLARE(00024EA0);  // slot 2 release
GUEST_DECLARE(00024F30);  // slot 4 class reset
GUEST_DECLARE(00026470);  // slot 6 load (material, description) -> 0
GUEST_DECLARE(00023C00);  // slot 8 property (material, id, value address)
// Texture matrices and constants.
GUEST_DECLARE(00024000);  // slot 5 (material): rebuilds the texture matrix
GUEST_DECLARE(00024FB0);  // eax material: constants at its own base
GUEST_DECLARE(00025230);  // eax material, (register): constants at that base
GUEST_DECLARE(00025830);  // (first) -> coordinate sets used
GUEST_DECLARE(00024DB0);  // (n) -> n for 0..7, else 0
GUEST_DECLARE(00023F80);  // eax n -> 64 + 3n
// Texture stages.
GUEST_DECLARE(00025BF0);  // (first): applies the chain
GUEST_DECLARE(000257F0);  // (first): extra stages
GUEST_DECLARE(000254B0);  // esi material: multi-stage stages
// Shading-graph builders.
GUEST_DECLARE(000249E0);  // slot 7 (material, -, mask, colour result, alpha result, list head)
GUEST_DECLARE(00024250);  // eax material, ebx list head; (-, colour out, alpha out)
