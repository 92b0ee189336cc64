// The browser's actions and the model picker: the spawn menu's fields, model
// sets placed at the spawn position, opened resources and picked models, and
// the close handlers that release them.
#include "game/actors/scene_object.h"
#include "game/model/model_instance.h"
#include "game/resources/resource_cache.h"
#include "game/scene/viewer/browser.h"
#include "tests/game-viewer/viewer_fixture.h"
#include "tests/harness/stand_ins.h"

namespace viewer_test {
namespace {

using namespace game::model;
using testing::ElementsAre;

using namespace game::scene::viewer::buttons;

struct Models {
  uint32_t set = 0x5E70;
  uint32_t made = 1;
  std::vector<uint32_t> items;
  size_t next = 0;
  uint32_t resource = 0x4E50;
};
Models& TheModels() {
  static Models s_models;
  return s_models;
}

class Spawning : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    TheModels() = Models{};
    // The spawn state lives in the image for the whole process: the field,
    // count and offsets an earlier test moved would shift this one's steps.
    for (uint32_t word : {kSpawnField, kSpawnCount, kModelIndex}) guest::Write32(word, 0);
    guest::Fill(kSpawnOffset, 0, 12);
    guest::Fill(kSpawnPosition, 0, 12);
    // The expected numbers below are worked with this 0.5: one press moves an offset by 0.5, and
    // offsets 2, 4, 6 place a model at 1, 2, 3.
    WriteFloats(0x1419DC, {0.5f});
    WriteString(0x148AF4, "model %s");
    WriteString(0x148AD0, "picked");
    harness::StandIn(0x72920, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("instance(" + kernel::ReadCString(guest::Arg(ctx, 0), 120) + "," +
                        Hex(guest::Arg(ctx, 1)) + "," + Hex(guest::Arg(ctx, 2)) + ")");
      ctx.eax = TheModels().set;
      guest::Return(ctx);
    });
    harness::StandIn(0x72C10, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "make", 3));
      ctx.eax = TheModels().made;
      guest::Return(ctx);
    });
    // Hands out the prepared instances in order and then 0. The position isn't rewound, so a
    // second spawn in the same test would get none.
    harness::StandIn(0x72890, [](X86Context& ctx, uint8_t*) {
      auto& m = TheModels();
      ctx.eax = m.next < m.items.size() ? m.items[m.next++] : 0;
      guest::Return(ctx);
    });
    harness::StandIn(0x72B00, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "release", 1));
      guest::Return(ctx);
    });
    harness::StandIn(0x6D520, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "tree", 2));
      guest::Return(ctx);
    });
    harness::StandIn(0x6E900, [](X86Context& ctx, uint8_t*) {
      Calls().push_back(Seen(ctx, "matrices", 1));
      guest::Return(ctx);
    });
    harness::StandIn(0x759B0, [](X86Context& ctx, uint8_t*) {
      Calls().push_back("load(" + kernel::ReadCString(guest::Arg(ctx, 0), 120) + ")");
      ctx.eax = TheModels().resource;
      guest::Return(ctx);
    });
    CallCdecl(sub_000A0390);
    b_ = Alloc(720);
    WriteString(b_ + kBrowserChosen, "set.bin");
  }

  // A ModelInstance of `nodes` model nodes.
  uint32_t Instance(uint32_t nodes) {
    const uint32_t instance = Alloc(288);
    guest::Write32(instance + kInstanceFlags, 0x1);
    guest::Write32(instance + kInstanceNodeCount, nodes);
    guest::Write32(instance + kInstanceNodes, Alloc(nodes * kModelNodeSize));
    guest::Write32(instance + kInstanceRoot, Alloc(16));  // its root scene node
    for (uint32_t k = 0; k < nodes; ++k) {
      // Starts every node at 0xA; a spawn turns that into 0x1E4 on node 0 and 0xE on the others,
      // so the test can tell the two treatments apart.
      guest::Write32(guest::Read32(instance + kInstanceNodes) + k * kModelNodeSize, 0xA);
    }
    return instance;
  }
  static uint32_t Node(uint32_t instance, uint32_t k) {
    return guest::Read32(instance + kInstanceNodes) + k * kModelNodeSize;
  }
  // Runs the spawn action once with these buttons newly pressed and none held. Calls are cleared
  // first, so a test sees this run's calls alone.
  void Spawn(uint32_t pressed) {
    Pad(0, pressed);
    Calls().clear();
    CallCdecl(sub_0009F970, {b_});
  }
  // Collects the menu's items in list order. The list is a ring through the sentinel inside its
  // head, so the walk ends on coming back to it, and an empty ring yields nothing. Each link's
  // first word is the item.
  std::vector<uint32_t> Items() {
    const uint32_t head = guest::Read32(CallCdecl(sub_00028490, {kMenuEntryId, kMenuList}) + 44);
    std::vector<uint32_t> items;
    for (uint32_t l = guest::Read32(head + kHeadSentinel + kLinkNext); l != head + kHeadSentinel;
         l = guest::Read32(l + kLinkNext)) {
      items.push_back(guest::Read32(l));
    }
    return items;
  }

  uint32_t b_ = 0;
};

// The count is clamped as a signed number after the step: 0x7FFFFFFF plus one turns negative and
// 0xFFFFFFFD is -3, so both end at 1. Zero is raised to 1 without a press. Less and more together
// keep 1, where a clamp between minus and plus would give 2.
TEST_F(Spawning, CountStaysAtLeastOne) {
  struct Case {
    uint32_t from, pressed, to;
  };
  const Case cases[] = {
      {1, kLess, 1},
      {5, kLess, 4},
      {5, kMore, 6},
      {1, kLess | kMore, 1},
      {0x7FFFFFFF, kMore, 1},
      {0xFFFFFFFD, kMore, 1},
      {0xFFFFFFFD, 0, 1},
      {0, 0, 1},
      {0x7FFFFFFE, kMore, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    guest::Write32(kSpawnField, 0);
    guest::Write32(kSpawnCount, c.from);
    Spawn(c.pressed);
    EXPECT_EQ(guest::Read32(kSpawnCount), c.to) << std::hex << c.from << " " << c.pressed;
  }
}

// Field 0 is the count and fields 1 to 3 are the offsets, field f at kSpawnOffset + 4 * (f - 1).
// The move comes before the step: down with more from field 1 changes field 2's offset.
TEST_F(Spawning, FieldsMoveAndOffsetsStepByTheScalePlusTheStick) {
  guest::Write32(kSpawnField, 1);
  Spawn(kDown | kMore);
  EXPECT_EQ(guest::Read32(kSpawnField), 2u);
  EXPECT_EQ(guest::ReadF32(kSpawnOffset + 4), 0.5f);
  guest::WriteF32(kPadYawInput, 0.25f);
  // 0.5 less the 0.5 step plus the stick's 0.25 leaves 0.25. The stick stays set, so the next run,
  // which only moves up, still adds 0.25 to field 1's offset.
  Spawn(kLess);
  EXPECT_EQ(guest::ReadF32(kSpawnOffset + 4), 0.25f);
  Spawn(kUp);
  EXPECT_EQ(guest::Read32(kSpawnField), 1u);
  EXPECT_EQ(guest::ReadF32(kSpawnOffset), 0.25f);
  // Outside the four fields nothing changes.
  guest::Write32(kSpawnField, 4);
  // In field 0 a count of 0 would be raised to 1; here it must stay 0, while down still moves the
  // field on to 5.
  guest::Write32(kSpawnCount, 0);
  Spawn(kDown | kMore);
  EXPECT_EQ(guest::Read32(kSpawnCount), 0u);
  EXPECT_EQ(guest::Read32(kSpawnField), 5u);
}

// Each of the three instances gets its own entry in the model list and its own menu item, both in
// the order the instances were handed out.
TEST_F(Spawning, ConfirmSpawnsTheSetAtTheScaledOffset) {
  const uint32_t n = 3;
  for (uint32_t i = 0; i < n; ++i) TheModels().items.push_back(Instance(2));
  guest::Write32(kSpawnField, 0);
  guest::Write32(kSpawnCount, n);
  WriteFloats(kSpawnOffset, {2, 4, 6});
  guest::Write32(b_ + kBrowserBusy, 1);
  Spawn(kConfirm);
  EXPECT_EQ(guest::Read32(b_ + kBrowserBusy), 0u);
  EXPECT_THAT(Calls(), testing::IsSupersetOf({"instance(set.bin,0,0)", "make(5E70,3,0)"}));

  const std::vector<uint32_t> entries = List(kModelList);
  ASSERT_EQ(entries.size(), n);
  const std::vector<uint32_t> items = Items();
  ASSERT_EQ(items.size(), n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = TheModels().items[i];
    EXPECT_EQ(guest::Read32(j + kInstanceFlags), 0x20040u);
    EXPECT_EQ(guest::Read32(j + 44), entries[i]);
    EXPECT_EQ(Entry{entries[i]}.order_handler(), 0x9ECB0u);
    EXPECT_EQ(Entry{entries[i]}.layer(), 11);
    EXPECT_EQ(Entry{entries[i]}.release_value(), guest::Read32(j + kInstanceRoot))
        << "the root node";
    EXPECT_EQ(guest::Read32(Node(j, 0)), 0x1E4u);
    // The three coordinates lie 16 bytes apart in the node, not side by side.
    EXPECT_EQ(guest::ReadF32(Node(j, 0) + 128), 1.0f);
    EXPECT_EQ(guest::ReadF32(Node(j, 0) + 144), 2.0f);
    EXPECT_EQ(guest::ReadF32(Node(j, 0) + 160), 3.0f);
    EXPECT_EQ(guest::Read32(Node(j, 1)), 0xEu);
    const uint32_t item = items[i];
    const uint32_t record = guest::Read32(item + kItemData);
    // Record and item point at each other, and the record's first word is the instance.
    EXPECT_EQ(guest::Read32(record), j);
    EXPECT_EQ(guest::Read32(record + 4), item);
    EXPECT_EQ(guest::Read32(item + kItemUpdate), 0x9F210u);
    EXPECT_EQ(guest::Read32(item + kItemClose), 0x9DDB0u);
    EXPECT_EQ(kernel::ReadCString(item + kItemName, 32), "set.bin");
  }
  EXPECT_THAT(Calls(), testing::Contains("tree(" + Hex(TheModels().items[2]) + ",0)"));

  // Closing a spawned model's item releases its instance.
  Calls().clear();
  CallCdecl(sub_000A0250, {items[0]});
  EXPECT_THAT(Calls(), ElementsAre("release(" + Hex(TheModels().items[0]) + ")"));
}

// First the set loads but its copies can't be made, so the handle 5E70 has to be given back. Then
// the load itself returns 0. Neither run may leave an entry or an item.
TEST_F(Spawning, ASetThatCannotBeMadeIsReleasedAndAddsNothing) {
  guest::Write32(kSpawnCount, 2);
  TheModels().made = 0;
  Spawn(kConfirm);
  EXPECT_THAT(Calls(), testing::Contains("release(5E70)"));
  TheModels().set = 0;
  Spawn(kConfirm);
  EXPECT_TRUE(List(kModelList).empty());
  EXPECT_TRUE(Items().empty());
}

// The index runs from 0 to 33 and wraps at both ends. The line printed after a press already shows
// the new model: less from 0 prints "model m33".
TEST_F(Spawning, PickerWrapsItsIndexAndAddsThePickedModel) {
  for (uint32_t k = 0; k < kModelCount; ++k) {
    WriteString(kModelNames + 32 * k, "m" + std::to_string(k));
  }
  struct Case {
    uint32_t from, pressed, to;
  };
  for (const Case c : {Case{0, kLess, 33}, Case{33, kMore, 0}, Case{5, kMore, 6}}) {
    guest::Write32(kModelIndex, c.from);
    Pad(0, c.pressed);
    Lines().clear();
    CallCdecl(sub_0009ED90, {0, 0});
    EXPECT_EQ(guest::Read32(kModelIndex), c.to);
    EXPECT_THAT(Lines(), ElementsAre("model m" + std::to_string(c.to)));
  }

  const uint32_t instance = Instance(1);
  // The picker works on the loaded instance directly, so the answer has to be a built one with a
  // root node, not the bare default handle.
  TheModels().set = instance;
  Pad(0, kConfirm);
  Calls().clear();
  CallCdecl(sub_0009ED90, {0, 0});
  EXPECT_EQ(Calls().at(1), "instance(m6,0,1)");
  const std::vector<uint32_t> entries = List(kModelList);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Entry{entries[0]}.order_handler(), 0x27360u);
  EXPECT_EQ(guest::Read32(instance + 44), entries[0]);
  EXPECT_EQ(Entry{entries[0]}.release_value(), guest::Read32(instance + kInstanceRoot))
      << "the root node";
  const std::vector<uint32_t> items = Items();
  ASSERT_EQ(items.size(), 1u);
  const uint32_t m = guest::Read32(items[0] + kItemData);
  EXPECT_EQ(guest::Read32(m + 12), instance);
  EXPECT_EQ(guest::Read32(m + 16), TheModels().resource);
  EXPECT_EQ(guest::Read32(m + 8), items[0]);
  EXPECT_EQ(guest::ReadF32(m + 32), 1.0f);
  EXPECT_EQ(kernel::ReadCString(items[0] + kItemName, 32), "picked");
  EXPECT_EQ(Calls().back(), "matrices(" + Hex(instance) + ")");

  // Closing the item gives back exactly one block of the heap besides releasing the instance.
  const uint32_t used = Used();
  Calls().clear();
  CallCdecl(sub_000A0250, {items[0]});
  EXPECT_THAT(Calls(), ElementsAre("release(" + Hex(instance) + ")"));
  EXPECT_EQ(Used(), used - 1);
}

// The first confirm loads nothing and the second gets 0x4E50. Both hand the browser back by
// clearing its busy word, but only the second adds an entry and an item.
TEST_F(Spawning, ResourceOpenAddsASelectedItemOnlyForALoadedFile) {
  for (const uint32_t resource : {0u, 0x4E50u}) {
    TheModels().resource = resource;
    guest::Write32(b_ + kBrowserBusy, 1);
    Pad(0, kConfirm);
    CallCdecl(sub_0009F1A0, {b_});
    EXPECT_EQ(guest::Read32(b_ + kBrowserBusy), 0u);
  }
  const std::vector<uint32_t> entries = List(kResourceList);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Entry{entries[0]}.order_handler(), game::kEmptyRoutine);
  const std::vector<uint32_t> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(guest::Read32(items[0] + kItemFlags), kSelectMe);
  const uint32_t q = guest::Read32(items[0] + kItemData);
  EXPECT_THAT((std::vector<uint32_t>{guest::Read32(q), guest::Read32(q + 4), guest::Read32(q + 8)}),
              ElementsAre(0x4E50u, entries[0], items[0]));

  // Back hands the browser back in both actions; no press keeps the action.
  for (const uint32_t pressed : {0u, kBack}) {
    guest::Write32(b_ + kBrowserBusy, 1);
    Pad(0, pressed);
    CallCdecl(sub_0009F1A0, {b_});
    EXPECT_EQ(guest::Read32(b_ + kBrowserBusy), pressed == kBack ? 0u : 1u);
    // Set again because Back has just cleared it; otherwise the second action's 0 would prove
    // nothing.
    guest::Write32(b_ + kBrowserBusy, 1);
    CallCdecl(sub_0009DDD0, {b_});
    EXPECT_EQ(guest::Read32(b_ + kBrowserBusy), pressed == kBack ? 0u : 1u);
  }
}

}  // namespace
}  // namespace viewer_test
