// Animated values: ValueNode, the clock of one animated object, and the
// chain of ValueTracks hung on it, each playing one channel from a compact
// key stream into the owner's value callback, called as
// callback(context, channel, address of a 32-bit float).
//
// ValueNode (28 bytes): +0 flags, +4 time, +8 loop start, +12 end, +16 step,
// +20 first ValueTrack, +24 held object (a counted class instance) or 0.
// ValueNodeTemplate (image data): +0 flags (loop and silent taken), +4 end,
// +8 first ValueTrackTemplate, +12 key of the held object or 0.
//
// ValueTrack (48 bytes): +0 next, +4 cursor, +8 stream, +12 stream length,
// +16 state byte (bits 0..3 step state; 0x80 mode applied, 0x40 mode change
// pending, 0x20 segment new, 0x10 kept), +17 current command, +18 mode (the
// command before the last key step: the shape of the running segment), +19
// channel, +20 value format, +21 tangent format, +22 s16 repetitions left,
// +24 s16 time offset, +26 u16 frames of the segment, +28 time within it,
// +32 start, +36 end, +40 start tangent (the linear slope), +44 end tangent.
// ValueTrackTemplate (image data): +0 next, +4 stream length, +8 float time
// offset, +12 channel, +13 value format, +14 tangent format, +16 stream.
#pragma once

#include <cstdint>

#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"

namespace game::scene::values {

constexpr uint32_t kNodePool = 0x9A0F64;
constexpr uint32_t kNodesRunning = 0x9A0F60;      // updates after which the node still ran
constexpr uint32_t kNodesFinished = 0x9A0F90;     // updates in which the node finished
constexpr uint32_t kFinishedHandlers = 0x9A0F94;  // list of {next, function}
constexpr uint32_t kNodeSize = 28;

// ValueNode fields and flags.
constexpr uint32_t kNodeFlags = 0, kNodeTime = 4, kLoopStart = 8, kEnd = 12, kStep = 16,
                   kTracks = 20, kHeld = 24;
constexpr uint32_t kIdle = 0x40000000, kLoop = 0x20000000, kSilent = 0x10000000,
                   kRestarted = 0x08000000, kWrapped = 0x04000000;
constexpr uint32_t kTemplateFlags = kLoop | kSilent;

// ValueNodeTemplate fields.
constexpr uint32_t kTplNodeFlags = 0, kTplEnd = 4, kTplTracks = 8, kTplHeldKey = 12;

constexpr uint32_t kTrackPool = 0x9A1B14;
constexpr uint32_t kTrackSize = 48;

// ValueTrack fields.
constexpr uint32_t kNext = 0, kCursor = 4, kStream = 8, kLength = 12, kState = 16, kCommand = 17,
                   kMode = 18, kChannel = 19, kValueFormat = 20, kTangentFormat = 21,
                   kRepetitions = 22, kTimeOffset = 24, kFrames = 26, kTime = 28, kStart = 32,
                   kEndValue = 36, kStartTangent = 40, kEndTangent = 44;
// State byte.
constexpr uint8_t kStepMask = 0x0F, kModeApplied = 0x80, kModePending = 0x40, kSegmentNew = 0x20;

// ValueTrackTemplate fields.
constexpr uint32_t kTplNext = 0, kTplLength = 4, kTplOffset = 8, kTplChannel = 12,
                   kTplValueFormat = 13, kTplTangentFormat = 14, kTplStream = 16;

// Image data the tracks read.
constexpr uint32_t kUnsupportedValue = 0x13FC68;  // float
constexpr uint32_t kTimeThreshold = 0x140960;     // double: nothing runs below it
constexpr uint32_t kHermiteNumerator = 0x13FD38;  // double
constexpr uint32_t kStepCases = 0x15F68;          // 7 entries, by step state
constexpr uint32_t kCommandCases = 0x15D1C;       // 6 entries, by command - 1
constexpr uint32_t kShapeCases = 0x15E58;         // 6 entries, by mode - 1
constexpr uint32_t kReaderCases = 0x159C8;        // value readers
constexpr uint32_t kReaderOfType = 0x159DC;       // byte table by format type - 0x20

// Track routines for the node code and the benchmarks, without a guest call.
void RestartTracks(X86Context& ctx, uint32_t track, float t);
void AdvanceTracks(X86Context& ctx, uint32_t track, uint32_t context, uint32_t callback,
                   float delta);
void FinishTracks(X86Context& ctx, uint32_t track, uint32_t context, uint32_t callback,
                  float delta);

}  // namespace game::scene::values

// Value nodes.
GUEST_DECLARE(00011000);  // registers the node pool
GUEST_DECLARE(00011020);  // -> the node pool
GUEST_DECLARE(00011030);  // -> 0: clears the two activity counters
GUEST_DECLARE(00011900);  // (template) -> node or 0
GUEST_DECLARE(000119C0);  // (node): with its tracks and its held object
GUEST_DECLARE(00011070);  // (node, float t)
GUEST_DECLARE(000110D0);  // (node, context, callback): one update
GUEST_DECLARE(000110A0);  // (node, context, callback): finishes the node

// Value tracks.
GUEST_DECLARE(00015840);  // registers the track pool
GUEST_DECLARE(00015830);  // -> the track pool
GUEST_DECLARE(00016030);  // (template) -> first track or 0
GUEST_DECLARE(00016000);  // (track): the chain
GUEST_DECLARE(00015880);  // (track, float t): restarts the chain
GUEST_DECLARE(00015F90);  // (track, context, callback, float delta): advances the chain
GUEST_DECLARE(00015F8E);  // second entry of the chain advance
GUEST_DECLARE(00015FC0);  // (track, context, callback, float delta): finish pass
GUEST_DECLARE(00015E70);  // (track, context, callback, float delta): advances one track
GUEST_DECLARE(00015860);  // (track, s): the step state of this track
GUEST_DECLARE(000158D0);  // eax cursor word, cl format -> ST(0) value
GUEST_DECLARE(00015A40);  // edi cursor word -> eax count
GUEST_DECLARE(00015A80);  // esi track -> eax 2, or 6 at the end of the stream
GUEST_DECLARE(00015A9D);  // esi track, edi shift, ebp partial length -> eax 2
GUEST_DECLARE(00015AE0);  // esi track -> eax step: key
GUEST_DECLARE(00015B40);  // esi track -> eax step: key with tangent shift
GUEST_DECLARE(00015BA0);  // esi track -> eax step: key and tangent
GUEST_DECLARE(00015C20);  // esi track -> eax step: key with deferred mode
GUEST_DECLARE(00015C00);  // eax track: applies a pending mode
GUEST_DECLARE(00015C80);  // eax track -> eax step: next key
GUEST_DECLARE(00015D40);  // esi track, edi callback; (context): emits the value
