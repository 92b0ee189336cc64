// The pools of the records a node hangs off itself: world-scale records and
// frame offset matrices. Registered once by the engine initialisation.
#include "game/pools/fixed_pool.h"
#include "game/scene/matrix_builders.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

namespace {

void Register(X86Context& ctx, uint32_t pool, uint32_t size) {
  guest::Call(ctx, sub_0001C520, {pool, size, 4});
  guest::Return(ctx);
}
void Describe(X86Context& ctx, uint32_t pool) {
  ctx.eax = pool;
  guest::Return(ctx);
}
void Take(X86Context& ctx, uint32_t pool) {
  ctx.eax = guest::Call(ctx, sub_0001C460, {pool});
  guest::Return(ctx);
}
// A null record is ignored.
void GiveBack(X86Context& ctx, uint32_t pool) {
  if (const uint32_t record = guest::Arg(ctx, 0)) guest::Call(ctx, sub_0001C500, {pool, record});
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0001BE60) {
  Register(ctx, kWorldScalePool, 12);
}
GUEST_FUNCTION(0001BE50) {
  Describe(ctx, kWorldScalePool);
}
GUEST_FUNCTION(0001C1F0) {
  Take(ctx, kWorldScalePool);
}
GUEST_FUNCTION(0001C200) {
  GiveBack(ctx, kWorldScalePool);
}
GUEST_FUNCTION(0001BE90) {
  Register(ctx, kMatrixRecordPool, 48);
}
GUEST_FUNCTION(0001BE80) {
  Describe(ctx, kMatrixRecordPool);
}
GUEST_FUNCTION(0001C220) {
  Take(ctx, kMatrixRecordPool);
}
GUEST_FUNCTION(0001C230) {
  GiveBack(ctx, kMatrixRecordPool);
}
