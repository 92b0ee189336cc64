// The front end's own frame loop: one browsing screen (a root viewer task)
// in a small world of its own, run frame after frame until the pause service
// or a task asks to leave, then everything it started is torn down again.
#include "game/entries/entry_lists.h"
#include "game/files/files.h"
#include "game/frontend/neighbours.h"
#include "game/model/model_instance.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/resources/resource_cache.h"
#include "game/sound/sound_layer.h"
#include "game/system/empty_routine.h"
#include "game/system/frame.h"
#include "game/tasks/tasks.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace frontend {
namespace {

constexpr uint32_t kLoopWord90 = 0x9BFB90;  // cleared with the leave word, otherwise unused here
constexpr uint32_t kSuppressWord = 0x9BFB7C;
constexpr uint32_t kMessageViewerButton = 0x400;

constexpr uint32_t kPictureFile = 0x142B40;  // image string: the picture's resource file
constexpr uint32_t kPictureName = 0x14469C;  // image string: the picture inside it
constexpr uint32_t kPictureTexture = 105;
constexpr uint32_t kPictureLoadOption = 0x2000, kPictureCacheFlags = 0x800;

constexpr uint32_t kPauseKind = 1, kStreamSize = 0x100;
constexpr uint32_t kLeaveMessage = 1;
constexpr uint32_t kReleasedGroups = 0xFF, kKeptGroup = 0x10000;

// The root viewer task (its record and handlers are the root viewers').
constexpr uint32_t kRootPriority = 5, kRootBytes = 16;
constexpr uint32_t kListViewer = 0x8B180, kMessageViewer = 0x8B6C0;
constexpr uint32_t kViewerState = 0, kViewerMode = 4;
constexpr uint32_t kAfterRoot = 25;

void LoadPicture(X86Context& ctx) {
  guest::Call(ctx, sub_00078350, {kPictureLoadOption});
  const uint32_t handle = guest::Call(ctx, sub_00077BF0, {kPictureFile, 0});
  const uint32_t data = guest::Call(ctx, sub_000759B0, {kPictureName, kPictureCacheFlags});
  guest::Call(ctx, sub_000B2EA0, {data, kPictureTexture});
  guest::Call(ctx, sub_00077DE0, {handle});
  guest::Call(ctx, sub_00078350, {0});
}

void RunFrame(X86Context& ctx) {
  guest::Write32(kSuppressWord, 0);
  guest::Call(ctx, sub_000C20E0);
  guest::Write32(kSuppressWord, 0);
  guest::Call(ctx, sub_0007B7E0);
  if (static_cast<int32_t>(guest::Call(ctx, sub_0007BB10, {pads::kCombined})) < 0) {
    guest::Call(ctx, sub_0007BF50, {kLeaveMessage});
    guest::Write32(kLeaveWord, static_cast<uint32_t>(-1));
  }
  guest::Call(ctx, sub_0007BE80, {0, kRootPriority});
  guest::Call(ctx, sub_000274B0);
  guest::Call(ctx, sub_0007BE80, {kRootPriority, kAfterRoot});
  guest::Call(ctx, sub_00079220);
}

}  // namespace
}  // namespace frontend

using namespace frontend;

// (mode): creates the root viewer, 0 the list viewer with its background
// picture, 1 the message-screen viewer. Result 0.
GUEST_FUNCTION(0008BC10) {
  const uint32_t mode = guest::Arg(ctx, 0);
  const uint32_t handler = mode == 0 ? kListViewer : kMessageViewer;
  const uint32_t data = guest::Call(ctx, sub_0007BD30, {kRootPriority, handler, kRootBytes});
  if (mode == 0) LoadPicture(ctx);
  if (data != 0) {
    guest::Write32(data + kViewerState, 0);
    guest::Write32(data + kViewerMode, mode);
  } else {
    // The heap is exhausted: the loop runs without a screen until the pause
    // service ends it, rather than writing the record at guest 0.
    logx::Write(logx::kError, "front end: the root viewer task (mode %u) could not be created",
                mode);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

// (unused): runs the front end's viewer loop; result the final leave word.
GUEST_FUNCTION(00089580) {
  guest::Call(ctx, sub_00074FC0, {0});
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_0007BA80, {kPauseKind});
  guest::Call(ctx, sub_00079440, {0});
  guest::Call(ctx, sub_000791B0);
  guest::Call(ctx, sub_000BA2B0, {kStreamSize, 0});
  const uint32_t mode = (guest::Read32(kPadHeld) & kMessageViewerButton) != 0 ? 1 : 0;
  guest::Write32(kLeaveWord, 0);
  guest::Write32(kLoopWord90, 0);
  guest::Call(ctx, sub_0008BC10, {mode});

  while (Signed(kLeaveWord) >= 0) RunFrame(ctx);

  guest::Call(ctx, sub_0007BE50);
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00079480);
  guest::Call(ctx, sub_0007BAE0);
  guest::Call(ctx, sub_000B5AF0);
  guest::Call(ctx, sub_0005A1F0);
  guest::Call(ctx, sub_00072BD0);
  guest::Call(ctx, sub_000751D0, {kReleasedGroups, kKeptGroup});
  ctx.eax = guest::Read32(kLeaveWord);
  guest::Return(ctx);
}
