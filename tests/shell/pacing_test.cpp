// The frame limiter and the splash's first-frame wait on a fake clock.
#include <gmock/gmock.h>

#include "runtime/app/pacing/pace.h"
#include "runtime/app/shell.h"
#include "runtime/app/splash/splash.h"

namespace {

// A clock that moves only when the code under test sleeps or yields.
struct FakeClock {
  static inline int64_t now = 0;
  static inline int sleeps = 0, yields = 0;
  static inline int64_t slept = 0;
  static void Reset(int64_t at) {
    now = at;
    sleeps = yields = 0;
    slept = 0;
  }
  static int64_t Now() { return now; }
  static void Sleep1ms() {
    now += 1'000'000;
    ++sleeps;
  }
  static void Yield() {
    now += 50'000;
    ++yields;
  }
  static void SleepNs(int64_t ns) {
    now += ns;
    slept += ns;
  }
};

const app::PaceClock kClock = {FakeClock::Now, FakeClock::Sleep1ms, FakeClock::Yield};

TEST(Pace, HoldsEachFrameToItsDeadlineSleepingThenPolling) {
  FakeClock::Reset(5'000'000'000);
  app::PaceState state;
  app::PaceFrame(kClock, 60, state);
  EXPECT_EQ(state.next, 5'000'000'000 + 16'666'666);
  EXPECT_GE(FakeClock::now, state.next);
  EXPECT_LT(FakeClock::now, state.next + 50'000 + 1);
  // Sleeps stop 2 ms before the deadline; the rest is polled.
  EXPECT_EQ(FakeClock::sleeps, 15);
  EXPECT_GT(FakeClock::yields, 0);

  FakeClock::now += 4'000'000;  // the next frame took 4 ms
  const int64_t before = state.next;
  app::PaceFrame(kClock, 60, state);
  EXPECT_EQ(state.next, before + 16'666'666);  // on schedule, not from now
}

TEST(Pace, CapZeroNeverWaits) {
  FakeClock::Reset(1'000);
  app::PaceState state;
  app::PaceFrame(kClock, 0, state);
  app::PaceFrame(kClock, 0, state);
  EXPECT_EQ(FakeClock::now, 1'000);
  EXPECT_EQ(state.next, 1'000);
}

TEST(Pace, ALateFrameRestartsTheScheduleFromNow) {
  FakeClock::Reset(0);
  app::PaceState state;
  app::PaceFrame(kClock, 60, state);
  FakeClock::now += 100'000'000;  // a long stall
  const int64_t late = FakeClock::now;
  FakeClock::sleeps = FakeClock::yields = 0;
  app::PaceFrame(kClock, 60, state);
  EXPECT_EQ(state.next, late);
  EXPECT_EQ(FakeClock::now, late);  // no catching up
  app::PaceFrame(kClock, 60, state);
  EXPECT_EQ(state.next, late + 16'666'666);
}

TEST(SplashFirstFrame, WaitsUntilTheSplashHasBeenUpOneSecondOnce) {
  app::SetSplashClock({FakeClock::Now, FakeClock::SleepNs});
  struct Case {
    int64_t first_frame_after, waited;
  };
  for (Case c : {Case{200'000'000, 800'000'000}, Case{3'000'000'000, 0}}) {
    FakeClock::Reset(10'000'000'000);
    app::StartSplashWait();
    FakeClock::now += c.first_frame_after;
    app::SplashFirstFrame();  // no game window here: nothing to show
    EXPECT_EQ(FakeClock::slept, c.waited);
    app::SplashFirstFrame();
    EXPECT_EQ(FakeClock::slept, c.waited);  // once only
  }
}

}  // namespace
