// The match set-up commands (sub_000D3460): set-up scripts reset the set-up
// block, start the two-object set-up, read the port objects, timers and
// button presses, keep the rankings and run the per-port display steps, each
// through one worker of the match set-up. Sub-ops whose entry is the
// family's exit have no command. Nothing ends the thread's turn.
#include "game/match_setup/stage_sequences.h"
#include "game/script/families/worker_adapters.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0003FC80);  // (block): set-up block reset
GUEST_DECLARE(00041860);  // (x): end-of-round bookkeeping
GUEST_DECLARE(00040580);  // (port) -> port object
GUEST_DECLARE(00040E20);  // (x): set-up argument, then task message 2
GUEST_DECLARE(00040700);  // (x) -> the two-object set-up started
GUEST_DECLARE(00040590);  // (x) -> ranking entry of the winning port
GUEST_DECLARE(0005A940);  // (...) -> 0
GUEST_DECLARE(0005A1F0);  // (...): does nothing
GUEST_DECLARE(00040B70);  // (x) -> the first counting port's timer in seconds, or -1
GUEST_DECLARE(00040D50);  // (x) -> whether a waiting port pressed its button

using namespace game::script;
using Decode = Adapter::Decode;

namespace {

constexpr uint32_t kExit = 0xD3771;
constexpr uint32_t kBodies[] = {0xD347F, 0xD34AB, 0xD34D7, 0xD3509, 0xD3535, 0xD3567,
                                0xD3599, 0xD35CB, 0xD3603, 0xD361B, 0xD364D, 0xD367F,
                                0xD36BD, 0xD36FB, 0xD3739, kExit};
constexpr guest::JumpTable kCases{"match set-up commands", 0xD3778, kBodies};
constexpr Family kFamily{"match set-up", 0xD3460, 24, &kCases, 0, kExit};

const Adapter kRows[] = {
    {0xD347F, Decode::kB, sub_0003FC80},
    {0xD34AB, Decode::kB, sub_00041860},
    {0xD34D7, Decode::kB, sub_00040580, 0, true},
    {0xD3509, Decode::kB, sub_00040E20},
    {0xD3535, Decode::kB, sub_00040700, 0, true},
    {0xD3567, Decode::kB, sub_00040590, 0, true},
    {0xD3599, Decode::kB, sub_0005A940, 0, true},
    {0xD35CB, Decode::kAB, sub_0005A1F0},
    {0xD3603, Decode::kNone, sub_0005A940, 0, true},
    {0xD361B, Decode::kB, sub_00040B70, 0, true},
    {0xD364D, Decode::kB, sub_00040D50, 0, true},
    {0xD367F, Decode::kAB, sub_0005D6B0, 0, true},  // the per-port display steps
    {0xD36BD, Decode::kAB, sub_0005E0B0, 0, true},
    {0xD36FB, Decode::kAB, sub_0005E4E0, 0, true},
    {0xD3739, Decode::kAB, sub_0005A940, 0, true},
};

uint32_t Body(Command& c, uint32_t body) {
  if (const Adapter* a = FindAdapter(kRows, body)) return RunAdapter(c, *a);
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D3460) {
  RunFamily(ctx, kFamily, Body);
}
