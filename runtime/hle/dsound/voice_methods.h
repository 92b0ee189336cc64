// Voice settings that buffers and streams share, each taking the hook's
// arguments (a[0] is the object). Also the macros that turn them into hooks.
#pragma once

#include <algorithm>
#include <bit>

#include "runtime/hle/dsound/hook_form.h"
#include "runtime/hle/dsound/voice_setup.h"

namespace dsound {

inline float FloatArg(const kernel::Args& a, int i) {
  return std::bit_cast<float>(a[i]);
}

// A new format (a[1], or none) drops the rate override and decoded blocks.
inline void SetFormat(Voice& v, const kernel::Args& a) {
  if (a[1] != 0) ReadFormat(v, a[1]);
  v.frequency = 0;
  ResetDecodeCache(v);
}
inline void SetFrequency(Voice& v, const kernel::Args& a) {
  v.frequency = a[1];
}
inline void SetHeadroom(Voice& v, const kernel::Args& a) {
  v.headroom_gain = HeadroomGain(a.i32(1));
}
inline void SetMaxDistance(Voice& v, const kernel::Args& a) {
  v.max_distance = FloatArg(a, 1);
}
inline void SetMinDistance(Voice& v, const kernel::Args& a) {
  v.min_distance = FloatArg(a, 1);
}
inline void SetBinVolumes(Voice& v, const kernel::Args& a) {
  ReadMixBinVolumes(v, a[1]);
}
inline void SetBins(Voice& v, const kernel::Args& a) {
  ReadMixBins(v, a[1]);
}
inline void SetPosition3d(Voice& v, const kernel::Args& a) {
  v.position_3d = {FloatArg(a, 1), FloatArg(a, 2), FloatArg(a, 3)};
}
inline void CheckOnly(Voice&, const kernel::Args&) {}

}  // namespace dsound

// An object method under a synthetic id: `SETTER(voice, args)` on the voice
// of a[0], eax kOk or kNoVoice, WORDS argument words popped.
#define SOUND_BUFFER_METHOD(ID, WORDS, SETTER)                                                   \
  SOUND_SYNTHETIC_HOOK(ID) {                                                                     \
    const kernel::Args a(ctx);                                                                   \
    dsound::Finish(ctx, WORDS, dsound::OnBuffer(a[0], [&](dsound::Voice& v) { SETTER(v, a); })); \
  }
#define SOUND_STREAM_METHOD(ID, WORDS, SETTER)                                             \
  SOUND_SYNTHETIC_HOOK(ID) {                                                               \
    const kernel::Args a(ctx);                                                             \
    dsound::FinishStream(ctx, WORDS,                                                       \
                         dsound::OnStream(a[0], [&](dsound::Voice& v) { SETTER(v, a); })); \
  }
