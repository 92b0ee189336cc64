// Stream methods under synthetic ids (never reached by this title). Like
// every stream hook they deliver the caller's flushed completions before
// returning.
#include "runtime/hle/dsound/voice_methods.h"

using namespace dsound;

namespace {

// Flush, unless asked to spare a stream that has nothing under way.
void FlushUnlessIdle(Voice& v, const kernel::Args& a) {
  if (a[3] != 0 && !v.started) return;
  FlushStream(v);
}

void FlushAndSetFormat(Voice& v, const kernel::Args& a) {
  FlushStream(v);
  SetFormat(v, a);
}

}  // namespace

SOUND_STREAM_METHOD(FFFF0004, 4, FlushUnlessIdle)
SOUND_STREAM_METHOD(FFFF0005, 2, CheckOnly)
SOUND_STREAM_METHOD(FFFF0006, 2, FlushAndSetFormat)
SOUND_STREAM_METHOD(FFFF0007, 2, SetFrequency)
SOUND_STREAM_METHOD(FFFF0008, 2, SetHeadroom)
SOUND_STREAM_METHOD(FFFF0009, 3, CheckOnly)
SOUND_STREAM_METHOD(FFFF000A, 3, SetMaxDistance)
SOUND_STREAM_METHOD(FFFF000B, 3, SetMinDistance)
SOUND_STREAM_METHOD(FFFF000C, 2, SetBinVolumes)
SOUND_STREAM_METHOD(FFFF000D, 2, SetBins)
SOUND_STREAM_METHOD(FFFF000E, 5, SetPosition3d)
SOUND_STREAM_METHOD(FFFF000F, 5, CheckOnly)
