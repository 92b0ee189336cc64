// FogObject and ScreenPlacementObject over the real class registry, with
// recording fakes for the renderer's fog wrapper, viewport copies and the
// empty placement handler.
#include "game/scene/fog_objects.h"

#include "game/render_device/render_device.h"
#include "tests/game-scene/animation_fixture.h"
#include "tests/harness/stand_ins.h"

namespace scene_test {
namespace {

namespace fog = game::scene::fog;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kForeign = 0x13F680;

// Objects are built by the guest constructors from templates laid out in guest memory, then driven
// through channels or applied. The fakes write what they receive into the shared Calls() log, so a
// test that matches the whole log with ElementsAre or IsEmpty must clear it after an earlier
// apply.
class FogObjects : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    CallCdecl(sub_00016580);
    CallCdecl(sub_00016160);
    // Cases in their order: first, second, red, green, blue, alpha, x, y, nothing.
    WriteTable(0x1648C,
               {0x163E9, 0x163F4, 0x163FF, 0x16415, 0x1642B, 0x16441, 0x16457, 0x16471, 0x16489});
    // Channels 1 to 8 select cases 0 to 7 and channels 9 to 21 select case 8, which does nothing.
    // Channel 3, for example, reads byte 2 and so lands on the third address, red.
    for (uint32_t channel = 1; channel <= 21; ++channel) {
      guest::Write8(0x164B0 + channel - 1, static_cast<uint8_t>(channel <= 8 ? channel - 1 : 8));
    }
    // The file name that the missing-view message is expected to show as "fog.cpp(87)".
    WriteString(0x140978, "fog.cpp");
    // These two depths come back as the fourth and fifth arguments of the fog call: 10 is 41200000
    // and 500 is 43FA0000.
    WriteFloats(kFakeView + fog::kViewDepthA, {10, 500});
    // Logs the six raw argument words in hex, so float arguments appear as bit patterns: 1.0 reads
    // 3F800000.
    harness::StandIn(0x35540, [](X86Context& ctx, uint8_t*) {
      std::string line = "fog(";
      for (int i = 0; i < 6; ++i) line += (i ? "," : "") + Hex(guest::Arg(ctx, i));
      Calls().push_back(line + ")");
      guest::Return(ctx);
    });
    // Fills six floats through the caller's pointer and returns that pointer in eax. The last two,
    // 0.25 and 0.75, are what a fog object built without a template takes as its range.
    harness::StandIn(0x34D80, [](X86Context& ctx, uint8_t*) {
      WriteFloats(guest::Arg(ctx, 0), {0, 0, 640, 480, 0.25f, 0.75f});
      ctx.eax = guest::Arg(ctx, 0);
      guest::Return(ctx);
    });
    harness::StandIn(0x34D60, [](X86Context& ctx, uint8_t*) { guest::Return(ctx); });
    harness::StandIn(0x5A1F0, [](X86Context& ctx, uint8_t*) {
      Saw("placement", guest::Arg(ctx, 0));
      guest::Return(ctx);
    });
    // Argument 1 of a channel call is the channel number, so reaching this function through
    // channel 12 logs "foreign(C)".
    RegisterGuest(kForeign, [](X86Context& ctx, uint8_t*) {
      Saw("foreign", guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
  }
  // 72 bytes: flags at 0, x at 4, y at 6 and sixteen floats from 8 on. The floats count from 0 to
  // 15, so reading 15 in the last one shows that the copy reached the end of the block.
  uint32_t PlacementTemplate(uint32_t flags, int16_t x, uint16_t y) {
    const uint32_t t = Alloc(72);
    guest::Write32(t, flags);
    guest::Write16(t + 4, static_cast<uint16_t>(x));
    guest::Write16(t + 6, y);
    for (uint32_t i = 0; i < 16; ++i) guest::WriteF32(t + 8 + 4 * i, static_cast<float>(i));
    return t;
  }
  // Five words in order: mode 5, the address of the placement template, the first and second
  // values as float bits, and the colour.
  uint32_t FogTemplate(uint32_t placement) {
    const uint32_t t = Alloc(20);
    WriteTable(t, {5, placement, guest::F(1), guest::F(2), 0x11223344});
    return t;
  }
  // The value travels by address: Put stores the float in guest memory and the routine gets a
  // pointer to it.
  void Set(uint32_t object, uint32_t channel, float v) {
    CallCdecl(sub_000163C0, {object, channel, Put({v})});
  }
  void Release(uint32_t object) { CallCdecl(sub_000174E0, {object}); }
};

TEST_F(FogObjects, WithoutATemplateTheViewportGivesTheRange) {
  const uint32_t f = CallCdecl(sub_000164D0, {0});
  ASSERT_NE(f, 0u);
  EXPECT_EQ(guest::Read32(f), fog::kFogClass);
  EXPECT_EQ(guest::Read32(f + fog::kMode), 2u);
  EXPECT_EQ(guest::ReadF32(f + fog::kFirst), 0.25f);
  EXPECT_EQ(guest::ReadF32(f + fog::kSecond), 0.75f);
  EXPECT_EQ(guest::Read32(f + fog::kColour), 0xFFFFFFFFu);
  EXPECT_EQ(guest::Read32(f + fog::kPlacement), 0u);
  // Object and template are both null here; the test asks only that the call returns.
  CallCdecl(sub_000160A0, {0, 0});
  Release(f);
}

TEST_F(FogObjects, ATemplateFillsBothAndReleaseTakesThePlacementAlong) {
  const uint32_t f = CallCdecl(sub_000164D0, {FogTemplate(PlacementTemplate(3, -20, 600))});
  EXPECT_EQ(guest::Read32(f + fog::kMode), 5u);
  EXPECT_EQ(guest::ReadF32(f + fog::kFirst), 1);
  EXPECT_EQ(guest::ReadF32(f + fog::kSecond), 2);
  EXPECT_EQ(guest::Read32(f + fog::kColour), 0x11223344u);
  const uint32_t p = guest::Read32(f + fog::kPlacement);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(guest::Read32(p), fog::kPlacementClass);
  EXPECT_EQ(guest::Read32(p + fog::kPlaceFlags), 3u);
  // x is a signed 16-bit field: -20 is stored as 0xFFEC and would read back as 65516 without the
  // cast. y is compared unsigned.
  EXPECT_EQ(static_cast<int16_t>(guest::Read16(p + fog::kPlaceX)), -20);
  EXPECT_EQ(guest::Read16(p + fog::kPlaceY), 600);
  EXPECT_EQ(Get(p + fog::kPlaceBlock, 16)[15], 15);
  // Without a template the placement is emptied.
  CallCdecl(sub_00016110, {p, 0});
  EXPECT_EQ(guest::Read32(p + fog::kPlaceFlags), 0u);
  EXPECT_EQ(Get(p + fog::kPlaceBlock, 16)[15], 0);
  CallCdecl(sub_00016110, {0, 0});
  // Gives the fog object a value node first, so that the release runs with that field set as well
  // as the placement.
  guest::Write32(f + fog::kValueNode, CallCdecl(sub_00011900, {NodeTemplate(0, 1)}));
  Release(f);
  EXPECT_TRUE(Deleted(f));
  EXPECT_TRUE(Deleted(p));
}

// A channel goes through two tables: its byte selects a jump table entry, and the address in that
// entry selects the property to set.
TEST_F(FogObjects, ChannelsSetTheirPropertyThroughTheTable) {
  const uint32_t f = CallCdecl(sub_000164D0, {FogTemplate(PlacementTemplate(0, 0, 0))});
  const uint32_t p = guest::Read32(f + fog::kPlacement);
  Set(f, 1, 30);
  Set(f, 2, 90);
  Set(f, 3, 300.7f);  // 300 truncated: the low byte 44
  Set(f, 6, -1.9f);   // -1: 0xFF
  // 400.9 and the 700 on the next channel lie beyond the screen limits, so the position channels
  // store 320 and 640: they clamp just as the direct setters do.
  Set(f, 7, 400.9f);
  Set(f, 8, 700);
  EXPECT_EQ(guest::ReadF32(f + fog::kFirst), 30);
  EXPECT_EQ(guest::ReadF32(f + fog::kSecond), 90);
  // Red is the lowest byte of the colour word and alpha the highest, at offset 3.
  EXPECT_EQ(guest::Read8(f + fog::kColour), 44);
  EXPECT_EQ(guest::Read8(f + fog::kColour + 3), 0xFF);
  EXPECT_EQ(guest::Read16(p + fog::kPlaceX), 320);
  EXPECT_EQ(guest::Read16(p + fog::kPlaceY), 640);
  // A byte snapshot catches a write to any field in the first 32 bytes. Channels 0 and 22 lie just
  // outside the table, while 9 and 21 are inside it but select the case that does nothing. The
  // null object on channel 1 must leave this one alone too.
  const std::vector<uint8_t> before(guest::Host(f), guest::Host(f) + 32);
  for (const uint32_t channel : {0u, 9u, 21u, 22u}) Set(f, channel, 5);
  Set(0, 1, 5);
  EXPECT_EQ(std::vector<uint8_t>(guest::Host(f), guest::Host(f) + 32), before);
  // An entry naming none of the cases is someone else's code.
  guest::Write32(0x1648C + 8 * 4, kForeign);
  // Channel 12 has byte 8, so it reads the entry at 0x1648C + 32 that was just replaced. The call
  // is passed on to that address instead of being dropped.
  Set(f, 12, 5);
  EXPECT_THAT(Calls(), testing::Contains("foreign(C)"));
  Release(f);
}

// x is held to -320..320 and y to 0..640, both ends included. The third case, 17 and 639, lies
// inside the limits and must come back unchanged.
TEST_F(FogObjects, PositionsAreClampedToTheScreen) {
  const uint32_t p = CallCdecl(sub_00012E50, {fog::kPlacementClass});
  struct Case {
    int32_t x, stored_x, y, stored_y;
  };
  for (const Case c : {Case{400, 320, -3, 0}, Case{-500, -320, 700, 640}, Case{17, 17, 639, 639}}) {
    // Negative positions are passed as two's complement words, so the clamp has to compare them as
    // signed. Taken as unsigned, -3 would be a huge number and end at 640 instead of 0.
    CallCdecl(sub_00016190, {p, static_cast<uint32_t>(c.x)});
    CallCdecl(sub_000161C0, {p, static_cast<uint32_t>(c.y)});
    EXPECT_EQ(static_cast<int16_t>(guest::Read16(p + fog::kPlaceX)), c.stored_x);
    EXPECT_EQ(guest::Read16(p + fog::kPlaceY), c.stored_y);
  }
  // Both setters must accept a null placement.
  CallCdecl(sub_00016190, {0, 5});
  CallCdecl(sub_000161C0, {0, 5});
  // A fog object without a placement ignores its position channels.
  const uint32_t f = CallCdecl(sub_000164D0, {0});
  Set(f, 7, 5);
  Release(f);
  Release(p);
}

TEST_F(FogObjects, ApplyingPassesTheFogAndTheViewsDepths) {
  // A null fog object still reaches the renderer wrapper, with six zero arguments, and makes no
  // placement call.
  CallCdecl(sub_000161F0, {0});
  EXPECT_THAT(Calls(), ElementsAre("fog(0,0,0,0,0,0)"));
  Calls().clear();
  const uint32_t f = CallCdecl(sub_000164D0, {FogTemplate(PlacementTemplate(4, 0, 0))});
  CallCdecl(sub_000161F0, {f});
  // The arguments are mode, first, second, the two view depths and the colour. The placement call
  // follows the fog call and gets the placement's own address.
  EXPECT_THAT(Calls(), ElementsAre("fog(5,3F800000,40000000,41200000,43FA0000,11223344)",
                                   "placement(" + Hex(guest::Read32(f + fog::kPlacement)) + ")"));
  // No current view: reported, and the fog call skipped.
  Calls().clear();
  CurrentView() = kNoCurrentView;
  // The apply above, with flags 4, logged a placement call. The flags are cleared so that the log
  // can be expected to stay empty once the fog call is skipped too.
  guest::Write32(guest::Read32(f + fog::kPlacement) + fog::kPlaceFlags, 0);
  CallCdecl(sub_000161F0, {f});
  EXPECT_THAT(Calls(), testing::IsEmpty());
  EXPECT_THAT(harness::LogText(), HasSubstr("fog.cpp(87)"));
  Release(f);
}

}  // namespace
}  // namespace scene_test
