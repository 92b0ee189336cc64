// The shape every sound hook shares: stdcall arguments from guest esp + 4, a
// status in eax, and object methods that look their voice up under g_lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

#include "runtime/cpu/guest_call.h"
#include "runtime/hle/dsound/completion.h"
#include "runtime/hle/dsound/state.h"
#include "runtime/kernel/args.h"

// A hook under a synthetic id: the library functions this title's code never
// reaches. No guest address maps to them, so they are not in the function map.
#define SOUND_SYNTHETIC_HOOK(ID) \
  extern "C" void sub_##ID(X86Context& ctx, [[maybe_unused]] uint8_t* base)

namespace dsound {

// Runs `body` on the voice of `object` under g_lock and answers its status
// (kOk for a body without one); kNoVoice, with nothing changed, when the
// object has no voice of the kind the hook serves: a buffer's method handed
// a stream (or the reverse) leaves it as it is, so a stream is never freed
// as a buffer (its queued packets would never complete) nor a buffer given
// packets.
template <class Body>
uint32_t OnVoiceOfKind(uint32_t object, bool stream, Body&& body) {
  std::lock_guard<std::recursive_mutex> lock(g_lock);
  Voice* voice = Find(object);
  if (!voice || (voice->is_stream != 0) != stream) return kNoVoice;
  if constexpr (std::is_void_v<decltype(body(*voice))>) {
    body(*voice);
    return kOk;
  } else {
    return body(*voice);
  }
}
template <class Body>
uint32_t OnBuffer(uint32_t object, Body&& body) {
  return OnVoiceOfKind(object, false, std::forward<Body>(body));
}
template <class Body>
uint32_t OnStream(uint32_t object, Body&& body) {
  return OnVoiceOfKind(object, true, std::forward<Body>(body));
}

// A buffer or device hook's return: eax and `slots` argument words popped.
inline void Finish(X86Context& ctx, uint32_t slots, uint32_t status) {
  kernel::ReturnStdcall(ctx, slots, status);
}

// A stream hook's return: completions a flush on this thread produced run
// first, with g_lock released, so they have all run when the game resumes.
inline void FinishStream(X86Context& ctx, uint32_t slots, uint32_t status) {
  DeliverFlushed(ctx);
  kernel::ReturnStdcall(ctx, slots, status);
}

}  // namespace dsound
