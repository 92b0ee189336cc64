// The slot-data commands (sub_000D3EA0): scripts start and stop the
// slot-data module, set its state word, run its copy steps and read or write
// its state and value words, each through one worker of the module. The
// commands without operands hand the worker a literal 0 and are one word
// long. Nothing ends the thread's turn.
#include "game/match_setup/neighbours.h"
#include "game/script/families/worker_adapters.h"
#include "game/slot_data/slot_data.h"
#include "runtime/cpu/guest_function.h"

using namespace game::script;
using Decode = Adapter::Decode;

namespace {

constexpr uint32_t kBodies[] = {0xD3EBF, 0xD3EF7, 0xD3F0A, 0xD3F1D, 0xD3F30, 0xD3F43, 0xD3F56,
                                0xD3F84, 0xD3FB2, 0xD3FC5, 0xD3FD8, 0xD400A, 0xD403C, 0xD406E};
constexpr guest::JumpTable kCases{"slot-data commands", 0xD40A0, kBodies};
constexpr Family kFamily{"slot data", 0xD3EA0, 14, &kCases};

const Adapter kRows[] = {
    {0xD3EBF, Decode::kAB, sub_0005C600},
    {0xD3EF7, Decode::kNone, sub_0005A9C0, 0, false, true},
    {0xD3F0A, Decode::kNone, sub_0005C1F0, 0, false, true},
    {0xD3F1D, Decode::kNone, sub_0005C250, 0, false, true},
    {0xD3F30, Decode::kNone, sub_0005C260, 0, false, true},
    {0xD3F43, Decode::kNone, sub_0005C270, 0, false, true},
    {0xD3F56, Decode::kB, sub_0005C280, 0, false, true},
    {0xD3F84, Decode::kB, sub_0005C330, 0, false, true},
    {0xD3FB2, Decode::kNone, sub_0005C270, 0, false, true},
    {0xD3FC5, Decode::kNone, sub_0005C3D0, 0, false, true},
    {0xD3FD8, Decode::kB, sub_0005C400, 0, true},
    {0xD400A, Decode::kB, sub_0005C420, 0, true},
    {0xD403C, Decode::kB, sub_0005BC10, 0, true},
    {0xD406E, Decode::kB, sub_0005A940, 0, true},
};

uint32_t Body(Command& c, uint32_t body) {
  if (const Adapter* a = FindAdapter(kRows, body)) return RunAdapter(c, *a);
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D3EA0) {
  RunFamily(ctx, kFamily, Body);
}
