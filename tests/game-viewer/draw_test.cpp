// The viewer's draw handlers, as the call sequences they make of the render
// wrappers, the view and the walks, and the viewer's set-up of its scene.
#include "game/draw_lists/draw_list.h"
#include "game/effects/effect_system.h"
#include "game/lights/lights.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/render_device.h"
#include "game/scene/entry_kinds.h"
#include "game/scene/scene_walks.h"
#include "tests/game-viewer/viewer_fixture.h"

namespace viewer_test {
namespace {

using testing::ElementsAre;

// Calls the viewer's draw handlers and its whole set-up with the routines they use replaced by
// recording fakes, then compares the calls that were made. Each row of kFakes gives a routine's
// address, the name to record, the number of arguments to show and the answer to return.
// Draw::SetUp turns every row into its own Record function and installs it, and each call then
// adds one line to Calls(). Answers are distinctive values, so a test can follow one from the call
// that returned it to the call that receives it. ApplyResult() is shared state that replaces the
// table's answer for the view's apply.
struct Fake {
  uint32_t routine;
  const char* name;
  int args;
  uint32_t result;
};
// A new row is installed without further changes, since SetUp takes the size from the table. The
// argument count only controls what is recorded, so the expected strings must agree with it.
constexpr Fake kFakes[] = {
    {0x1F860, "broadcast", 1, 0},
    {0x143F0, "apply", 1, 1},
    {0x273A0, "layers", 2, 0},
    {0x13320, "registrations", 0, 0},
    {0xAB350, "effects", 1, 0},
    {0x354A0, "depth", 3, 0},
    {0x35410, "blend", 4, 0},
    {0x27390, "mask", 1, 0x30},
    {0x18F70, "draw walk", 4, 0},
    {0x135D0, "view", 0, 0x7770},
    {0x35380, "cull", 1, 0},
    {0x35750, "stage", 2, 0},
    {0x14600, "matrix", 1, 0},
    {0x35360, "constants", 0, 0},
    {0x356C0, "vs", 2, 0},
    {0x356F0, "ps", 2, 0},
    {0x5A1F0, "empty", 0, 0},
    {0x13600, "view for", 1, 0x7770},
    {0x13360, "eye", 1, 0},
    {0x13340, "target", 1, 0},
    {0x2B0B0, "hold", 1, 0},
    {0x196E0, "lights", 1, 0x1170},
    {0x1A790, "lights update", 1, 0},
};

uint32_t& ApplyResult() {
  // Lives as long as the test program, so a value set by one test is still there for the next. The
  // scene test finishes with 1, the starting value.
  static uint32_t s_result = 1;
  return s_result;
}

// Fake I records its call and answers its result (the view's apply answers
// ApplyResult()).
template <size_t I>
void Record(X86Context& ctx, uint8_t*) {
  const Fake& f = kFakes[I];
  // Recorded before the answer is written to eax, so the line shows the registers and stack as the
  // caller left them.
  Calls().push_back(Seen(ctx, f.name, f.args));
  ctx.eax = f.routine == 0x143F0 ? ApplyResult() : f.result;
  guest::Return(ctx);
}
template <size_t... I>
void StandIns(std::index_sequence<I...>) {
  (harness::StandIn(kFakes[I].routine, &Record<I>), ...);
}

class Draw : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    StandIns(std::make_index_sequence<std::size(kFakes)>());
  }
  // Drops the calls that equal the given text and keeps the others in order. The text must include
  // the argument list, as in "empty()".
  static std::vector<std::string> Without(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
      if (c != name) out.push_back(c);
    }
    return out;
  }
};

TEST_F(Draw, SceneDrawWalksTheLayersOnlyWhenTheViewApplies) {
  const uint32_t entry = Create(kCameraEntryId, kCameraList, 0);
  // The camera's view is kept in the entry's release value, and the handler passes it to apply.
  // Here it is set by hand because the entry was not made by the camera set-up.
  Entry{entry}.release_value() = 0x7770;
  // Zero comes first: the handler then stops after apply, and no layer, registration or effect is
  // walked.
  for (const uint32_t applied : {0u, 1u}) {
    ApplyResult() = applied;
    Calls().clear();
    CallCdecl(sub_0009E910, {entry});
    const std::string e = Hex(entry);
    if (applied == 0) {
      EXPECT_THAT(Calls(), ElementsAre("broadcast(FFFFFFFF)", "apply(7770)"));
    } else {
      EXPECT_THAT(Calls(), ElementsAre("broadcast(FFFFFFFF)", "apply(7770)", "layers(" + e + ",7)",
                                       "registrations()", "effects(" + e + ")"));
    }
  }
}

TEST_F(Draw, ModelDrawSetsStateAndWalksTheEntrysTreeWithThePassMask) {
  const uint32_t entry = Create(kModelEntryId, kModelList, 0);
  Entry{entry}.release_value() = 0x5150;
  CallCdecl(sub_0009ECB0, {entry, 2});
  // The handler's second argument, 2, goes to mask; its fake answers 0x30, which turns up as the
  // third argument of the draw walk. The first argument, 5150, is the entry's release value.
  EXPECT_THAT(Calls(), ElementsAre("depth(1,201,1)", "blend(8006,302,1,1500)", "mask(2)",
                                   "draw walk(5150,0,30,0)", "broadcast(FFFFFFFF)"));
}

TEST_F(Draw, OverlayAndGridOnlySetState) {
  // This word comes back as the second argument of stage, so it has to be written before the
  // handler runs.
  WriteTable(0x9607C4, {0x3A});
  CallCdecl(sub_0009E950, {0, 0});
  // The empty routine is called many times between the state calls. Its calls are counted here and
  // left out of the ordered comparison below.
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "empty()"), 16);
  EXPECT_THAT(
      Without("empty()"),
      ElementsAre("view()", "cull(1)", "stage(4,3A)", "depth(0,207,0)", "blend(8006,302,304,1505)",
                  "matrix(7770)", "constants()", "vs(C,0)", "ps(C,0)", "broadcast(FFFFFFFF)"));
  Calls().clear();
  CallCdecl(sub_0009EA90, {0, 0});
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "empty()"), 11);
  EXPECT_THAT(Without("empty()"),
              ElementsAre("depth(1,201,1)", "blend(0,0,0,1500)", "view()", "matrix(7770)",
                          "constants()", "vs(6,0)", "broadcast(FFFFFFFF)"));
}

TEST_F(Draw, SetupBuildsTheMenuTheCameraTheLightsAndTheGrid) {
  // This byte becomes the release tag of the lights entry, checked below.
  guest::Write8(0x9C3B5A, 3);
  CallCdecl(__imp__sub_0009FF30);
  const std::vector<uint32_t> lights = List(kLightsList);
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(Entry{lights[0]}.id(), kLightsEntryId);
  EXPECT_EQ(Entry{lights[0]}.release_tag(), 3);
  // The fake's answer for the lights call is stored in the entry and also passed to the lights
  // update.
  EXPECT_EQ(Entry{lights[0]}.release_value(), 0x1170u);
  EXPECT_EQ(Entry{lights[0]}.order_handler(), kLightHandler);
  EXPECT_EQ(Entry{lights[0]}.layer(), 10);
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"lights(9607FC)", "lights update(1170)"}));
  const std::vector<uint32_t> grid = List(kModelList);
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(Entry{grid[0]}.order_handler(), 0x9EA90u);
  EXPECT_EQ(Entry{grid[0]}.layer(), 11);
  EXPECT_EQ(List(kCameraList).size(), 2u);

  // Oldest first: the camera (home), the browser, the picker.
  const uint32_t head = guest::Read32(List(kMenuList).at(0) + kEntryData);
  std::vector<uint32_t> items;
  // Follows the next links until the sentinel comes round again; the first word of each link is
  // the address of its item.
  for (uint32_t l = guest::Read32(head + kHeadSentinel + kLinkNext); l != head + kHeadSentinel;
       l = guest::Read32(l + kLinkNext)) {
    items.push_back(guest::Read32(l));
  }
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(guest::Read32(items[0] + kItemFlags), kHomeItem);
  EXPECT_EQ(guest::Read32(items[1] + kItemUpdate), 0x9FB60u);
  EXPECT_EQ(guest::Read32(items[1] + kItemClose), kHeapRelease);
  const uint32_t browser = guest::Read32(items[1] + kItemData);
  ASSERT_NE(browser, 0u);
  // The browser's 720-byte record must start out all zero. The assertion stops at the first word
  // that is not, and prints its offset.
  for (uint32_t k = 0; k < 720; k += 4) ASSERT_EQ(guest::Read32(browser + k), 0u) << k;
  EXPECT_EQ(guest::Read32(items[2] + kItemUpdate), 0x9ED90u);
  EXPECT_EQ(guest::Read32(items[2] + kItemData), 0u);
  EXPECT_EQ(guest::Read32(items[2] + kItemClose), 0u);

  // The tear-down gives back every block the set-up took.
  const uint32_t before = Used();
  // Used() is read just before, so the difference counts only what the tear-down releases.
  CallCdecl(sub_0009E520);
  EXPECT_EQ(Used(), before - 4) << "the pool, the head, the camera record and the browser";
  // The list number is converted to int for the message because a uint8_t would be printed as a
  // character.
  for (uint8_t list = 10; list <= 14; ++list) EXPECT_TRUE(List(list).empty()) << int(list);
}

}  // namespace
}  // namespace viewer_test
