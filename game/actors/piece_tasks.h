// What the debris and burst tasks share: the pieces of a piece model (its
// nodes after the root that carry a SceneNode, at most 32), their embedded
// shape set, and their random spins.
#pragma once

#include <cstdint>

#include "game/actors/scene_object.h"
#include "game/maths/guest_floats.h"
#include "game/model/model_instance.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/image_table.h"

namespace game::actors {

// Calls f(model node, scene node, piece index) for every piece in order.
template <class F>
void ForEachPiece(uint32_t task, F f) {
  const uint32_t model = guest::Read32(task + kPieceModel);
  const int32_t count = static_cast<int32_t>(guest::Read32(task + kPieceNodeCount));
  uint32_t k = 0;
  for (int32_t j = 1; j < count && k < kMaxPieces; ++j) {
    const uint32_t node = ModelNodeAt(model, j);
    const uint32_t sn = SceneOf(node);
    if (sn == 0) continue;
    f(node, sn, k);
    ++k;
  }
}

inline uint32_t PieceWord(uint32_t task, uint32_t array, uint32_t k) {
  return task + array + 4 * k;
}
inline uint32_t PieceVelocity(uint32_t task, uint32_t k) {
  return task + kPieceVelocities + 12 * k;
}

// The task's shape set: set up against the probe list but not left in it,
// 32 shapes, all off and unbound.
void PreparePieceShapes(X86Context& ctx, uint32_t task);
// Zeroes a piece's offset and its three angles.
void ZeroPieceNode(uint32_t node);
// Spin A and B of piece k: random × scale × u + base, each negated on an odd
// further draw.
void RandomSpins(X86Context& ctx, uint32_t task, uint32_t k, uint32_t scale, uint32_t base);
// The world position of a scene node (its world matrix's translation).
maths::Vec3 WorldPosition(const X86Context& ctx, uint32_t scene_node);

// What tells the debris task from the burst task: its state tables (bodies
// start, run, end, release, idle) and what each body does.
struct PieceTaskKind {
  guest::JumpTable states;
  uint32_t state_bytes;
  void (*end_event)(X86Context& ctx, uint32_t task);  // on event 1001, or null
  void (*start)(uint32_t task);
  void (*run)(X86Context& ctx, uint32_t task);
  void (*end)(X86Context& ctx, uint32_t task);
  void (*release)(X86Context& ctx, uint32_t task);
};
// The task handler (task, message) -> 1 when a message ended the task:
// bit 0 and the end-all event end it; message 0 runs the state's body.
void PieceTaskHandler(X86Context& ctx, const PieceTaskKind& kind);

}  // namespace game::actors
