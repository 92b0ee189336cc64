// The round result commands (sub_000D38B0): scripts set up a result record
// for the mode, settle, count and commit a round's result through the
// round-result workers, and repeat the end-of-round step until it reports
// completion: while its answer is not 0 the thread's turn ends on the
// instruction, which runs again next frame.
#include "game/match_setup/stage_sequences.h"
#include "game/script/families/worker_adapters.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(0004B190);  // (record, x) -> state command by the selector
GUEST_DECLARE(0004AFB0);  // (record, x) -> settles the round
GUEST_DECLARE(0004AD90);  // (record, x) -> advances the round counter
GUEST_DECLARE(0004AAE0);  // (record, x) -> random tie-break
GUEST_DECLARE(0004ACD0);  // (record, x) -> adds the round's wins
GUEST_DECLARE(0004B0D0);  // (record, mode) -> 0 when the end of round is done
GUEST_DECLARE(0004A090);  // (record, x) -> status codes to the slot data
GUEST_DECLARE(0004AD40);  // (record, x) -> commits the pending amounts

using namespace game::script;
using Decode = Adapter::Decode;

namespace {

constexpr uint32_t kBodies[] = {0xD38CF, 0xD3907, 0xD3945, 0xD3983, 0xD39C1,
                                0xD39FF, 0xD3A3D, 0xD3A7B, 0xD3ABF, 0xD3AFD};
constexpr guest::JumpTable kCases{"round result commands", 0xD3B3C, kBodies};
constexpr Family kFamily{"round result", 0xD38B0, 10, &kCases};

constexpr uint32_t kEndStep = 0xD3A7B;

const Adapter kRows[] = {
    {0xD38CF, Decode::kAB, sub_00049F30},  // the result record cleared
    {0xD3907, Decode::kAB, sub_0004B190, 0, true},
    {0xD3945, Decode::kAB, sub_0004AFB0, 0, true},
    {0xD3983, Decode::kAB, sub_0004AD90, 0, true},
    {0xD39C1, Decode::kAB, sub_0004AAE0, 0, true},
    {0xD39FF, Decode::kAB, sub_0004ACD0, 0, true},
    {0xD3A3D, Decode::kAB, sub_00049D40, 0, true},  // set up for the mode
    {kEndStep, Decode::kAB, sub_0004B0D0, 0, true},
    {0xD3ABF, Decode::kAB, sub_0004A090, 0, true},
    {0xD3AFD, Decode::kAB, sub_0004AD40, 0, true},
};

uint32_t Body(Command& c, uint32_t body) {
  const Adapter* a = FindAdapter(kRows, body);
  if (a == nullptr) return NoCommand(kFamily, c);
  uint32_t answer = 0;
  const uint32_t next = RunAdapter(c, *a, &answer);
  return body == kEndStep && answer != 0 ? 0 : next;
}

}  // namespace

GUEST_FUNCTION(000D38B0) {
  RunFamily(ctx, kFamily, Body);
}
