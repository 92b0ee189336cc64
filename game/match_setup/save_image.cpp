// The save image's own routines: the snapshot the save-data dialogs store,
// the load of a stored image, the dirty flag and the per-frame counters.
//
// A load checks the stored header before it copies anything: the dialog that
// loads ignores the result, so an image with a foreign header would otherwise
// replace everything the player saved.
#include <atomic>

#include "game/main/game_main.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "runtime/app/log.h"

using namespace match_setup;

namespace {

constexpr uint32_t kHeaderGroup = 8;
std::atomic<uint32_t> s_foreign_headers{0};

void CopyWords(uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 4) guest::Write32(to + i, guest::Read32(from + i));
}

// Compares the header at `image` with the NOT of the reference bytes from
// byte `first` on: 16 when all match, else the start of the group of eight
// that holds the first mismatch.
uint32_t HeaderMatch(uint32_t image, uint32_t reference, uint32_t first) {
  for (uint32_t i = first; i < kSaveHeaderSize; ++i) {
    if (guest::Read8(image + i) != static_cast<uint8_t>(~guest::Read8(reference + i)))
      return i - i % kHeaderGroup;
  }
  return kSaveHeaderSize;
}

// The rest of the load's comparison, entered with eax = the byte index,
// ecx = the reference and esi = the reference minus the image; the load's
// saved esi and ebx are on the stack.
void FinishComparison(X86Context& ctx) {
  ctx.eax =
      ctx.eax >= kSaveHeaderSize ? kSaveHeaderSize : HeaderMatch(kSaveImage, ctx.ecx, ctx.eax);
  ctx.esi = guest::Pop(ctx);
  ctx.ebx = guest::Pop(ctx);
  guest::Return(ctx);
}

}  // namespace

// Clears the dirty flag once the image is stored.
GUEST_FUNCTION(0003B7B0) {
  SetWord(save::kDirty, 0);
  guest::Return(ctx);
}

// () -> the image, with both option records copied in; the header and the
// dirty flag stay as they are.
GUEST_FUNCTION(0003BB20) {
  CopyWords(save::kOptionsA, kOptionsA, kOptionsASize);
  CopyWords(save::kOptionsB, kOptionsB, kOptionsBSize);
  ctx.eax = kSaveImage;
  guest::Return(ctx);
}

// (stored image) -> 16 when its header is the game's, else 0 or 8 and
// nothing changes. The copy goes word by word upward, so a source just below
// the image spreads as the guest's string move would.
GUEST_FUNCTION(0003BC40) {
  const uint32_t source = guest::Arg(ctx, 0);
  const uint32_t match = HeaderMatch(source, guest::Read32(kReferencePointer), 0);
  if (match != kSaveHeaderSize) {
    if (logx::FirstFew(s_foreign_headers, 8))
      logx::Write(logx::kInfo, "save image at %08X has another header; nothing loaded", source);
    ctx.eax = match;
    return guest::Return(ctx);
  }
  CopyWords(kSaveImage, source, kSaveImageSize);
  CopyWords(kOptionsB, save::kOptionsB, kOptionsBSize);
  CopyWords(kOptionsA, save::kOptionsA, kOptionsASize);
  SetWord(save::kDirty, 0);
  guest::Call(ctx, sub_0007C260, {kOptionsB});
  guest::Call(ctx, sub_0007C2E0, {kOptionsA});
  SetHalf(kOptionsA + options_a::kDiagnosticLevel, 0);
  ctx.eax = kSaveHeaderSize;
  guest::Return(ctx);
}

GUEST_FUNCTION(0003BB64) {
  FinishComparison(ctx);
}

GUEST_FUNCTION(0003BB6D) {
  FinishComparison(ctx);
}

// (phase) -> phase: frames run, and frames run in a set-up phase.
GUEST_FUNCTION(0003BB00) {
  const uint32_t phase = guest::Arg(ctx, 0);
  guest::Write32(save::kFramesRun, guest::Read32(save::kFramesRun) + 1);
  if (phase != 0) guest::Write32(save::kFramesInPhase, guest::Read32(save::kFramesInPhase) + 1);
  ctx.eax = phase;
  guest::Return(ctx);
}
