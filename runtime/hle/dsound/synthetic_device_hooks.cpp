// Device-level functions under synthetic ids (never reached by this title):
// most do nothing; a few keep the listener, release held voices, zero guest
// records or create a buffer.
#include <bit>
#include <mutex>

#include "runtime/cpu/guest_range.h"
#include "runtime/hle/dsound/buffers.h"
#include "runtime/hle/dsound/hook_form.h"

using namespace dsound;

namespace {

Vec3 FloatsAt(const kernel::Args& a, int first) {
  return {std::bit_cast<float>(a[first]), std::bit_cast<float>(a[first + 1]),
          std::bit_cast<float>(a[first + 2])};
}

void Zero(uint32_t address, uint32_t size) {
  if (address != 0 && guest::CheckRange(address, size, "dsound zeroing")) {
    guest::Fill(address, 0, size);
  }
}

}  // namespace

#define SOUND_NOTHING(ID, WORDS) \
  SOUND_SYNTHETIC_HOOK(ID) {     \
    Finish(ctx, WORDS, kOk);     \
  }

SOUND_NOTHING(FFFF0029, 0)
SOUND_NOTHING(FFFF002A, 0)
SOUND_NOTHING(FFFF0040, 1)
SOUND_NOTHING(FFFF0041, 1)
SOUND_NOTHING(FFFF0045, 1)
SOUND_NOTHING(FFFF0042, 2)
SOUND_NOTHING(FFFF003F, 2)
SOUND_NOTHING(FFFF0046, 3)
SOUND_NOTHING(FFFF0047, 3)
SOUND_NOTHING(FFFF0049, 3)
SOUND_NOTHING(FFFF004C, 3)
SOUND_NOTHING(FFFF004D, 5)
SOUND_NOTHING(FFFF0048, 6)

SOUND_SYNTHETIC_HOOK(FFFF0043) {
  const kernel::Args a(ctx);
  Zero(a[3], a[4]);
  Finish(ctx, 5, kOk);
}

SOUND_SYNTHETIC_HOOK(FFFF0044) {
  Zero(kernel::Args(ctx)[1], 64);
  Finish(ctx, 3, kOk);
}

SOUND_SYNTHETIC_HOOK(FFFF004B) {
  const kernel::Args a(ctx);
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_listener = FloatsAt(a, 1);
  }
  Finish(ctx, 5, kOk);
}

SOUND_SYNTHETIC_HOOK(FFFF004A) {
  const kernel::Args a(ctx);
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_front = FloatsAt(a, 1);
    g_top = FloatsAt(a, 4);
  }
  Finish(ctx, 8, kOk);
}

// Releases every held voice at once (voices played with the held flag start
// together).
SOUND_SYNTHETIC_HOOK(FFFF004E) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    for (auto& entry : g_voices) entry.second.held = 0;
  }
  Finish(ctx, 1, kOk);
}

SOUND_SYNTHETIC_HOOK(FFFF0028) {
  const kernel::Args a(ctx);
  NewBuffer(a[0], a[1]);
  Finish(ctx, 2, kOk);
}
