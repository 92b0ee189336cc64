// The mask walk and the topmost-layer walk.
#include <gmock/gmock.h>

#include "tests/game-entries/entry_fixture.h"

namespace {

using game::entries::Entry;
using testing::ElementsAre;
using testing_entries::kTopLayer;

// Checks the order in which two walks run the handlers of linked entries, by comparing the log
// those handlers write. Drawn creates and links an entry whose handler logs its name and pass. A
// test then runs sub_000273A0, which takes a view and a pass mask, or sub_00027460, which walks
// the topmost layer, and compares calls_. The later tests change the list or start a second walk
// from inside a handler and read the guest words that hold the running entry.
class LayerWalks : public testing_entries::EntryListsTest {
 protected:
  // An entry in `layer` whose handler logs "<name>/<pass>" and the running word.
  uint32_t Drawn(const std::string& name, uint32_t layer, uint8_t priority,
                 std::function<void(X86Context&)> extra = {}) {
    const uint32_t e = Create(0, 0, 0);
    const uint32_t handler = Routine([this, name, extra](X86Context& ctx, uint32_t, uint32_t pass) {
      // Logged before extra runs, so a walk started inside extra appears after its caller:
      // outer/0, then inner/0.
      calls_.push_back(name + "/" + std::to_string(pass));
      if (extra) extra(ctx);
    });
    if (layer == kTopLayer) {
      CallCdecl(sub_000277B0, {e, handler, priority});
    } else {
      CallCdecl(sub_00027710, {e, handler, layer, priority});
    }
    return e;
  }
};

TEST_F(LayerWalks, PassMaskFiveRunsPassZeroThenPassTwoOverTheViewsLayers) {
  Drawn("a", 0, 1);
  Drawn("b", 2, 0);
  Drawn("c", 2, 3);
  Drawn("hidden", 1, 0);
  const uint32_t silent = Create(0, 0, 0);
  CallCdecl(sub_00027710, {silent, 0, 2, 9});  // linked, no handler
  const Entry view{Create(0x10, 1, 0)};
  // Bits 0 and 2 select layers 0 and 2, which leaves out the entry in layer 1. Pass mask 5 selects
  // passes 0 and 2 the same way, and the whole set of layers is walked once per pass.
  view.owner_data() = 0b101;
  CallCdecl(sub_000273A0, {view.at, 5});
  EXPECT_THAT(calls_, ElementsAre("a/0", "b/0", "c/0", "a/2", "b/2", "c/2"));
}

TEST_F(LayerWalks, MaskBitsAboveTheTopmostLayerNameNothing) {
  Drawn("top", kTopLayer, 0);
  const Entry view{Create(0x10, 1, 0)};
  view.owner_data() = (1ull << kTopLayer) | (1ull << (kTopLayer + 1)) | (1ull << 63);
  CallCdecl(sub_000273A0, {view.at, 1});
  EXPECT_THAT(calls_, ElementsAre("top/0"));
}

TEST_F(LayerWalks, AHandlerThatUnlinksItselfEndsTheLayersWalk) {
  uint32_t first = 0;
  // Captured by reference, because the address is known only when Drawn returns; the handler reads
  // it later, during the walk.
  first = Drawn("first", kTopLayer, 0,
                [&](X86Context& ctx) { guest::Call(ctx, sub_00027870, {first}); });
  Drawn("second", kTopLayer, 1);
  CallCdecl(sub_00027460);
  EXPECT_THAT(calls_, ElementsAre("first/0"));
}

TEST_F(LayerWalks, AnEntryLinkedAfterTheRunningOneRunsInTheSameWalk) {
  uint32_t first = 0, late = 0;
  late = Create(0, 0, 0);
  const uint32_t late_handler = Routine(Record("late"));
  first = Drawn("first", kTopLayer, 0, [&](X86Context& ctx) {
    EXPECT_EQ(guest::Read32(game::entries::kTopWalkEntry), first);
    // The entry still has layer 0xFF from its creation, so the guard links it once, behind the
    // running entry.
    if (Entry{late}.layer() == 0xFF) guest::Call(ctx, sub_00027810, {late, late_handler, first});
  });
  Drawn("last", kTopLayer, 1);
  CallCdecl(sub_00027460);
  EXPECT_THAT(calls_, ElementsAre("first/0", "late(" + std::to_string(late) + ")", "last/0"));
  EXPECT_EQ(guest::Read32(game::entries::kTopWalkEntry), 0u);
}

TEST_F(LayerWalks, ANestedWalkRestoresTheRunningEntry) {
  const Entry view{Create(0x10, 1, 0)};
  view.owner_data() = 1;
  uint32_t outer = 0;
  Drawn("inner", 0, 0,
        [&](X86Context&) { EXPECT_EQ(guest::Read32(game::entries::kMaskWalkEntry), Layer(0)[0]); });
  outer = Drawn("outer", kTopLayer, 0, [&](X86Context& ctx) {
    guest::Call(ctx, sub_000273A0, {view.at, 1});
    // The nested mask walk must leave the outer walk's word as it was.
    EXPECT_EQ(guest::Read32(game::entries::kTopWalkEntry), outer);
  });
  CallCdecl(sub_00027460);
  EXPECT_THAT(calls_, ElementsAre("outer/0", "inner/0"));
  EXPECT_EQ(guest::Read32(game::entries::kMaskWalkEntry), 0u);
}

}  // namespace
