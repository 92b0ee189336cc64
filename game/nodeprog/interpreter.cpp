// The node-program run loop: per instruction, the set-ups its op asks for on
// its target node (once per run of instructions with one target), then the
// case the image's tables give for the op. pc is never written: every frame
// the program runs again from the state's pc.
#include "game/nodeprog/interpreter.h"

#include <optional>

#include "game/angles/angle_vectors.h"
#include "game/maths/constants.h"
#include "game/maths/vector_helpers.h"
#include "game/nodeprog/angle_helpers.h"
#include "game/random/lcg_random.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace game::nodeprog {
namespace {

using maths::Fld;
using maths::Fstp;
using maths::Real;

constexpr uint32_t kCaseBodies[kCaseCount] = {
    0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939, 0xAFC7D, 0xAFF83, 0xB0029,
    0xB0319, 0xB04EF, 0xB06C7, 0xB08BD, 0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3,
    0xB11EA, 0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7, 0xB16E9, 0xB170D,
    0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E, 0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24};
constexpr guest::JumpTable kCases{"node program cases", 0xB1D30, kCaseBodies};
constexpr uint32_t kOpCases = 0xB1DCB;  // + op, ops 1..195
constexpr uint32_t kLastOp = 195;

constexpr uint32_t kFoldDone = 0x1, kAnglesDone = 0x2, kAimDone = 0x4;

Real Fold(const X86Context& ctx, Real v) {
  const Real one = Fld(ctx, maths::kUnit);
  if (v < Fld(ctx, maths::kZero)) return (Fld(ctx, kFoldConstant) - v) - one;
  return (one - v) + one;
}

void SetUp(ProgramRun& run, uint32_t& done) {
  const uint8_t op = run.op();
  const uint32_t t = run.T();
  if (t == 0) return;  // a target outside the node array has nothing to set up
  X86Context& ctx = run.ctx;
  if ((op & 0xC0) == 0x40 && !(done & kFoldDone)) {
    const Real y = run.F(t + 40), z = run.F(t + 44);
    if (run.F(t + 36) < Fld(ctx, maths::kZero)) {
      run.folded_y = Fold(ctx, y).Stored();
      run.folded_z = Fold(ctx, z).Stored();
    } else {
      run.folded_y = y;
      run.folded_z = z;
    }
    done |= kFoldDone;
  }
  if ((op & 0x80) && !(done & kAnglesDone)) {
    guest::Call(ctx, sub_00079D80, {run.targetAngles(), t + model::kModelNodeDirection});
    done |= kAnglesDone;
  }
  if (op >= 0xC0 && !(done & kAimDone)) {
    const uint32_t aim = run.aimVector();
    const maths::Vec3 d = maths::LoadVec3(ctx, t + model::kModelNodeDirection);
    const maths::Vec3 o = maths::LoadVec3(ctx, kAimOffset);
    const Real half(ctx, 0.5f);
    maths::StoreVec3(aim, {(d.x + o.x) * half, (d.y + o.y) * half, (d.z + o.z) * half});
    guest::Call(ctx, sub_000AC2F0, {aim, kStepFrame});
    Fstp(aim, run.F(run.targetAngles()) * run.A());
    guest::Fill(aim + 4, 0, 12);
    guest::Call(ctx, sub_000C0130, {aim, kStepFrame, aim});
    done |= kAimDone;
  }
}

}  // namespace

uint32_t ProgramRun::Draw() const {
  return guest::Call(ctx, sub_0001D8D0);
}

// Runs until the program ends; returns the case-table entry whose code, none
// of the routine's cases, takes over the rest of the run, or nothing.
std::optional<uint32_t> RunProgram(X86Context& ctx, uint32_t instance, uint32_t states,
                                   uint32_t nodes, uint32_t index) {
  render_device::Locals scratch(ctx, kRunScratch);
  guest::Fill(scratch.at(), 0, kRunScratch);  // the first aim set-up takes roll 0
  ProgramRun run{ctx,
                 instance,
                 states,
                 nodes,
                 index,
                 states + kStateSize * index,
                 NodeAt(nodes, index),
                 guest::Read32(states + kStateSize * index + kPc),
                 scratch.at(),
                 Real(ctx, 0.0),
                 Real(ctx, 0.0)};
  int32_t last_target = -1;
  uint32_t done = 0;
  for (;; run.pc += 16) {
    if (run.target() != last_target) {
      done = 0;
      last_target = run.target();
    }
    SetUp(run, done);
    const uint8_t op = run.op();
    if (op == 0 || op > kLastOp) return std::nullopt;
    const uint32_t entry = guest::ByteTableEntry(kOpCases, op);
    const int c = kCases.Case(entry);
    if (c == kEnd) return std::nullopt;
    if (c == guest::JumpTable::kUnknown) return entry;
    if (!(RunVectorCase(run, c) || RunSwingCase(run, c) || RunChainCase(run, c) ||
          RunLookCase(run, c)))
      kCases.Trap(ctx, entry);
  }
}

}  // namespace game::nodeprog

// (instance, state array, ModelNode array, index): one run of the state's
// program.
GUEST_FUNCTION(000AEA00) {
  const std::optional<uint32_t> foreign = game::nodeprog::RunProgram(
      ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3));
  if (foreign) return game::nodeprog::kCases.Jump(ctx, *foreign);
  guest::Return(ctx);
}
