// The node-program state array of a ModelInstance: allocation, the initial
// state of every record, release with the instance's two shape sets, and the
// translation copy the steps use.
#include <atomic>

#include "game/heap/game_heap.h"
#include "game/maths/vector_helpers.h"
#include "game/model/collision/shape_records.h"
#include "game/nodeprog/node_program_state.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

GUEST_DECLARE(000ABC50);

namespace game::nodeprog {
namespace {

std::atomic<uint32_t> s_allocation_reports{0};

void ClearShapeSlots(uint32_t instance) {
  guest::Write32(instance + model::kInstanceShapes2, 0);
  guest::Write32(instance + model::kInstanceShapes, 0);
}

// The vectors through the game's fill helpers, as the game sets them.
void InitialiseState(X86Context& ctx, uint32_t s) {
  guest::Fill(s, 0, kStateSize);
  guest::Call(ctx, sub_000BFE60, {s + kOrientation});
  guest::Call(ctx, sub_000BFE40, {s + kVelocity});
  guest::Call(ctx, sub_000BFE40, {s + kDirection});
  guest::Call(ctx, sub_000BFE30, {s + kLastPosition});
  for (uint32_t k = 0; k < kLinkCount; ++k) guest::Write16(s + kLinks + 2 * k, 0xFFFF);
}

}  // namespace
}  // namespace game::nodeprog

using namespace game::nodeprog;
namespace model = game::model;

// (instance): allocate and initialise one state per node. An instance that
// already has states keeps them.
GUEST_FUNCTION(000ABE30) {
  const uint32_t instance = guest::Arg(ctx, 0);
  if (StateArray(instance) == 0) {
    const int32_t count = NodeCount(instance);
    if (count > 0) {
      const uint32_t block =
          guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kStateSize * count});
      if (block == 0) {
        // Nothing can run without states; the instance stays without them.
        if (logx::FirstFew(s_allocation_reports, 1))
          logx::Write(logx::kError, "node programs: no memory for %d node states", count);
      } else {
        guest::Call(ctx, sub_000ABC50, {block, static_cast<uint32_t>(count)});
      }
      guest::Write32(instance + model::kInstanceNodePrograms, block);
    } else {
      guest::Write32(instance + model::kInstanceNodePrograms, 0);
    }
  }
  ClearShapeSlots(instance);
  guest::Return(ctx);
}

// (states, count): every field to its initial value.
GUEST_FUNCTION(000ABC50) {
  const uint32_t states = guest::Arg(ctx, 0);
  const int32_t count = static_cast<int32_t>(guest::Arg(ctx, 1));
  for (int32_t i = 0; i < count; ++i) InitialiseState(ctx, states + kStateSize * i);
  guest::Return(ctx);
}

// (instance): both shape sets and the state array freed.
GUEST_FUNCTION(000ABE90) {
  const uint32_t instance = guest::Arg(ctx, 0);
  const uint32_t states = StateArray(instance);
  if (states != 0) {
    for (uint32_t slot : {model::kInstanceShapes, model::kInstanceShapes2}) {
      const uint32_t set = guest::Read32(instance + slot);
      if (set == 0) continue;
      guest::Call(ctx, sub_0006F710, {set, kShapeSetList});
      guest::Write32(instance + slot, 0);
    }
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, states});
    guest::Write32(instance + model::kInstanceNodePrograms, 0);
  }
  guest::Return(ctx);
}

// (state, matrix): lastPosition = the matrix's translation column.
GUEST_FUNCTION(000ABC30) {
  const uint32_t state = guest::Arg(ctx, 0), m = guest::Arg(ctx, 1);
  guest::Write32(state + kLastPosition, guest::Read32(m + 12));
  guest::Write32(state + kLastPosition + 4, guest::Read32(m + 28));
  guest::Write32(state + kLastPosition + 8, guest::Read32(m + 44));
  guest::Return(ctx);
}
