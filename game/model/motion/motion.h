// Node motion: motion banks from the disc, and the player that plays their
// key-framed curves on the ModelNodes of one ModelInstance. Scripts, the
// actors and the camera reach these records by offset, so the layouts are
// fixed.
//
// MotionBank (in a GameHeap block as loaded): +2 i16 prepared, +4 i16 first
// motion id, +6 i16 entry count n, +8 entry table (an offset from the bank
// in the file, an address once prepared). Entry i is motion id first + i: a
// MotionRecord, or 0.
// MotionRecord: +2 i16 curve count, +4 curve table (offset from the record,
// then address), +8 float default blend-in end time, +12 float length.
// MotionCurve (32 bytes): +0 flags, +4 i16 channel (negative: drives no node;
// the first curve then carries the event keys), +6 i16 key count, +16 key
// times, +20 key values (offsets from the record, then addresses).
//
// NodeMotionPlayer, one GameHeap block: T MotionTracks (64 bytes) at +0, the
// B bank slots at +64 T, then N MotionChannels (160 bytes) at
// (64 T + 4 B + 15) & ~15. Track 0's address is the player's handle.
// Each channel has three MotionSubChannels (48 bytes) at +16, +64, +112:
// position, scale, direction with roll.
#pragma once

#include <cstdint>

#include "game/model/model_instance.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"

namespace game::motion {

// MotionBank.
constexpr uint32_t kBankPrepared = 2, kBankFirstId = 4, kBankCount = 6, kBankEntries = 8;
constexpr uint32_t kBankHeader = 12;
// MotionRecord.
constexpr uint32_t kRecordCurveCount = 2, kRecordCurves = 4, kRecordBlendEnd = 8,
                   kRecordLength = 12;
constexpr uint32_t kRecordHeader = 16;
// MotionCurve.
constexpr uint32_t kCurveFlags = 0, kCurveChannel = 4, kCurveKeyCount = 6, kCurveTimes = 16,
                   kCurveValues = 20;
constexpr uint32_t kCurveSize = 32;
constexpr uint32_t kCurvePosition = 0x1, kCurveScale = 0x2, kCurveDirection = 0x1C;
constexpr uint32_t kCurveShortKeys = 0x2000000, kCurveLongKeys = 0x4000000;
constexpr uint32_t kShortKeySize = 8, kLongKeySize = 40;

// MotionTrack.
constexpr uint32_t kTrackFlags = 0, kTrackChannels = 4, kTrackNodes = 8, kTrackTime = 12,
                   kTrackStep = 16, kTrackBlendEnd = 20, kTrackBlendStart = 24, kTrackMotion = 28,
                   kTrackMotionId = 32, kTrackRemap = 36, kTrackMirrorRemap = 40,
                   kTrackChannelCount = 44, kTrackOffset = 48, kTrackSlots = 52,
                   kTrackSlotCount = 56, kTrackInstance = 60;
constexpr uint32_t kTrackSize = 64;
// Track flags.
constexpr uint32_t kStopped = 0x1, kEndReached = 0x2, kMirrored = 0x4, kLooping = 0x8,
                   kBakeRoot = 0x20, kBlending = 0x40, kRestarted = 0x80, kGrouped = 0x100,
                   kMirrorPending = 0x200;
constexpr uint32_t kGroupBits = 0xFF000000;

// MotionChannel.
constexpr uint32_t kChannelFlags = 0, kChannelFactorA = 4, kChannelFactorB = 8, kChannelNode = 12,
                   kChannelSubs = 16;
constexpr uint32_t kChannelSize = 160;
constexpr uint32_t kSubCount = 3;
// Channel flags.
constexpr uint32_t kRootChannel = 0x1, kNegateDirX = 0x10, kNegateDirY = 0x20, kNegateDirZ = 0x40,
                   kNegateRoll = 0x80, kNegatePosX = 0x100, kNegatePosY = 0x200,
                   kNegatePosZ = 0x400, kNotUpdated = 0x800, kScaleDirection = 0x1000,
                   kScaleZ = 0x22000, kScaleY = 0x14000, kScaleX = 0x8000, kOffsetZ = 0x180000,
                   kCopiedBit = 0x2000;
constexpr uint32_t kChannelInitial = 0x01000000;

// MotionSubChannel.
constexpr uint32_t kSubFlags = 0, kSubCache = 4, kSubLastTime = 8, kSubCurve = 12, kSubValue = 16,
                   kSubFunction = 32, kSubKeySize = 36, kSubDestination = 40;
constexpr uint32_t kSubSize = 48;
constexpr uint32_t kSubWasDriven = 0x1, kSubBlendIn = 0x2;
enum Sub : uint32_t { kPositionSub = 0, kScaleSub = 1, kDirectionSub = 2 };

// Interpolation functions, stored by guest address in the motion records.
constexpr uint32_t kShortKeyInterpolation = 0x736F0;
constexpr uint32_t kLongKeyInterpolation = game::kEmptyRoutine;  // the empty function

// Game-image data read at run time.
constexpr uint32_t kZero = 0x13FC68;              // float
constexpr uint32_t kUnit = 0x13FD18;              // float 1.0
constexpr uint32_t kUnsignedBias = 0x13FD28;      // float 2^32
constexpr uint32_t kRollToShort = 0x1419E0;       // float
constexpr uint32_t kShortToRoll = 0x1419E8;       // float
constexpr uint32_t kEventTolerance = 0x1416D8;    // float
constexpr uint32_t kFrameTime = 0x1416D4;         // float: one frame in motion time
constexpr uint32_t kShortestInterval = 0x144868;  // float
constexpr uint32_t kNeutralDirection = 0x14DE10;  // four floats
constexpr uint32_t kPose = 0x14DE20;              // position, scale, direction and roll
constexpr uint32_t kScratch = 0x14DE60;           // a 16-byte record per sub-channel
constexpr uint32_t kSkeletonRemap = 0x14DEA0, kSkeletonMirrorRemap = 0x14DF58;
constexpr uint32_t kFirstStep = 0x3C888889;  // 1/60 as float bits

constexpr int32_t kSkeletonChannels = 90;

// Field access.
inline uint32_t Word(uint32_t a) {
  return guest::Read32(a);
}
inline int32_t Signed(uint32_t a) {
  return static_cast<int32_t>(guest::Read32(a));
}
inline int32_t Half(uint32_t a) {
  return static_cast<int16_t>(guest::Read16(a));
}
inline uint32_t Channel(uint32_t track, int32_t i) {
  return Word(track + kTrackChannels) + kChannelSize * static_cast<uint32_t>(i);
}
inline uint32_t SubChannel(uint32_t channel, uint32_t j) {
  return channel + kChannelSubs + kSubSize * j;
}
inline uint32_t Curve(uint32_t record, int32_t i) {
  return Word(record + kRecordCurves) + kCurveSize * static_cast<uint32_t>(i);
}
// ModelNode i of the track's node array.
inline uint32_t NodeOf(uint32_t track, int32_t i) {
  return model::ModelNodeAt(Word(track + kTrackNodes), static_cast<uint32_t>(i));
}
inline void SetFlags(uint32_t a, uint32_t set) {
  guest::Write32(a, Word(a) | set);
}
inline void ClearFlags(uint32_t a, uint32_t clear) {
  guest::Write32(a, Word(a) & ~clear);
}

// Four words, a sub-channel value or a pose field.
inline void CopyQuad(uint32_t to, uint32_t from) {
  for (uint32_t w = 0; w < 16; w += 4) guest::Write32(to + w, Word(from + w));
}
// Sign flips of stored floats are exact at any precision.
inline void Negate(uint32_t at) {
  guest::Write32(at, Word(at) ^ 0x80000000u);
}
// Of three negation bits (x, y, z from `first_bit` on) the first set one
// picks the word to negate.
inline void NegateFirst(uint32_t value, uint32_t flags, uint32_t first_bit) {
  for (uint32_t k = 0; k < 3; ++k) {
    if (flags & (first_bit << k)) return Negate(value + 4 * k);
  }
}

// Group test: a track that acts only on some channel groups (kGrouped)
// passes the channels that share one of its group bits.
inline bool InGroup(uint32_t track, uint32_t channel) {
  const uint32_t f = Word(track + kTrackFlags);
  return (f & kGrouped) == 0 || (f & Word(channel + kChannelFlags)) > 0xFFFFFF;
}

// The remap table a track reads now: the mirrored one when mirrored.
inline uint32_t RemapTable(uint32_t track) {
  return Word(track + ((Word(track + kTrackFlags) & kMirrored) ? kTrackMirrorRemap : kTrackRemap));
}
// The channel a curve for channel c drives: table[c] below the table's
// count, else c itself.
inline int32_t Remapped(uint32_t table, int32_t c) {
  if (table == 0 || c < 0 || c >= Half(table)) return c;
  return Half(table + 2 + 2 * static_cast<uint32_t>(c));
}

// The MotionRecord of motion `id` in a prepared bank, or 0.
uint32_t RecordOf(uint32_t bank, int32_t id);

// Roll quantisation: the roll scaled, cut to a signed 16-bit value through
// the run-time conversion, and scaled back.
float QuantisedRoll(X86Context& ctx, float roll);

}  // namespace game::motion

GUEST_DECLARE(00073020);  // MotionBankPrepare(bank) -> 1 when already prepared
GUEST_DECLARE(00073170);  // MotionFindSlot(track, id) -> slot or -1
GUEST_DECLARE(000731D0);  // MotionFindSlotOf(track, other, id) -> slot or -1
GUEST_DECLARE(00073230);  // MotionHas(track, id) -> 1 or 0
GUEST_DECLARE(00072F40);  // MotionEventIndex(track, t) -> key index or -1
GUEST_DECLARE(00072FA0);  // MotionEventTime(track, n) -> ST(0)
GUEST_DECLARE(00073D30);  // MotionPlayerCreate(inst, tracks, slots) -> player or 0
GUEST_DECLARE(00073620);  // MotionChannelsInit(track0, ignored)
GUEST_DECLARE(00072CE0);  // MotionSkeletonPreset(eax = track0)
GUEST_DECLARE(00072C70);  // MotionPlayerFree(player)
GUEST_DECLARE(00072C90);  // MotionBankInstall(track0, tracks, slot, bank)
GUEST_DECLARE(00072CC0);  // MotionApplyMirrorToggle(track) -> 1 when toggled
GUEST_DECLARE(000741A0);  // MotionTracksCopy(dst, src, count, ignored, n)
GUEST_DECLARE(00073E20);  // MotionTrackCopy(dst, src, n) -> 1, or 0 without a motion
GUEST_DECLARE(00073FC9);  // the curve loop of MotionTrackCopy
GUEST_DECLARE(00072FD0);  // MotionPrintFlags(track)
GUEST_DECLARE(00073BC0);  // MotionPrintState(track)
GUEST_DECLARE(00074960);  // MotionStart(track, id, blend) -> slot or -1
GUEST_DECLARE(000749D0);  // MotionStartFrom(track, other, id, blend) -> slot or -1
GUEST_DECLARE(000748D0);  // MotionStartInBank(track, bank, id, blend) -> 1 or 0
GUEST_DECLARE(000733F0);  // MotionRestart(track, ignored)
GUEST_DECLARE(00073290);  // MotionReframe(esi = matrix)
GUEST_DECLARE(000741E0);  // MotionBind(track) -> 1, or 0 without a motion
GUEST_DECLARE(000745C0);  // MotionUpdate(track) -> 1 when it played
GUEST_DECLARE(000746DA);  // the channel loop of MotionUpdate
GUEST_DECLARE(00073850);  // MotionEvaluate(esi = sub-channel; t, L, t0)
GUEST_DECLARE(000736F0);  // MotionInterpolate(out, curve, t, i)
GUEST_DECLARE(00072EF0);  // MotionKeyExpand(eax = key, ecx = out)
GUEST_DECLARE(00073B00);  // MotionBlendToPose(ecx = sub-channel, edx = j; t, L, t0)
