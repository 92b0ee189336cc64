// Fills, the translation column, clamping, the zero-keeping transforms and
// the quantiser.
#include <gtest/gtest.h>

#include "runtime/cpu/guest_function.h"
#include "tests/game-maths/maths_fixture.h"

// Runs each routine on small inputs in scratch memory, with outputs filled beforehand so that a
// skipped write shows as the old value.
GUEST_DECLARE(000BFE60);
GUEST_DECLARE(000C0080);
GUEST_DECLARE(000C0030);
GUEST_DECLARE(000BFF40);
GUEST_DECLARE(000BFFD0);
GUEST_DECLARE(000C0130);
GUEST_DECLARE(000C0180);
GUEST_DECLARE(000C00E0);

namespace {

using VectorHelpers = maths_test::MathsTest;

// The matrix is three rows of four floats, so the translation sits at elements 3, 7 and 11. All
// twelve are compared, which also proves that the other nine keep their values from 10 to 20.
TEST_F(VectorHelpers, FillsAndTheTranslationColumn) {
  WriteFloats(v_, {9, 9, 9, 9});
  EXPECT_EQ(CallCdecl(sub_000BFE60, {v_}), v_);
  EXPECT_EQ(Read(v_, 4), (std::vector<float>{1, 0, 0, 0}));
  std::vector<float> m(12);
  for (int i = 0; i < 12; ++i) m[i] = static_cast<float>(i + 10);
  guest::WriteBytes(m_, m.data(), 48);
  CallCdecl(sub_000C0080, {guest::F(1), guest::F(2), guest::F(3), m_});
  m[3] = 1, m[7] = 2, m[11] = 3;
  EXPECT_EQ(Read(m_, 12), m);
  CallCdecl(sub_000C0030, {m_, out_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{1, 2, 3}));
}

// The 7s mark components that were not written: 0.5 lies within 0 to 1, so its slot keeps 7. With
// the second routine the -5 leaves its slot alone too, and only the 9 is written, as 1.
TEST_F(VectorHelpers, ClampingWritesOnlyWhatIsOutOfRange) {
  WriteFloats(v_, {-5, 0.5f, 9});
  WriteFloats(out_, {7, 7, 7});
  CallCdecl(sub_000BFF40, {v_, guest::F(0), guest::F(1), out_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{0, 7, 1}));
  WriteFloats(out_, {7, 7, 7});
  CallCdecl(sub_000BFFD0, {v_, guest::F(0), guest::F(1), out_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{7, 7, 1}));
}

// The matrix is the identity with translation (5, 6, 7). A plain transform would send the zero
// vector to (5, 6, 7), but here it must stay at zero, negative zero included.
TEST_F(VectorHelpers, TransformsKeepTheZeroVectorAtZero) {
  WriteFloats(m_, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7});
  guest::WriteF64(0x140960, 0.0);
  WriteFloats(v_, {0, -0.0f, 0});
  WriteFloats(out_, {9, 9, 9});
  CallCdecl(sub_000C0130, {out_, m_, v_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{0, 0, 0}));
  WriteFloats(v_, {1, 2, 3});
  CallCdecl(sub_000C0130, {out_, m_, v_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{6, 8, 10}));
  // This routine leaves the translation out, so (1, 2, 3) comes back unchanged instead of as (6,
  // 8, 10).
  CallCdecl(sub_000C0180, {out_, m_, v_});
  EXPECT_EQ(Read(out_, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(guest::ReadF32(m_ + 12), 5.0f);  // the caller's matrix is untouched
}

TEST_F(VectorHelpers, TheQuantiserTruncates) {
  // Pair n holds the multiplier n + 2 and the step 0.5. Argument 0 uses no pair and just
  // truncates, 1 uses pair 0, and 12 is held to pair 7, whose multiplier is 9.
  for (uint32_t n = 0; n < 8; ++n) WriteFloats(0x991A18 + 8 * n, {static_cast<float>(n + 2), 0.5f});
  EXPECT_EQ(CallFloat(sub_000C00E0, {guest::F(-2.7f), 0}), -2.0);
  EXPECT_EQ(CallFloat(sub_000C00E0, {guest::F(2.7f), 1}), 2.5);    // trunc(5.4) x 0.5
  EXPECT_EQ(CallFloat(sub_000C00E0, {guest::F(2.7f), 12}), 12.0);  // the eighth pair: trunc(24.3)
}

}  // namespace
