// The pools of the records a node hangs off itself: world-scale records and
// frame offset matrices. Registered once by the engine initialisation.
#include "game/pools/fixed_pool.h"
#include "game/scene/matrix_builders.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene;

GUEST_FUNCTION(0001BE60) {
  guest::Call(ctx, sub_0001C520, {kWorldScalePool, 12, 4});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001BE50) {
  ctx.eax = kWorldScalePool;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C1F0) {
  ctx.eax = guest::Call(ctx, sub_0001C460, {kWorldScalePool});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C200) {
  if (const uint32_t record = guest::Arg(ctx, 0)) {
    guest::Call(ctx, sub_0001C500, {kWorldScalePool, record});
  }
  guest::Return(ctx);
}

GUEST_FUNCTION(0001BE90) {
  guest::Call(ctx, sub_0001C520, {kMatrixRecordPool, 48, 4});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001BE80) {
  ctx.eax = kMatrixRecordPool;
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C220) {
  ctx.eax = guest::Call(ctx, sub_0001C460, {kMatrixRecordPool});
  guest::Return(ctx);
}

GUEST_FUNCTION(0001C230) {
  if (const uint32_t record = guest::Arg(ctx, 0)) {
    guest::Call(ctx, sub_0001C500, {kMatrixRecordPool, record});
  }
  guest::Return(ctx);
}
