// Blend modes and pass states, read from the stage table and the wrapper
// stand-ins.
#include <gmock/gmock.h>

#include "tests/game-overlay/drawing_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;
using namespace game::overlay::tss;

using States = DrawingTest;

// One row of expected stage 0 contents after a call with this mode. The second arguments have no
// column because they follow from the mode alone.
struct BlendCase {
  uint32_t mode, colour_op, alpha_op, colour_arg1, alpha_arg1;
};

TEST_F(States, EachBlendModeSetsStage0ByItsCase) {
  // The tests' table: modes 1..5 pick the five cases in order, the rest
  // modulate; mode 0 modulates without the table.
  const BlendCase cases[] = {{0, kModulate, kModulate, kTexture, kTexture},
                             {1, kAdd, kModulate, kTexture, kTexture},
                             {2, kSubtract, kModulate, kTexture, kTexture},
                             {3, kSelectArg1, kModulate, kTexture, kTexture},
                             {4, kModulate, kModulate, kTexture, kTexture},
                             {5, kSelectArg1, kSelectArg1, kDiffuse, kDiffuse},
                             {15, kModulate, kModulate, kTexture, kTexture}};
  // No row may repeat the mode of the row before it: the routine would find that mode cached,
  // write nothing and leave the 0x99 markers in place.
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // The markers tell a field the routine wrote from one it left alone, which mode 5 needs for
    // its second arguments.
    for (uint32_t state : {kColourOp, kAlphaOp, kColourArg1, kAlphaArg1, kColourArg2, kAlphaArg2})
      guest::Write32(StageState(0, state), 0x99);
    guest::Write32(kD3dDirty, 0);
    // Only the low four bits are the mode. For mode 5 the argument is 0x25, and the low five bits
    // of the render word become 0x15: the mode plus the valid bit 0x10.
    CallCdecl(sub_000B2A50, {0x20 | c.mode});
    EXPECT_EQ(guest::Read32(kRenderWord) & 0x1F, 0x10 | c.mode);
    EXPECT_EQ(Stage0(kColourOp), c.colour_op);
    EXPECT_EQ(Stage0(kAlphaOp), c.alpha_op);
    EXPECT_EQ(Stage0(kColourArg1), c.colour_arg1);
    EXPECT_EQ(Stage0(kAlphaArg1), c.alpha_arg1);
    // Mode 5 selects the first argument for both colour and alpha, so its second arguments are not
    // written and keep the marker.
    const uint32_t second = c.mode == 5 ? 0x99 : kDiffuse;
    EXPECT_EQ(Stage0(kColourArg2), second);
    EXPECT_EQ(Stage0(kAlphaArg2), second);
    EXPECT_EQ(guest::Read32(kD3dDirty), 0x800u);
  }
}

TEST_F(States, TheCachedModeIsNotWrittenTwiceUntilItsValidBitGoes) {
  // The valid bit starts clear, so the first call has to write: 0xE0 | 0x10 | 5 = 0xF5.
  guest::Write32(kRenderWord, 0xE0);
  CallCdecl(sub_000B2A50, {5});
  EXPECT_EQ(guest::Read32(kRenderWord), 0xF5u) << "bits 5 to 7 stay";
  // The stage is changed behind the cache's back. If the marker and the zero dirty word survive
  // the next call, that call wrote nothing.
  guest::Write32(StageState(0, kColourOp), 0x99);
  guest::Write32(kD3dDirty, 0);
  CallCdecl(sub_000B2A50, {5});
  EXPECT_EQ(Stage0(kColourOp), 0x99u);
  EXPECT_EQ(guest::Read32(kD3dDirty), 0u);
  // Mode 5 stays in the word and only its valid bit goes, so a matching mode alone is not enough
  // to skip the write.
  guest::At<uint32_t>(kRenderWord) &= ~kBlendValid;
  CallCdecl(sub_000B2A50, {5});
  EXPECT_EQ(Stage0(kColourOp), kSelectArg1);
}

TEST_F(States, ABlendEntryNamingNoCaseEndsInTheTrap) {
  // The byte table starts at mode 1, so mode 7 reads byte 6. That byte picks entry 7 of the case
  // table, which is given an address that is none of the cases.
  guest::Write8(kBlendBytes + 6, 7);
  guest::Write32(kBlendCases + 4 * 7, 0xB2B00);
  // The death check runs the call in a child process, so the edited tables are the ones it sees
  // and the log is searched after it has died.
  EXPECT_DEATH(CallCdecl(sub_000B2A50, {7}), "");
  EXPECT_NE(harness::LogText().find("overlay blend modes"), std::string::npos);
}

TEST_F(States, PassStatesFollowThePassModesBits) {
  guest::Write32(kRenderWord, 0x80);
  CallCdecl(sub_000B2B70, {0x103, 0xFFFFFFFF});  // the low byte only
  // This first call pins the whole sequence, both order and count. The later ones look at one kind
  // of call at a time.
  EXPECT_THAT(Calls(), ElementsAre("colour write(1)", "alpha write(0)", "blending(0,1,1,150F)",
                                   "depth(1,207,0)", "alpha test(207,0,0,207,0)", "35380(1)",
                                   "combiner(4,40808080)"));
  EXPECT_EQ(guest::Read32(kRenderWord), 0u);

  Calls().clear();
  CallCdecl(sub_000B2B70, {0x40, 7});
  EXPECT_THAT(CallsOf("blending"), ElementsAre("blending(1,1,1,150B)"));
  EXPECT_THAT(CallsOf("depth"), ElementsAre("depth(1,203,1)"));
  EXPECT_THAT(CallsOf("alpha test"), ElementsAre("alpha test(207,0,0,207,0)"));
  EXPECT_EQ(guest::Read32(kRenderWord), 0u) << "marker 7 leaves bit 7";

  Calls().clear();
  // Marker 1 sets bit 7 of the render word, which the two calls before left at 0.
  CallCdecl(sub_000B2B70, {0x14, 1});
  EXPECT_THAT(CallsOf("blending"), ElementsAre("blending(8006,302,303,150F)"));
  EXPECT_THAT(CallsOf("alpha test"), ElementsAre("alpha test(204,0,0,204,0)"));
  EXPECT_EQ(guest::Read32(kRenderWord), 0x80u);

  Calls().clear();
  CallCdecl(sub_000B2B70, {0x56, 0});  // the last table entry: subtract; bit 1 keeps alpha always
  EXPECT_THAT(CallsOf("blending"), ElementsAre("blending(800A,1,1,150F)"));
  // Across the three depth checks the function is 207 when mode bit 0 is set and 203 when it is
  // clear, and the last argument is 0 when bit 1 is set and 1 when it is clear.
  EXPECT_THAT(CallsOf("depth"), ElementsAre("depth(1,203,0)"));
  EXPECT_THAT(CallsOf("alpha test"), ElementsAre("alpha test(207,0,0,207,0)"));
}

TEST_F(States, TheScreenRestoreActsOnlyAfterAScreenSource) {
  // The saved modes differ from each other and from the live 3, so a swapped U and V would show as
  // well as a missing restore.
  guest::Write32(kSavedAddressModes, 1);
  guest::Write32(kSavedAddressModes + 4, 2);
  guest::Write32(StageState(0, kAddressU), 3);
  guest::Write32(StageState(0, kAddressV), 3);
  // 0x36 and 0x16 differ only in bit 5. With it set, neither the stage nor the dirty word changes.
  CallCdecl(sub_000B29F0, {0x36});
  EXPECT_EQ(Stage0(kAddressU), 3u);
  EXPECT_EQ(guest::Read32(kD3dDirty), 0u);
  CallCdecl(sub_000B29F0, {0x16});
  EXPECT_EQ(Stage0(kAddressU), 1u);
  EXPECT_EQ(Stage0(kAddressV), 2u);
  EXPECT_EQ(Stage0(kAlphaOp), kModulate);
  EXPECT_EQ(Stage0(kAlphaArg1), kTexture);
  // 0x800 is the bit the blend routine also raises for stage 0; the restore raises bit 0 besides.
  EXPECT_EQ(guest::Read32(kD3dDirty), 0x801u);
}

TEST_F(States, ThePassPreludeAndTheProjectedDepth) {
  CallCdecl(sub_000B29D0, {0x1234});
  EXPECT_THAT(Calls(), ElementsAre("state 147(0)", "vertex shader(1)"));

  Calls().clear();
  const uint32_t out = Scratch() + 0xE0000;
  const double depth = CallFloat(sub_000B2D40, {1, 2, 3, 0x4000, out, out + 4, out + 8});
  EXPECT_EQ(depth, 0.25);
  EXPECT_EQ(ctx().eax, out + 8);
  // The checks below index the three calls, so a wrong count has to stop the test here.
  ASSERT_EQ(Calls().size(), 3u);
  // The projection and viewport records lie on the routine's own frame and
  // are what the projection receives.
  const std::string projection = Calls()[0].substr(11, Calls()[0].size() - 12);
  // Nine characters are the name with its opening parenthesis, and the tenth taken off the length
  // is the closing one. What remains is the argument as recorded.
  const std::string viewport = Calls()[1].substr(9, Calls()[1].size() - 10);
  EXPECT_EQ(
      Calls()[2], "project(1,2,3,4000," + projection + "," + viewport + "," + [&] {
        char t[40];
        std::snprintf(t, sizeof t, "%X,%X,%X", out, out + 4, out + 8);
        return std::string(t);
      }() + ")");
}

}  // namespace
}  // namespace overlay_test
