// Lights: LightObjects (244 bytes, a NodeBaseClass child), the LinkNodes of
// the global light list, the LightTable the per-frame set-up fills, and the
// lighting state blocks applied before every model draw.
//
// LightObject:
//   +0 descriptor, +4 u16 reference word, +8 u16 flags (below), +10 u8 order
//   key of the global list, +12 next light of its chain, +16 colour (bytes 0..3,
//   3 the alpha), +20 colour last converted into the diffuse block, +24
//   position object, +28 target object (VectorObjects or 0), +32..+52 cone
//   angle, cone mode, attenuation fraction, range and mode (or six raw
//   register values), +56 specular value, +60 three floats: eye-space
//   position or direction of a prepared specular light, +72 property
//   ValueNode, +76 slot bit, +80 diffuse block (five registers), +160
//   specular bit, +164 upload block (five registers).
//
// LightTemplate: +0 class id, +4 next, +8 u16 flags (bits 0..1 the type),
//   +10 raw selector, +12 colour, +16 position source, +20 target source, +24
//   parameter record (six words).
// LinkNode (8 bytes from the pool at 0x9A1D6C): +0 next, +4 value.
#pragma once

#include <cstdint>

#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/cpu/image_table.h"

namespace game::lights {

constexpr uint32_t kClass = 0x14C028;
constexpr uint32_t kClassOverride = 0x9A1DF4;
constexpr uint32_t kCategory = 0x13FCDC, kClassName = 0x140AFC;
constexpr uint32_t kDescriptorSize = 68, kInstanceSize = 244;

enum Slot : uint32_t { kSetUpSlot = 5, kPropertySlot = 6 };

enum Field : uint32_t {
  kRefs = 4,
  kFlags = 8,
  kOrderKey = 10,
  kNext = 12,
  kColour = 16,
  kConvertedColour = 20,
  kPosition = 24,
  kTarget = 28,
  kConeAngle = 32,
  kConeMode = 36,
  kFraction = 40,
  kRange = 44,
  kAttenuationMode = 48,
  kRaw6 = 52,
  kSpecularValue = 56,
  kEyeVector = 60,
  kValueNode = 72,
  kSlotBit = 76,
  kDiffuseBlock = 80,
  kSpecularBit = 160,
  kUploadBlock = 164,
};

// Registers of a constant block, 16 bytes each.
enum BlockRegister : uint32_t { kR0 = 0, kR1 = 16, kR2 = 32, kR3 = 48, kR4 = 64 };
constexpr uint32_t kBlockWords = 20;

enum Flag : uint16_t {
  kTypeMask = 0x0003,
  kDiffuse = 0x0004,
  kSpecular = 0x0008,
  kAlphaLight = 0x0010,
  kOff = 0x0020,
  kRaw = 0x0040,
  kColourChanged = 0x0080,
  kConstantsChanged = 0x0100,
};
enum Type : uint32_t { kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3 };

// Templates and animation records.
enum TemplateField : uint32_t {
  kTplClassId = 0,
  kTplNext = 4,
  kTplFlags = 8,
  kTplRaw = 10,
  kTplColour = 12,
  kTplPosition = 16,
  kTplTarget = 20,
  kTplParams = 24,
};

// The global light list and its pools.
constexpr uint32_t kListHead = 0x9A1DF8;
constexpr uint32_t kLinkPool = 0x9A1D6C;
constexpr uint32_t kSparePool = 0x9A1D98;

// LightTable and the masks of the last set-up.
constexpr uint32_t kTable = 0x9A1DD0;  // nine slots; 8 the ambient light
constexpr uint32_t kTableSlots = 9;
constexpr uint32_t kAmbientSlot = 8;
constexpr uint32_t kAmbientBit = 256;
constexpr uint32_t kCount = 0x9A1DFC;
constexpr uint32_t kDiffuseMask = 0x9A1E00;
constexpr uint32_t kSpecularMask = 0x9A1E04;
constexpr uint32_t kPositionalMask = 0x9A1E08;
constexpr uint32_t kAlphaMask = 0x9A1E0C;
constexpr uint32_t kAmbientColour = 0x9A1E10;  // four floats
constexpr uint32_t kMaxColoured = 8;
constexpr uint32_t kFirstRegister = 34;  // light u at 34 + 5u

// Game-image values.
constexpr uint32_t kOffThreshold = 0x13FD10;    // double
constexpr uint32_t kUnitToByte = 0x140AC0;      // double
constexpr uint32_t kByteToUnit = 0x140ACC;      // float
constexpr uint32_t kDirectionScale = 0x140AC8;  // float
constexpr uint32_t kZero = 0x13FC68, kHalf = 0x13FD00, kOne = 0x13FD18;
constexpr float kPreparedSpecular = 50.0f;

struct Light {
  uint32_t at;
  guest::Ref<uint16_t> refs() const { return guest::At<uint16_t>(at + kRefs); }
  guest::Ref<uint16_t> flags() const { return guest::At<uint16_t>(at + kFlags); }
  uint32_t type() const { return flags() & kTypeMask; }
  guest::Ref<uint32_t> word(uint32_t field) const { return guest::At<uint32_t>(at + field); }
};

inline uint32_t TableSlot(uint32_t i) {
  return kTable + 4 * i;
}

// The image's case tables the light routines switch on: template types and
// upload types (bodies directional, point, spot, ambient) and the property
// ids 9..22 (eleven bodies, then the routine's end).
extern const guest::JumpTable kTemplateTypeTable, kUploadTypeTable, kPropertyTable;

// A light's position object's value, or (0, 0, 0) for a light without one.
void PositionOf(X86Context& ctx, uint32_t light, uint32_t out);

}  // namespace game::lights

// Link nodes.
GUEST_DECLARE(00019090);  // registers the two pools
GUEST_DECLARE(000190B0);  // -> 0x9A1D6C
GUEST_DECLARE(000190C0);  // -> 0x9A1D98
GUEST_DECLARE(000190D0);  // -> a cleared node
GUEST_DECLARE(000190F0);  // (head, value) -> list
GUEST_DECLARE(00019130);  // (next, value) -> node
GUEST_DECLARE(00019160);  // (node) -> its next; the node goes back
// The class and its chains.
GUEST_DECLARE(0001A6A0);  // registration
GUEST_DECLARE(0001A610);  // slot 2 release (light)
GUEST_DECLARE(000197A0);  // slot 4 class reset (descriptor)
GUEST_DECLARE(0001A4C0);  // slot 5 set-up (light, template) -> 0
GUEST_DECLARE(00019230);  // slot 6 property (light, id, value address)
GUEST_DECLARE(000196C0);  // () -> light or 0
GUEST_DECLARE(000196E0);  // (first template) -> first light
GUEST_DECLARE(00019740);  // (chain, first animation record)
GUEST_DECLARE(00019850);  // (chain): per-frame update
GUEST_DECLARE(00019890);  // (chain, target, flags)
GUEST_DECLARE(000198E0);  // (chain, target)
GUEST_DECLARE(0001A5E0);  // reports an assertion
// Field access.
GUEST_DECLARE(00019180);  // (light, bits): flags |= bits
GUEST_DECLARE(000191A0);  // (light, bits): flags &= ~bits
GUEST_DECLARE(00019580);  // (light, colour)
GUEST_DECLARE(00019590);  // (light, a, b): +32, +36
GUEST_DECLARE(000195B0);  // (light, a, b, c): +44, +40, +48
GUEST_DECLARE(000195D0);  // (light, a, b, c): +44, +48, +52
GUEST_DECLARE(000195F0);  // (light, a..f): +32..+52
GUEST_DECLARE(00019630);  // (light, three floats): position
GUEST_DECLARE(00019690);  // (light, three floats): target
GUEST_DECLARE(00019660);  // (light, out) -> 1 with the position, else 0
GUEST_DECLARE(0001A420);  // (light, object): position object
GUEST_DECLARE(0001A470);  // (light, object): target object
// The global light list.
GUEST_DECLARE(0001A6F0);  // (light): adds
GUEST_DECLARE(0001A270);  // (light): removes
GUEST_DECLARE(0001A300);  // (chain or 0)
GUEST_DECLARE(0001A3C0);  // (chain): removes and releases
GUEST_DECLARE(0001A760);  // (chain): adds
GUEST_DECLARE(0001A790);  // (light): the list becomes that light
GUEST_DECLARE(0001A7A0);  // (chain): the list becomes that chain
GUEST_DECLARE(0001A390);  // (type) -> first listed light of that type or 0
// Light parameters and upload.
GUEST_DECLARE(00019FC0);  // (camera): per-frame set-up and upload
GUEST_DECLARE(00019990);  // (light, u, colour, value)
GUEST_DECLARE(00019A90);  // (matrix): half vectors
GUEST_DECLARE(00019900);  // (light, out): direction
GUEST_DECLARE(000197D0);  // (light): into the LightTable
GUEST_DECLARE(00019CD0);  // eax light, (M): directional
GUEST_DECLARE(00019DA0);  // eax light, (M): point
GUEST_DECLARE(00019E90);  // ecx light, eax M: spot
GUEST_DECLARE(00019BA0);  // esi light: diffuse and alpha bookkeeping
GUEST_DECLARE(00019C10);  // esi light, ebx bit, (M): specular preparation
GUEST_DECLARE(000191C0);  // -> diffuse mask
GUEST_DECLARE(000191D0);  // -> positional mask
GUEST_DECLARE(000191E0);  // -> alpha mask
GUEST_DECLARE(000191F0);  // -> specular mask
GUEST_DECLARE(00019200);  // -> light count
GUEST_DECLARE(00019210);  // (i) -> slot i (0..7) or 0
GUEST_DECLARE(00019820);  // (kind bit) -> slot or 0
GUEST_DECLARE(00019390);  // (bit) -> slot index
GUEST_DECLARE(00019510);  // (index) -> bit
// Lighting state blocks and draw constants.
GUEST_DECLARE(0001FE00);  // (colour1, colour2, colour3, value): registers 30..33
GUEST_DECLARE(0001F560);  // (value) -> value: the draw value
GUEST_DECLARE(0001FD80);  // (flags, record): draw state set-up
GUEST_DECLARE(0001FDF0);  // (flags)
GUEST_DECLARE(0001F890);  // (flags): the lighting set-up
GUEST_DECLARE(00020020);  // (block): applies a StateBlock
GUEST_DECLARE(00020000);  // ecx first, eax second -> eax 0 when three bytes agree
GUEST_DECLARE(00020002);  // the same with byte 0 of the first in dl
GUEST_DECLARE(000202E0);  // (mode): retires a mode in the mirror
GUEST_DECLARE(00020540);  // mirror reset
