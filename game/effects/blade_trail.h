// BladeTrail: the swoosh of up to three straight blades sticking out of one
// node of an owner's model. Each strand samples its base and its tip into
// two rings; the band between them is drawn as textured quads whose alpha
// rises toward the newest sample. Fades out in place at the end of its life.
#pragma once

#include <cstdint>

#include "runtime/cpu/guest_function.h"

namespace game::effects::blade {

// The record (284 bytes of pooled task data).
constexpr uint32_t kTextureHolder = 8, kOwner = 12, kOwnerModel = 16, kEntry = 20, kMatrix = 24,
                   kStrands = 28, kRingBlock = 96, kCount = 256, kCap = 258, kPerFrame = 260,
                   kDelay = 262, kLife = 264, kStopWord = 268, kNeverStop = 272, kFadeFrames = 276,
                   kFade = 280;
constexpr uint32_t kRecordSize = 284;
constexpr int32_t kMaxStrands = 3;

// BladeStrand (76 bytes, inside the record).
constexpr uint32_t kBaseLocal = 0, kLength = 12, kFilled = 16, kHead = 18, kBase = 20, kTip = 32,
                   kPreviousBase = 44, kPreviousTip = 56, kRingA = 68, kRingB = 72;
constexpr uint32_t kStrandSize = 76;

constexpr uint32_t kMultiply = 0x20;
constexpr uint32_t kOwnedFlags = 9, kLoneFlags = 5;

constexpr uint32_t kPool = 0x9BF9F0;
constexpr uint32_t kStateHandler = 0xA6120, kDrawHandler = 0xA2EB0, kRelease = 0xA0CA0;
constexpr uint32_t kColourWord = 0x960E08;
constexpr uint32_t kXAdjust = 0x140BFC;     // f32
constexpr uint32_t kAlphaScale = 0x148E84;  // f32
constexpr uint32_t kHeadLength = 0x148E88;  // f32
constexpr uint32_t kVertexStride = 24;

}  // namespace game::effects::blade

GUEST_DECLARE(000A25C0);  // (record): one frame of samples of every strand
GUEST_DECLARE(000A0740);  // esi = record: the render set-up
GUEST_DECLARE(000A08C0);  // edi = record: the quads
