// The port commands (sub_000D37E0): set-up scripts initialise a port record,
// step a port's state machine and run the per-port selection step. The
// sub-op is the command itself (0, 1, 2); no worker's answer is kept.
#include "game/match_setup/stage_sequences.h"
#include "game/script/families/worker_adapters.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(00059980);  // (record, port, 0): initialises a port record
GUEST_DECLARE(00059670);  // (record, port): one step of the port's machine

using namespace game::script;
using Decode = Adapter::Decode;

namespace {

constexpr Family kFamily{"port", 0xD37E0, 3, nullptr};

const Adapter kRows[] = {
    {0, Decode::kAB, sub_00059980, 0, false, true},
    {1, Decode::kAB, sub_00059670},
    {2, Decode::kAB, sub_0005C8F0},  // the per-port selection step
};

uint32_t Body(Command& c, uint32_t sub_op) {
  if (const Adapter* a = FindAdapter(kRows, sub_op)) return RunAdapter(c, *a);
  return NoCommand(kFamily, c);
}

}  // namespace

GUEST_FUNCTION(000D37E0) {
  RunFamily(ctx, kFamily, Body);
}
