// The per-actor debug pages: the first options record names a page for the
// actors of ports 0 and 1, and the page's printers write through the
// TextList.
#include <cstdint>

#include "game/actors/actor_record.h"
#include "game/actors/actor_steps.h"
#include "game/actors/clash_helpers.h"
#include "game/actors/command_matcher.h"
#include "game/actors/debug_displays.h"
#include "game/actors/meters.h"
#include "game/camera/camera.h"
#include "game/match_setup/setup_block.h"
#include "game/model/motion/motion.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/image_table.h"

namespace {

using namespace game::actors;
using guest::Call;
using guest::Read32;

constexpr uint32_t kPageWords[] = {match_setup::kOptionsAPortPages,
                                   match_setup::kOptionsAPortPages + 2};  // 16-bit, actors 0 and 1
// Pages are numbered from 1, and 0 means no page, so page 1 is entry 0 of the table.
constexpr uint32_t kPages = 15;
constexpr uint32_t kPageBodies[kPages] = {0x5A2A2, 0x5A2DA, 0x5A2E7, 0x5A2FC, 0x5A309,
                                          0x5A326, 0x5A333, 0x5A381, 0x5A39D, 0x5A3AA,
                                          0x5A3B7, 0x5A3C4, 0x5A3D1, 0x5A3E2, 0x5A3EF};
constexpr guest::JumpTable kPageCases{"actor debug pages", 0x5A3FC, kPageBodies};
constexpr uint32_t kFlagsFormat = 0x143FA4;
constexpr uint32_t kForms = 6;
constexpr uint32_t kCameraRecord = 48;  // of the match record: the camera record's address

// The three lines of sub_0005A200: a format and five words each.
struct Line {
  uint32_t format, first;
};
// Each entry covers five consecutive words from its offset, so the first two lines together show
// the actor's bytes 0 to 39 without a gap.
constexpr Line kLines[] = {{0x143F80, 0}, {0x143F58, 20}, {0x143F2C, 2072}};

// For printers that take the actor and a second argument of 0.
void Print(X86Context& ctx, X86Function page, uint32_t actor) {
  guest::Call(ctx, page, {actor, 0});
}

}  // namespace

GUEST_FUNCTION(0005A270) {
  const uint32_t actor = guest::Arg(ctx, 0);
  const uint32_t id = Read32(actor + kActorPort);
  // The port is tested before it indexes kPageWords, which has entries for ports 0 and 1 only;
  // other actors get page 0 and print nothing.
  const uint32_t page = id < 2 ? guest::Read16(kPageWords[id]) : 0;
  if (page < 1 || page > kPages) {
    guest::Return(ctx);
    return;
  }
  // The case is looked up through the table in the image, not taken from the page number directly.
  // Keep the cases in the order of kPageBodies, since a case number is a position in that list.
  switch (kPageCases.Case(page - 1)) {
    case 0: {
      // Actor 0 prints the match record, actor 1 the camera record it
      // points to; without a match record there is nothing to print.
      const uint32_t match = Read32(kMatchRecordPointer);
      if (match == 0) break;
      if (id == 0) guest::Call(ctx, sub_00049FF0, {match, 0});
      if (id == 1) guest::Call(ctx, sub_0003F1B0, {Read32(match + kCameraRecord), 0});
      break;
    }
    case 1:
      Call(ctx, sub_000525E0, {actor, 0});
      break;
    case 2:
      Call(ctx, sub_00053630, {actor, 0});
      Call(ctx, sub_00053680, {actor, 0});
      break;
    case 3:
      Call(ctx, sub_000526C0, {actor, 0});
      break;
    case 4:
      Call(ctx, sub_00069970, {actor, 0});
      Call(ctx, sub_000699D0, {actor, 0});
      Call(ctx, sub_000699A0, {actor, 0});
      break;
    case 5:
      Print(ctx, sub_0003F3A0, actor);
      break;
    case 6:
      // The same printer runs once for each form, 0 to 5, before the flags and the motion player
      // are shown.
      for (uint32_t k = 0; k < kForms; ++k) guest::Call(ctx, sub_000375C0, {actor, k});
      Call(ctx, sub_00075ED0, {kFlagsFormat, Read32(actor + kActorFlags)});
      // The argument is the actor's motion player, not the actor itself; page 13 does the same.
      guest::Call(ctx, sub_00072FD0, {Read32(actor + kActorMotionPlayer)});
      break;
    case 7: {
      Print(ctx, sub_00037470, actor);
      Print(ctx, sub_00037540, actor);
      // 0005A200 reads the actor from esi and ignores the stack argument. The caller's esi is put
      // back afterwards, because the x86 calling conventions expect it to survive a call.
      const uint32_t saved_esi = ctx.esi;  // the lines take the actor in esi
      Call(ctx, sub_0005A200, {0}, {.esi = actor});
      ctx.esi = saved_esi;
      break;
    }
    case 8:
      Print(ctx, sub_000374B0, actor);
      break;
    case 9:
      Print(ctx, sub_0004EFD0, actor);
      break;
    case 10:
      Print(ctx, sub_0004C930, actor);
      break;
    case 11:
      Call(ctx, sub_0005A1F0, {actor, 0});
      break;
    case 12:
      guest::Call(ctx, sub_00073BC0, {Read32(actor + kActorMotionPlayer)});
      break;
    case 13:
      Print(ctx, sub_00038230, actor);
      break;
    case 14:
      Call(ctx, sub_00052EB0, {actor, 0});
      break;
    default:
      // A table entry that matches no listed body is followed as a jump. Control passes to its
      // target, so guest::Return must not run here as well.
      kPageCases.Jump(ctx, page - 1);
      return;
  }
  guest::Return(ctx);
}

// Expects the actor's address in esi, as page 8 sets it up. Each pass hands one format and its
// five words to the text printer.
GUEST_FUNCTION(0005A200) {
  const uint32_t actor = ctx.esi;
  for (const Line& line : kLines) {
    const uint32_t at = actor + line.first;
    Call(ctx, sub_00075ED0,
         {line.format, Read32(at), Read32(at + 4), Read32(at + 8), Read32(at + 12),
          Read32(at + 16)});
  }
  guest::Return(ctx);
}
