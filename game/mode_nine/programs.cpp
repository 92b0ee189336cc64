// The two blocking programs of the main loop's mode 9. Each sets its mode
// up, runs its own frame loop (catch-up logic steps without drawing, then
// one drawn step) until the loop result turns negative, and tears the mode
// down again.
#include "game/actors/actor_steps.h"
#include "game/actors/light_commands.h"
#include "game/display_record/display_record.h"
#include "game/entries/entry_lists.h"
#include "game/files/load_queue.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/match_setup/stage_sequences.h"
#include "game/mode_nine/mode_nine.h"
#include "game/model/model_instance.h"
#include "game/modes/modes.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/render_device/render_device.h"
#include "game/resources/resource_cache.h"
#include "game/sound/sound_layer.h"
#include "game/system/empty_routine.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace mode_nine;
using game::render_device::Locals;
using guest::Call;

namespace {

// The counter of remaining catch-up steps is also the word that suppresses the display list, so it
// must be 0 when the drawn step runs.
constexpr uint32_t kCatchUp = game::system::kSuppressDisplayList;
constexpr uint32_t kOptionsA = match_setup::kOptionsA, kOptionsB = match_setup::kOptionsB;
constexpr uint32_t kViewerNameFormat = 0x1448E4;
constexpr uint32_t kLoadFlags = 0x800;
constexpr uint32_t kMessageLeave = 1, kMessageFrame = 8;

// Says where the pages' frame message falls: before the drawn logic step, after it, or, for the
// viewer, not sent by the loop at all.
enum class Order { kBeginFirst, kDrawAfter, kViewer };

void LogicStep(X86Context& ctx) {
  Call(ctx, sub_0007B7E0);
  // A negative pad result asks to leave. The pages are told first, then the loop result is set,
  // and the remainder of this step still runs.
  if (Signed(Call(ctx, sub_0007BB10, {pads::kCombined})) < 0) {
    Call(ctx, sub_0007BF50, {kMessageLeave});
    guest::Write32(kLoopResult, 0xFFFFFFFF);
  }
  // The two ranges meet at 5, which puts sub_000274B0 between the first group and the second.
  Call(ctx, sub_0007BE80, {0, 5});
  Call(ctx, sub_000274B0);
  Call(ctx, sub_0007BE80, {5, 25});
}

// A leave asked for during a frame takes effect once that frame is drawn.
void FrameLoop(X86Context& ctx, Order order) {
  do {
    // Only the low byte counts, so at most 255 steps are caught up.
    const uint32_t n = Call(ctx, sub_00014620) & 0xFF;
    guest::Write32(kCatchUp, n);
    if (n > 0) {
      int32_t left = 0;
      do {
        LogicStep(ctx);
        // The count is read back from memory, so a change made to it during the step is respected.
        // Starting from 2, the steps see 2 and then 1, and the loop ends with 0 stored.
        left = Signed(guest::Read32(kCatchUp)) - 1;
        guest::Write32(kCatchUp, static_cast<uint32_t>(left));
      } while (left > 0);
    }
    Call(ctx, sub_000C20E0);
    Call(ctx, sub_00078D70, {0});
    switch (order) {
      case Order::kBeginFirst:
        Call(ctx, sub_0007BF50, {kMessageFrame});
        Call(ctx, sub_000791D0);
        // Cleared again right before the step, since the calls above run after the catch-up loop
        // and the drawn step must not be suppressed.
        guest::Write32(kCatchUp, 0);
        LogicStep(ctx);
        Call(ctx, sub_00026C60);
        break;
      case Order::kDrawAfter:
        guest::Write32(kCatchUp, 0);
        LogicStep(ctx);
        Call(ctx, sub_0007BF50, {kMessageFrame});
        Call(ctx, sub_00079220);
        break;
      case Order::kViewer:
        guest::Write32(kCatchUp, 0);
        LogicStep(ctx);
        Call(ctx, sub_00079220);
        break;
    }
  } while (Signed(guest::Read32(kLoopResult)) >= 0);
}

// Both words are cleared because the loop tests the result only after a frame: a negative value
// left by an earlier run would end the mode after a single frame.
void StartLoop(X86Context& ctx, Order order) {
  guest::Write32(kLoopWord, 0);
  guest::Write32(kLoopResult, 0);
  FrameLoop(ctx, order);
}

void TearDown(X86Context& ctx) {
  Call(ctx, sub_0007BE50);
  Call(ctx, sub_0005A1F0);
  Call(ctx, sub_00079480);
  Call(ctx, sub_0007BAE0);
  Call(ctx, sub_000B5AF0);
  Call(ctx, sub_0005A1F0);
}

// An id without an entry is passed over quietly.
void DestroyById(X86Context& ctx, uint32_t id) {
  if (const uint32_t e = Call(ctx, sub_000284C0, {id})) Call(ctx, sub_00028000, {e});
}

void Finish(X86Context& ctx) {
  Call(ctx, sub_000751D0, {0xFF, 0x10000});
  // The caller receives the loop result, which is negative by now since nothing else ends the
  // loop.
  ctx.eax = guest::Read32(kLoopResult);
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0008CBD0) {
  const uint32_t flags = guest::Arg(ctx, 0);
  // Marks that the viewer is not running. Tests of this word are unsigned against 4, so this value
  // turns off the viewer's model loading and camera mode changes.
  guest::Write32(kViewerArgument, 0xFFFFFFFF);
  Call(ctx, sub_0005A1F0);
  Call(ctx, sub_000BA2B0, {256, 0});
  // Bit 0 of the flags chooses between 1 and 2.
  Call(ctx, sub_0007BA80, {(flags & 1) + 1});
  Call(ctx, sub_00079440, {0});
  Call(ctx, sub_000791B0);
  Call(ctx, sub_0003FFB0,
       {OptionWord(0x52), OptionWord(0x56), OptionWord(0x5E), OptionWord(0x58), OptionWord(0x60),
        2});
  guest::Write32(match_setup::kSceneSelection, OptionWord(0x52));
  guest::Call(ctx, sub_00049FA0, {0});
  // The two calls set up sides 0 and 1 from parallel options, whose offsets differ by 2
  // throughout: 0x6E and 0x70, 0x56 and 0x58, and so on.
  Call(ctx, sub_00059CA0,
       {0, OptionWord(0x6E), OptionWord(0x56), OptionWord(0x5E), OptionWord(0x2C), OptionWord(0x66),
        0});
  Call(ctx, sub_00059CA0,
       {1, OptionWord(0x70), OptionWord(0x58), OptionWord(0x60), OptionWord(0x2E), OptionWord(0x68),
        0});
  Call(ctx, sub_0003FB60, {kOptionsB});
  Call(ctx, sub_0003FC10, {kOptionsA});
  // Bit 4 of the flags moves the frame message behind the logic step.
  StartLoop(ctx, (flags & 16) ? Order::kDrawAfter : Order::kBeginFirst);
  TearDown(ctx);
  Finish(ctx);
}

GUEST_FUNCTION(0008F6E0) {
  const uint32_t argument = guest::Arg(ctx, 0);
  guest::Write32(kViewerArgument, argument);
  Call(ctx, sub_0005A1F0);
  // Only argument 3 loads a file by name up front. The name lives in this block's local room and
  // is used before the block ends.
  if (argument == 3) {
    const Locals name(ctx, 256);
    Call(ctx, sub_0004FCD0,
         {name.at(), OptionWord(0x76), OptionWord(0x78), OptionWord(0x7C), OptionWord(0x7A),
          kViewerNameFormat});
    Call(ctx, sub_000759B0, {name.at(), kLoadFlags});
  }
  // Creates the camera entry that the node page aims and that is removed again at the end.
  Call(ctx, sub_0008D790);
  Call(ctx, sub_0008F580);
  Call(ctx, sub_0008DCF0);
  Call(ctx, sub_00074FC0, {0});
  Call(ctx, sub_0005A1F0);
  Call(ctx, sub_000BA2B0, {256, 0});
  Call(ctx, sub_0007BA80, {1});
  Call(ctx, sub_00079440, {0});
  Call(ctx, sub_000791B0);
  Call(ctx, sub_000C05F0, {0, guest::F(255.0f), guest::F(0.0f), guest::F(30.0f)});
  Call(ctx, sub_000C05F0, {1, guest::F(0.0f), guest::F(0.0f), guest::F(0.0f)});
  Call(ctx, sub_000C0530, {0, 4});
  StartLoop(ctx, Order::kViewer);
  TearDown(ctx);
  Call(ctx, sub_00072BD0);
  // The state entry is looked up by id again rather than remembered, so it does no harm if it is
  // already gone.
  DestroyById(ctx, kStateId);
  guest::Call(ctx, sub_000723B0);
  // The scene's view entry another mode left live shares the camera's id;
  // only the viewer's own camera goes.
  if (const uint32_t camera = CameraEntry()) Call(ctx, sub_00028000, {camera});
  Finish(ctx);
}
