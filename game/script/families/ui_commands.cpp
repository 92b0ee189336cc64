// The user-interface commands (sub_000D1C10): the scripts of the title,
// menu, option and result screens start and step the screen records, run the
// menu geometry and per-port display data, the name-entry screen and the
// two-object task, and load the front end's resources. A byte table folds the
// hundred sub-ops onto the jump table's bodies; those that lead to the
// family's exit have no command. Nothing ends the thread's turn.
#include "game/script/families/ui_commands.h"
#include "game/frontend/match/match_hud.h"
#include "game/frontend/name_entry.h"
#include "game/frontend/options/option_pages.h"
#include "game/match_setup/stage_sequences.h"

#include "game/script/families/worker_adapters.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00085590);  // title screen start
GUEST_DECLARE(00085660);  // screen delay step
GUEST_DECLARE(000856A0);  // waiting-screen step
GUEST_DECLARE(000883B0);  // menu dispatcher
GUEST_DECLARE(000832C0);  // positions and ends the current sprite item
GUEST_DECLARE(00083370);  // leaves the front-end loop
GUEST_DECLARE(000687D0);  // menu geometry messages
GUEST_DECLARE(0005F730);  // ring layout display list
GUEST_DECLARE(0005A940);  // -> 0
GUEST_DECLARE(0007D660);  // clears four words of a record
GUEST_DECLARE(0007D680);  // requests a mode change
GUEST_DECLARE(0004FBF0);  // loads the front end's two named resources
GUEST_DECLARE(0004FCA0);  // clears the record, broadcast 0x20000
GUEST_DECLARE(0004FC50);  // releases the front end's resource
GUEST_DECLARE(000846E0);  // page switch

namespace game::script::ui {

namespace {

constexpr uint32_t kExit = 0xD31DE;
constexpr uint32_t kBodies[] = {
    // Workers.
    0xD259A, 0xD25CA, 0xD25FA, 0xD262A, 0xD266C, 0xD26AE, 0xD26F0, 0xD2732, 0xD2774, 0xD27B6,
    0xD27F8, 0xD283A, 0xD287C, 0xD28CD, 0xD2904, 0xD293E, 0xD2978, 0xD29BA, 0xD29FC, 0xD2A3E,
    0xD2B46, 0xD2C00, 0xD2C42, 0xD2D54, 0xD2A80, 0xD2AC2, 0xD2B04, 0xD2B88, 0xD2BBE, 0xD2C84,
    0xD2CC6, 0xD2D12, 0xD2D96, 0xD2FC2, 0xD2E17, 0xD2E6E, kExit,
    // Bodies of their own.
    0xD1C3A, 0xD1CC6, 0xD1D54, 0xD1DE8, 0xD1E25, 0xD1E6F, 0xD207A, 0xD2465, 0xD24F1, 0xD2DE2,
    0xD2E39, 0xD2E90, 0xD2FF2, 0xD312D, 0xD3164};
constexpr guest::JumpTable kCases{"user-interface commands", 0xD31E8, kBodies};

// The flag the sub-screen reset sets and the page switch clears.
constexpr uint32_t kSubScreenFlag = 0x9BEC8C;

using Decode = Adapter::Decode;
const Adapter kRows[] = {
    {0xD259A, Decode::kB, sub_00049990},
    {0xD25CA, Decode::kB, sub_00049BC0},
    {0xD25FA, Decode::kB, sub_00049320},
    {0xD262A, Decode::kAB, sub_00085590, 0, true},
    {0xD266C, Decode::kAB, sub_00085660, 0, true},
    {0xD26AE, Decode::kAB, sub_000856A0, 0, true},
    {0xD26F0, Decode::kAB, sub_000883B0, 0, true},
    {0xD2732, Decode::kAB, sub_00088C60, 0, true},
    {0xD2774, Decode::kAB, sub_00087750, 0, true},
    {0xD27B6, Decode::kAB, sub_000880C0, 0, true},
    {0xD27F8, Decode::kAB, sub_000832C0, 0, true},
    {0xD283A, Decode::kAB, sub_00083370, 0, true},
    {0xD287C, Decode::kAB, sub_00069220, 0, true, false, true},
    {0xD28CD, Decode::kAB, sub_000687D0, 0, true, false, true},
    {0xD2904, Decode::kAB, sub_0005F730, 0, true, false, true},
    {0xD293E, Decode::kAB, sub_0005A940, 0, true, false, true},
    {0xD2978, Decode::kAB, sub_0007D660, 0, true},
    {0xD29BA, Decode::kAB, sub_0007D680, 0, true},
    {0xD29FC, Decode::kAB, sub_0005A940, 0, true},
    {0xD2A3E, Decode::kAB, sub_0005A940, 0, true},
    {0xD2B46, Decode::kAB, sub_0005A940, 0, true},
    {0xD2C00, Decode::kAB, sub_0005A940, 0, true},
    {0xD2C42, Decode::kAB, sub_0005A940, 0, true},
    {0xD2D54, Decode::kAB, sub_0005A940, 0, true},
    {0xD2A80, Decode::kAB, sub_00047BD0, 0, true},
    {0xD2AC2, Decode::kAB, sub_00047EC0, 0, true},
    {0xD2B04, Decode::kAB, sub_00047080, 0, true},
    {0xD2B88, Decode::kB, sub_0004FBF0, 0, true},
    {0xD2BBE, Decode::kAB, sub_0004FCA0, 0, true},
    {0xD2C84, Decode::kAB, sub_0004FC50, 0, true},
    {0xD2CC6, Decode::kAB, sub_00087250, 0, true},
    {0xD2D12, Decode::kAB, sub_000872D0, 0, true},
    {0xD2D96, Decode::kAB, sub_000846E0, 0, true},
    {0xD2FC2, Decode::kB, sub_00049FD0},  // the broadcast parameter
};

uint32_t Body(Command& c, uint32_t body) {
  if (const Adapter* a = FindAdapter(kRows, body)) {
    const uint32_t next = RunAdapter(c, *a);
    if (body == 0xD2CC6) guest::Write32(kSubScreenFlag, 1);
    if (body == 0xD2D96) guest::Write32(kSubScreenFlag, 0);
    return next;
  }
  // Operand B is decoded for its length alone.
  if (body == 0xD2E17 || body == 0xD2E6E) return Operands::B(c).end;
  bool known = false;
  const uint32_t next = OwnBody(c, body, known);
  return known ? next : NoCommand(kFamily, c);
}

}  // namespace

const Family kFamily{"user-interface", 0xD1C10, 100, &kCases, 0xD32B8, kExit};

}  // namespace game::script::ui

GUEST_FUNCTION(000D1C10) {
  game::script::RunFamily(ctx, game::script::ui::kFamily, game::script::ui::Body);
}
