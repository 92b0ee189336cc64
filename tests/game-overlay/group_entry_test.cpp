// The primitive group's entry: made once with its record, linked or left to
// the layer masks, left out with a log line when either allocation fails; and
// the group drawn at the layers of a walking entry's mask. The entry-list
// routines are recorded stand-ins here, so that the links the group asks
// for can be read off in order.
#include <gmock/gmock.h>

#include "game/render_device/camera_view.h"
#include "tests/game-overlay/group_fixture.h"

namespace overlay_test {
namespace {

using testing::ElementsAre;

// SetUp points this at the fixture's entry, and setting it to 0 makes the create routine answer as
// a failed allocation does.
uint32_t s_next_entry = 0;  // what the entry create answers

}  // namespace
}  // namespace overlay_test

extern "C" void sub_00027E60(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "create", 3);
  ctx.eax = overlay_test::s_next_entry;
  guest::Return(ctx);
}
extern "C" void sub_00028510(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "release", 4);
  guest::Write8(guest::Arg(ctx, 0) + 7, static_cast<uint8_t>(guest::Arg(ctx, 1)));
  guest::Write32(guest::Arg(ctx, 0) + 44, guest::Arg(ctx, 3));
  guest::Write32(guest::Arg(ctx, 0) + 48, guest::Arg(ctx, 2));
  guest::Return(ctx);
}
extern "C" void sub_00027710(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "order", 4);
  guest::Return(ctx);
}
extern "C" void sub_000283B0(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "frame", 3);
  guest::Return(ctx);
}
extern "C" void sub_00028000(X86Context& ctx, uint8_t*) {
  overlay_test::Record(ctx, "destroy", 1);
  guest::Return(ctx);
}

namespace overlay_test {
namespace {

class GroupEntry : public GroupDrawing {
 protected:
  // The base fixture hands out a ready group, already hung on the entry. Both links are undone
  // here, because sub_000B85B0 makes nothing while a group exists. The call log is cleared last,
  // so it holds only what a test itself causes.
  void SetUp() override {
    GroupDrawing::SetUp();
    guest::Write32(kPrimitiveGroup, 0);
    s_next_entry = entry_;
    guest::Write32(entry_ + 44, 0);
    Calls().clear();
  }
  // Calls() holds arguments as upper-case hex without a prefix, so an address has to be spelled
  // the same way to match. Layer 20, for example, reads as 14.
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }
};

TEST_F(GroupEntry, AMaskedGroupIsDrawnThroughTheLayerMasksAtLayers20And60) {
  EXPECT_EQ(CallCdecl(sub_000B85B0, {1}), entry_);
  const uint32_t g = guest::Read32(kPrimitiveGroup);
  // Fatal on failure, since g is used as an address in the next lines.
  ASSERT_NE(g, 0u);
  EXPECT_EQ(ReadBytes(g, kPrimitiveGroupBytes), Bytes(kPrimitiveGroupBytes, 0));
  const std::string e = Hex(entry_);
  // The release is given the new group as its last argument and, before it, B4D10, the routine
  // called further down to free that group.
  EXPECT_THAT(Calls(),
              ElementsAre("create(B000,28,FF)", "release(" + e + ",E2,B4D10," + Hex(g) + ")",
                          "frame(" + e + ",5A1F0,0)"));
  EXPECT_EQ(guest::Read32(kPrimitiveEntry), entry_);
  EXPECT_EQ(guest::Read32(kPrimitiveLayerA), 20u);
  EXPECT_EQ(guest::Read32(kPrimitiveLayerB), 60u);

  Calls().clear();
  EXPECT_EQ(CallCdecl(sub_000B85B0, {1}), 0u);
  EXPECT_THAT(Calls(), ElementsAre()) << "once only";

  // The entry's release frees the group and forgets the drawing words.
  CallCdecl(sub_000B4D10, {g});
  for (const uint32_t word :
       {kPrimitiveGroup, kPrimitiveEntry, kPrimitiveLayerA, kPrimitiveLayerB, kPrimitiveView})
    EXPECT_EQ(guest::Read32(word), 0u);
}

TEST_F(GroupEntry, AnUnmaskedGroupIsLinkedIntoTheOrderListAtLayer20) {
  CallCdecl(sub_000B85B0, {0});
  const std::string e = Hex(entry_);
  // 14 is layer 20 in hex, and B8360 is the routine that draws the group. The entry word stays 0
  // on this path, so a walk over the layer masks does not draw the group a second time.
  EXPECT_THAT(CallsOf("order"), ElementsAre("order(" + e + ",B8360,14,F7)"));
  EXPECT_EQ(guest::Read32(kPrimitiveEntry), 0u);
  EXPECT_NE(guest::Read32(kPrimitiveGroup), 0u);
}

TEST_F(GroupEntry, AFailedAllocationLeavesTheGroupOutWithALogLine) {
  s_next_entry = 0;
  EXPECT_EQ(CallCdecl(sub_000B85B0, {1}), 0u);
  // The entry is asked for first, so when that fails there is nothing to give back and no destroy
  // call follows.
  EXPECT_THAT(Calls(), ElementsAre("create(B000,28,FF)"));
  EXPECT_EQ(guest::Read32(kPrimitiveGroup), 0u);
  EXPECT_NE(harness::LogText().find("no entry for the primitive group"), std::string::npos);

  s_next_entry = entry_;
  Calls().clear();
  // Uses up the heap, first in large blocks to get there quickly and then in 8-byte ones to take
  // the scraps. Without the second loop a remaining gap could still hold the group's record.
  while (Alloc(0x1000) != 0) {
  }
  while (Alloc(8) != 0) {
  }
  EXPECT_EQ(CallCdecl(sub_000B85B0, {1}), 0u);
  // Here the entry was already made when the record failed, so it is destroyed again and neither
  // word is left pointing at it.
  EXPECT_THAT(Calls(), ElementsAre("create(B000,28,FF)", "destroy(" + Hex(entry_) + ")"));
  EXPECT_EQ(guest::Read32(kPrimitiveGroup), 0u);
  EXPECT_EQ(guest::Read32(kPrimitiveEntry), 0u);
  EXPECT_NE(harness::LogText().find("no memory for the primitive group"), std::string::npos);
  EXPECT_EQ(CallCdecl(sub_000B4D60, {1}), 0u) << "builders find no group";
}

// Both lists of the group are filled with different kinds of lines, so the draw type alone tells
// which list a walk has drawn.
class LayerMask : public GroupDrawing {
 protected:
  void SetUp() override {
    GroupDrawing::SetUp();
    guest::Write32(kPrimitiveEntry, entry_);
    guest::Write32(kPrimitiveLayerA, 20);
    guest::Write32(kPrimitiveLayerB, 60);
    walker_ = Alloc(56);
    // The mask is two words: +32 holds layers 0 to 31 and +36 holds layers 32 to 63. Layer 60 is
    // therefore bit 28 of the second word. Layer 3 is set as well, though the group does not use
    // it, to show that it causes no draw.
    guest::Write32(walker_ + 32, 1u << 20 | 1u << 3);
    guest::Write32(walker_ + 36, 1u << (60 - 32));
    CallCdecl(sub_000B4E40, {Vec(0, 0, 0), Vec(1, 1, 1), 1, 1, 6, 0});
    // The group's first byte chooses the list the builders append to. The line list before this
    // went to list A, and the strip below goes to list B. The byte is then put back to 0 so that
    // tests start in the normal pass.
    guest::Write8(group_, group::kListB);
    CallCdecl(sub_000B4EB0, {Vec(0, 0, 0), 1, 1, 6, 0x100});
    guest::Write8(group_, 0);
    Calls().clear();
  }
  // Forgets the earlier draws but not the earlier calls, so "apply" records add up over several
  // walks in one test.
  std::vector<uint32_t> Walk() {
    Draws().clear();
    CallCdecl(sub_000B8670, {walker_});
    std::vector<uint32_t> types;
    for (const Drawn& d : Draws()) types.push_back(d.type);
    return types;
  }
  uint32_t walker_ = 0;
};

TEST_F(LayerMask, TheNormalPassDrawsListAAtLayerAAndRemembersItsView) {
  EXPECT_THAT(Walk(), ElementsAre(kLineList));
  EXPECT_EQ(guest::Read32(kPrimitiveView), kGroupView);
  EXPECT_THAT(CallsOf("apply"), ElementsAre());
}

TEST_F(LayerMask, AViewSlotDrawsListBAtLayerBInTheRememberedViewAndPutsItsOwnBack) {
  guest::Write8(group_, group::kListB);
  EXPECT_THAT(Walk(), ElementsAre()) << "no view remembered yet";
  guest::Write32(kPrimitiveView, kOtherView);
  EXPECT_THAT(Walk(), ElementsAre(kLineStrip));
  // The remembered view is applied before the draw and the view that was current is applied after
  // it, which is why kCurrent ends as it began.
  EXPECT_THAT(CallsOf("apply"), ElementsAre("apply(7100)", "apply(7000)"));
  EXPECT_EQ(guest::Read32(game::render_device::view::kCurrent), kGroupView);

  guest::Write32(walker_ + 36, 0);
  EXPECT_THAT(Walk(), ElementsAre()) << "layer 60 not in the mask";
  // The mask is made whole again first, so that the missing entry is the only reason left for an
  // empty walk.
  guest::Write32(walker_ + 36, 1u << (60 - 32));
  guest::Write32(kPrimitiveEntry, 0);
  EXPECT_THAT(Walk(), ElementsAre()) << "no group entry to draw";
}

}  // namespace
}  // namespace overlay_test
