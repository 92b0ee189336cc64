/*
 * Builds the guest memory that model instance tests run on, and reads the results back. SetUp lays
 * out one region with the heap in its lower half and script data in the upper, then installs the
 * tables and walk callbacks. The resource builders write templates and maps into guest memory and
 * enter the finished record in Loads() under its name, which has to happen before Create asks for
 * that name. The two walk callbacks share counters and found-node words in guest memory, so their
 * results depend on the order of the visits.
 */
#include "tests/game-model/instance_fixture.h"

#include <cmath>
#include <numbers>

#include "game/draw_lists/draw_list.h"
#include "game/scene/scene_walks.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/stand_ins.h"

namespace model_test {

// One object shared by the fakes and the tests; SetUp assigns a fresh Loader to it, so nothing
// recorded by one test reaches the next.
Loader& Loads() {
  static Loader s_loader;
  return s_loader;
}

// (node, argument, kind): numbers the nodes and the attached items of nodes
// not flagged 0x4020, keeping the wanted ones.
void SetUpWalk(X86Context& ctx, uint8_t*) {
  const uint32_t node = guest::Arg(ctx, 0);
  guest::Write32(node + game::scene::kFlags,
                 guest::Read32(node + game::scene::kFlags) & ~game::scene::kKindMask);
  const uint32_t number = guest::Read32(kWalkCounter);
  // The comparison comes before the increment, so numbers count from the counter's starting value.
  if (number == guest::Read32(kWalkWantedNode)) guest::Write32(kWalkFoundNode, node);
  guest::Write32(kWalkCounter, number + 1);
  if ((guest::Read32(node + game::scene::kFlags) & kSceneUncountedItems) == 0) {
    for (uint32_t o = guest::Read32(node + game::scene::kAttached); o != 0;
         o = guest::Read32(o + 4)) {
      // This counter runs on across nodes: started at 0 on the template tree, R's items take 0 and
      // 1, A1's takes 2 and B's takes 3.
      const uint32_t k = guest::Read32(kWalkItemCounter);
      if (k == guest::Read32(kWalkWantedItem)) guest::Write32(kWalkFoundItem, o);
      guest::Write32(kWalkItemCounter, k + 1);
    }
  }
  guest::Return(ctx);
}

// (node, ...): from the start node on, every later node moves by the delta.
void CarryOverWalk(X86Context& ctx, uint8_t*) {
  const uint32_t node = guest::Arg(ctx, 0);
  const int32_t counter = static_cast<int32_t>(guest::Read32(kWalkCounter));
  // A negative counter means the start node has not been met. Meeting it only sets the counter to
  // 1, so the start node itself stays put and the next node visited is the first to move.
  if (counter < 0) {
    if (node == guest::Read32(kWalkFoundNode)) guest::Write32(kWalkCounter, 1);
  } else {
    for (uint32_t i = 0; i < 3; ++i) {
      // The world matrix has rows of four floats, so +12, +28 and +44 are its translation. The
      // delta is read with the same 16-byte stride, not as three packed floats.
      const uint32_t w = node + game::scene::kWorld + 12 + 16 * i;
      guest::WriteF32(w, guest::ReadF32(w) + guest::ReadF32(kWalkDelta + 16 * i));
    }
    guest::Write32(kWalkCounter, static_cast<uint32_t>(counter + 1));
  }
  guest::Return(ctx);
}

void InstanceTest::SetUp() {
  SceneTest::SetUp();
  Loads() = Loader{};
  uint32_t base = 0, size = 2 * kHeapBytes;
  mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                       mem::PAGE_READWRITE);
  heap_ = base;
  image_ = base + kHeapBytes;
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, heap_, kHeapBytes});
  // Angle tables: entry k of the sines is sin(2 pi k / 16384).
  WriteFloats(0x144FD8, {180.0f / 8192});
  WriteFloats(0x13FD04, {static_cast<float>(std::numbers::pi / 180)});
  WriteFloats(0x144FD4, {1.0f / 2048});
  WriteFloats(0x144FD0, {static_cast<float>(32768 / std::numbers::pi)});
  WriteFloats(0x144FDC, {2048.0f});
  WriteFloats(0x141A9C, {static_cast<float>(2 * std::numbers::pi / 65536)});
  WriteFloats(kRollToAngle, {static_cast<float>(65536 / (2 * std::numbers::pi))});
  // The table builder runs only after the angle constants above are in place.
  CallCdecl(sub_000799B0);
  // The default pose: position 0, scale 1, direction +x, roll 0, angles 0.
  WriteFloats(kDefaultPose, {0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  // The node operations in the order the routine lists them.
  WriteTable(kNodeOperations, {0x6E790, 0x6E7BB, 0x6E7D7, 0x6E7DE});
  RegisterGuest(kSetUpWalk, &SetUpWalk);
  RegisterGuest(kCarryOverWalk, &CarryOverWalk);
  // Attached objects are the descriptions themselves: the items below.
  harness::StandIn(0x156B0, [](X86Context& ctx, uint8_t*) {
    ctx.eax = guest::Arg(ctx, 0);
    guest::Return(ctx);
  });
  CallCdecl(sub_000728F0);
  tables_ = std::make_unique<scriptbuild::Tables>();
  img_ = std::make_unique<scriptbuild::ScriptImage>(*tables_, image_);
  img_->Header(1, 4, 16);
  // The bare environment starts 0x80000 bytes into the upper half, which leaves the space below it
  // to the script image.
  bare_ = scriptbuild::BareEnvironment::Make(image_ + 0x80000, 1, 4, 16, image_);
}

// A process runs thousands of these tests: 2 MB kept per test would use the
// guest's user range up.
void InstanceTest::TearDown() {
  // The script image was made on *tables_, so it goes first.
  img_.reset();
  tables_.reset();
  uint32_t base = heap_, size = 0;
  // One release covers the heap and the script data, because image_ points into the region that
  // starts at heap_.
  mem::FreeVirtual(base, size, mem::MEM_RELEASE);
  heap_ = image_ = 0;
  SceneTest::TearDown();
}

uint32_t InstanceTest::Item(uint32_t value, uint32_t next) {
  const uint32_t record = Alloc(16);
  guest::Write32(record + 12, value);
  const uint32_t item = Alloc(12);
  guest::Write32(item, 0x17E);
  guest::Write32(item + 4, next);
  guest::Write32(item + 8, record);
  return item;
}

// Built from the leaves up, because a template takes the addresses of its first child, next
// sibling and items: A gets A1 as child and B as sibling.
uint32_t InstanceTest::TreeTemplate() {
  items_[3] = Item(0xB0);
  items_[2] = Item(0xA0);
  items_[1] = Item(0x11);
  items_[0] = Item(0x10, items_[1]);
  tpl_a1_ = Template(0, 0, 0, items_[2]);
  tpl_b_ = Template(0, 0, 0, items_[3]);
  tpl_a_ = Template(0, tpl_a1_, tpl_b_);
  tpl_root_ = Template(0, tpl_a_, 0, items_[0]);
  return tpl_root_;
}

uint32_t InstanceTest::Map(std::initializer_list<int16_t> values) {
  // Two bytes for the count and two for each value, so five values take 12 bytes; -1 is stored as
  // 0xFFFF.
  const uint32_t m = Alloc(2 + 2 * static_cast<uint32_t>(values.size()));
  guest::Write16(m, static_cast<uint16_t>(values.size()));
  uint32_t at = m + 2;
  for (int16_t v : values) {
    guest::Write16(at, static_cast<uint16_t>(v));
    at += 2;
  }
  return m;
}

uint32_t InstanceTest::Resource(const std::string& name, std::vector<uint32_t> templates,
                                std::vector<std::pair<uint32_t, uint32_t>> maps) {
  const uint32_t res = Alloc(68);
  WriteString(res + kResourceName, name);
  const uint32_t models = Alloc(4 * static_cast<uint32_t>(templates.size() + 1));
  for (size_t i = 0; i < templates.size(); ++i) {
    // Each model slot points to an entry whose first word is the template, so a reader follows two
    // pointers.
    const uint32_t entry = Alloc(8);
    guest::Write32(entry, templates[i]);
    guest::Write32(models + 4 * static_cast<uint32_t>(i), entry);
  }
  const uint32_t lists = Alloc(16);
  guest::Write32(lists + kListsModels, models);
  guest::Write32(res + kResourceLists, lists);
  if (!maps.empty()) {
    // The entry list {pair, ..., 0}; each pair {node map, item map}.
    const uint32_t table = Alloc(4 * static_cast<uint32_t>(maps.size() + 1));
    for (size_t i = 0; i < maps.size(); ++i) {
      const uint32_t pair = Alloc(8);
      guest::Write32(pair, maps[i].first);
      guest::Write32(pair + 4, maps[i].second);
      guest::Write32(table + 4 * static_cast<uint32_t>(i), pair);
    }
    guest::Write32(table + 4 * static_cast<uint32_t>(maps.size()), 0);
    guest::Write32(res + kResourceMaps, table);
  }
  // Entered under its name last, when the record is complete; a second resource of the same name
  // replaces the first here.
  Loads().records[name] = res;
  return res;
}

uint32_t InstanceTest::StandardResource() {
  // The node map leaves out 2, the pre-order number of A1, so model node numbers and scene node
  // numbers differ from there on.
  return Resource("model", {TreeTemplate()}, {{Map({0, 1, 3}), Map({0, -1, 2, 3, 1})}});
}

uint32_t InstanceTest::GameName(const std::string& text) {
  const uint32_t at = Alloc(static_cast<uint32_t>(text.size()) + 1);
  WriteString(at, text);
  return at;
}

uint32_t InstanceTest::Create(const std::string& name, uint32_t index, uint32_t flags) {
  return CallCdecl(sub_00072920, {GameName(name), index, flags});
}

std::vector<uint32_t> InstanceTest::Live() {
  std::vector<uint32_t> out;
  // The walk ends at the link holding kHeadItem. The limit of 64 keeps a damaged chain from
  // looping forever, and also cuts off longer lists.
  for (uint32_t link = guest::Read32(kInstanceList + kChainNext);
       guest::Read32(link) != kHeadItem && out.size() < 64; link = guest::Read32(link + 8)) {
    out.push_back(guest::Read32(link));
  }
  return out;
}

uint32_t InstanceTest::Run(uint32_t family, const scriptbuild::Emitted& e) {
  // The image is finished before the call, so instructions must be emitted before Run.
  img_->Finish();
  const uint32_t esp = ctx().esp;
  const uint32_t next = scriptbuild::CallFamily(ctx(), family, bare_.env, bare_.Bank(1), e.ip);
  EXPECT_EQ(ctx().esp, esp) << "the family must pop only its return address";
  return next;
}

}  // namespace model_test
