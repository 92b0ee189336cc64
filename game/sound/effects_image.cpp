// The effects image: read whole from its file in 2048-byte sectors (the file
// is opened unbuffered) and handed to the sound object.
#include "game/heap/game_heap.h"
#include "game/sound/sound_layer.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"

using namespace game::sound;

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kOutOfMemory = 0x8007000E;

uint32_t StatusOfLastError(X86Context& ctx) {
  const int32_t error =
      static_cast<int32_t>(guest::Call(ctx, sub_000DF2A4, {}, {}, guest::Convention::kStdcall));
  return error > 0 ? 0x80070000u | (static_cast<uint32_t>(error) & 0xFFFF)
                   : static_cast<uint32_t>(error);
}

}  // namespace

// (file name) -> status.
GUEST_FUNCTION(000C1730) {
  const uint32_t name = guest::Arg(ctx, 0);
  constexpr auto kStd = guest::Convention::kStdcall;
  const uint32_t file = guest::Call(
      ctx, sub_000DDED0,
      {name, xapi::kGenericRead, 0, 0, xapi::kOpenExisting, xapi::kFlagNoBuffering, 0}, {}, kStd);
  const uint32_t size = guest::Call(ctx, sub_000DF269, {file, 0}, {}, kStd);
  const uint32_t block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, size + kSector});
  uint32_t status = kOutOfMemory;
  if (block != 0) {
    // Locals: the bytes read, a two-word location record and the
    // description output, none of which is kept.
    ctx.esp -= 16;
    const uint32_t locals = ctx.esp;
    const uint32_t read = guest::Call(
        ctx, sub_000DEDFB, {file, block, (size + kSector) & ~(kSector - 1), locals, 0}, {}, kStd);
    // A failed read whose last error is 0 still downloads, as the library's
    // answer then holds no failure.
    status = read ? 0 : StatusOfLastError(ctx);
    if (static_cast<int32_t>(status) >= 0) {
      status = CallSound(ctx, library::kDownloadEffects,
                         {guest::Read32(kSoundObject), block, size, locals + 4, locals + 12});
    }
    ctx.esp += 16;
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, block});
  }
  if (file != xapi::kInvalidHandle) guest::Call(ctx, sub_000DDC5A, {file}, {}, kStd);
  ctx.eax = status;
  guest::Return(ctx);
}
