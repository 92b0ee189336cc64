// Meshes: runs of primitive records sharing one vertex format, drawn with one
// of the game's vertex shaders after their transform constants are loaded.
// The meshes of one draw list form a chain through +4.
//
// MeshClass instance (28 bytes): +0 class, +4 next mesh, +8 vertex-format
// record (its first u32 the format code), +12 u16 flags (0x3000 kind, 0xC000
// cull selection), +14 u16 record count, +16 first MeshPrimitive, +20 kind
// data (rigid: bound SceneNode or 0; morph: its own MorphRecord; skinned:
// first BoneLink), +24 ValueNode or 0. A mesh source record has the same
// layout, with +20 holding a node identifier, the source MorphRecord or a
// zero-ended array of bones (each a list of {u32 node id, float weight} ended
// by id 0).
//
// MeshPrimitive (44 bytes, loaded data, headers built in place on first
// draw): +0 index-buffer header, +28 set-up mark, +32 indexed flag, +33
// vertex stride, +34 i16 vertices consumed, +36 i16 primitive type, +38 i16
// primitive count, +40 index data or VertexBlock. VertexBlock: 12-byte
// vertex-buffer header, +28 set-up mark, +32 the vertices.
//
// MorphRecord (32 bytes): +0 u16 flags (1 blending, 2 channel table), +2 u16
// count, +12 keyframe VertexBlock table, +28 float position t or the channel
// table. BoneLink (8 bytes, link-node pool): +0 next, +4 first BoneWeight.
// BoneWeight (12 bytes): +0 next, +4 SceneNode or 0, +8 float weight.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::meshes {

constexpr uint32_t kMeshClass = 0x14C1A0;
constexpr uint32_t kCategory = 0x13FCDC, kClassName = 0x140B6C;
constexpr uint32_t kDescriptorSize = 76, kInstanceSize = 28;
constexpr uint32_t kSlotDraw = 5, kSlotConstants = 6, kSlotInitialise = 7, kSlotSink = 8;

// Instance and source fields.
constexpr uint32_t kKey = 0, kNext = 4, kFormat = 8, kFlags = 12, kCount = 14, kPrimitives = 16,
                   kKindData = 20, kValueNode = 24;
constexpr uint16_t kKindMask = 0x3000, kCullMask = 0xC000;
enum Kind : uint16_t { kRigid = 0, kMorph = 0x1000, kSkinned = 0x2000, kUntransformed = 0x3000 };

inline uint16_t KindOf(uint32_t mesh) {
  return guest::Read16(mesh + kFlags) & kKindMask;
}

// MeshPrimitive.
constexpr uint32_t kPrimitiveBytes = 44;
constexpr uint32_t kPrimMark = 28, kPrimIndexed = 32, kPrimStride = 33, kPrimConsumed = 34,
                   kPrimType = 36, kPrimCount = 38, kPrimData = 40;
// VertexBlock.
constexpr uint32_t kBlockMark = 28, kBlockVertices = 32, kHeaderBytes = 12;

// MorphRecord.
constexpr uint32_t kMorphBytes = 32;
constexpr uint32_t kMorphFlags = 0, kMorphCount = 2, kMorphKeyframes = 12, kMorphValue = 28;
constexpr uint16_t kBlending = 1, kChannelTable = 2;

// BoneLink and BoneWeight.
constexpr uint32_t kLinkNext = 0, kLinkWeights = 4;
constexpr uint32_t kWeightBytes = 12, kWeightNext = 0, kWeightNode = 4, kWeightValue = 8;

// Globals.
constexpr uint32_t kPair0 = 0x9A1EEC, kPair1 = 0x9A1EF4;  // {node, state} each
constexpr uint32_t kClassOverride = 0x9A1EFC;
constexpr uint32_t kScratch = 0x9A1F00, kScratchBytes = 24;

// Image data.
constexpr uint32_t kPrimitiveTable = 0x13FBA0;  // {multiplier, addend} per primitive type
constexpr uint32_t kBlendLow = 0x140960, kBlendHigh = 0x13FD38, kOne = 0x13FD18;
constexpr uint32_t kBlendRegister = 94;
constexpr uint32_t kIndexData = 0xFA344;  // where SetIndices leaves the index data
constexpr uint32_t kAssertSource = 0x140B28, kAssertText = 0x140B54, kAssertLine = 610;

// Bone matrices loaded at most.
constexpr uint32_t kMaxBones = 10;

// The console library's draw routines, reached at the library's addresses
// where the runtime's stand-ins are registered.
constexpr uint32_t kDrawVertices = 0xECAD0;  // stdcall (type, start, count)
constexpr uint32_t kDrawIndexed = 0xECB70;   // stdcall (type, count, indices)
// The value-node release (sub_000119C0), the address its callers' tests
// record it under.
constexpr uint32_t kValueNodeFree = 0x119C0;

}  // namespace game::meshes

GUEST_DECLARE(0001D870);  // registers MeshClass
GUEST_DECLARE(0001CFE0);  // (source) -> first mesh or 0
GUEST_DECLARE(0001D030);  // (first mesh): the chain destroyed
GUEST_DECLARE(0001D0C0);  // (first mesh, first source): nodes bound by identifier
GUEST_DECLARE(0001C5A0);  // (first mesh, first value entry)
GUEST_DECLARE(0001C5F0);  // (first mesh, value, options)
GUEST_DECLARE(0001C660);  // (first mesh): per-frame value update
GUEST_DECLARE(0001C620);  // slot 8 (mesh, channel, value address)
GUEST_DECLARE(0001CDC0);  // slot 2 (mesh): release
GUEST_DECLARE(0001CE60);  // slot 4 (class): reset
GUEST_DECLARE(0001D6D0);  // slot 5 (mesh, base, object, flags): draw
GUEST_DECLARE(0001D660);  // slot 6 (mesh, base, object, flags): transform constants
GUEST_DECLARE(0001D780);  // slot 7 (mesh, source) -> 0
GUEST_DECLARE(0001C830);  // eax mesh: vertex shader of a non-morph format
GUEST_DECLARE(0001CBE0);  // eax mesh: vertex shader of a morph format
GUEST_DECLARE(0001CEF0);  // eax count, ecx first MeshPrimitive: the records drawn
GUEST_DECLARE(0001D140);  // (mesh): keyframes blended, then the records drawn
GUEST_DECLARE(0001C6E0);  // (bone array) -> first BoneLink or 0
GUEST_DECLARE(0001C690);  // eax first BoneLink: the bone list freed
GUEST_DECLARE(0001C770);  // ebx source MorphRecord -> eax copy
GUEST_DECLARE(0001D060);  // eax first BoneLink; (bone array): weights bound
GUEST_DECLARE(0001CD00);  // (node, state): both upload pairs
GUEST_DECLARE(0001CD20);  // edi object; (mesh, base, flags): rigid loader
GUEST_DECLARE(0001D290);  // edi object; (mesh, base, flags): bound-node loader
