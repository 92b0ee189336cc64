// Unwinding host frames to a continuation inside an outer function.
#include "runtime/cpu/continuations.h"
#include "runtime/cpu/function_map.h"
#include "tests/harness/guest_test.h"

namespace {

// Checks that an indirect jump to a registered continuation throws X86Resume, and that ResumeHere
// decides by stack pointer whether its frame handles it. The fixture registers one address both as
// a continuation and as a routine, which saves the esp it was resumed with.
uint32_t s_resumed_at_esp = 0;

void Continuation(X86Context& ctx, uint8_t*) {
  s_resumed_at_esp = ctx.esp;
  ctx.eax = 0xC0;
}

class Continuations : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    cpu::RegisterContinuation(0x50010);
    RegisterGuest(0x50010, Continuation);
  }
};

TEST_F(Continuations, IndirectJumpToAContinuationThrowsWithTheCurrentEsp) {
  ctx().esp -= 12;
  try {
    x86_icall(ctx(), kernel::g_base, 0x50010);
    FAIL() << "no resumption";
  } catch (const X86Resume& r) {
    EXPECT_EQ(r.target, 0x50010u);
    EXPECT_EQ(r.esp, ctx().esp);
  }
}

TEST_F(Continuations, TheFrameWhoseEntryEspIsAboveOwnsTheContinuation) {
  const uint32_t entry = ctx().esp;
  // The throw carries entry - 32, below the esp this frame started with, so ResumeHere catches it
  // and runs the continuation on that lower stack.
  cpu::ResumeHere(ctx(), kernel::g_base, [&] {
    ctx().esp -= 32;  // deeper frames
    x86_icall(ctx(), kernel::g_base, 0x50010);
  });
  EXPECT_EQ(s_resumed_at_esp, entry - 32);
  EXPECT_EQ(ctx().eax, 0xC0u);
}

TEST_F(Continuations, AnEqualEspIsRethrownToOuterFrames) {
  EXPECT_THROW(cpu::ResumeHere(ctx(), kernel::g_base,
                               [&] {
                                 // Ownership needs an esp strictly below the entry value.
                                 throw X86Resume{0x50010, ctx().esp};
                               }),
               X86Resume);
}

}  // namespace
