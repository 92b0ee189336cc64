// Draw lists over real models and meshes, and the deferred draw with the
// merge sort and the list emptying of the scene module faked as their owner
// describes them.
#include <algorithm>

#include "game/draw_lists/draw_list.h"
#include "game/render_device/camera_view.h"
#include "tests/game-model/model_fixture.h"
#include "tests/harness/stand_ins.h"

STAND_IN_ROUTINE(000119C0)

STAND_IN_ROUTINE(000149B0)
STAND_IN_ROUTINE(00014AB0)

namespace drawing_test {
namespace {

namespace dl = game::draw_lists;
// The scene's merge sort and deferred-list reset, called by name; their
// stand-ins record under these addresses.
constexpr uint32_t kMergeSort = 0x149B0;   // (head, count, link offset) -> head
constexpr uint32_t kEmptyLists = 0x14AB0;  // ()
using dl::kDataMeshes;
using dl::kDataModel;
using dl::kDataNext;
using dl::kEntryMatrix;
using dl::kEntryObject;
using dl::kEntryParameter;
using dl::kFirstCount;
using dl::kFirstHead;
using dl::kFirstLink;
using dl::kFirstPass;
using dl::kMeshes;
using dl::kModel;
using dl::kNext;
using dl::kObjectDrawSlot;
using dl::kSecondCount;
using dl::kSecondHead;
using dl::kSecondLink;
using dl::kSecondPass;
using dl::kSkipModel;
using dl::kSortRequest;
using dl::kViewMatrixOffset;
using game::meshes::kDrawVertices;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Guest addresses for the test's own object class and its draw routine; SetUp joins them through
// the class's draw slot.
constexpr uint32_t kObjectClass = 0x13D000, kObjectDraw = 0x13D100;

class DrawListTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The deferred lists live in the image for the process: an earlier test's
    // entries, their memory handed out again, would loop the walk.
    for (uint32_t word :
         {dl::kDeferredMode, dl::kSortRequest, kFirstHead, kFirstCount, kSecondHead, kSecondCount})
      guest::Write32(word, 0);
    CallCdecl(sub_000157E0);
    // Slots start 40 bytes into the descriptor, 4 bytes each. Entry stores kObjectClass in each
    // object's first word, so a draw through this slot lands in the recorder.
    guest::Write32(kObjectClass + 40 + 4 * kObjectDrawSlot, kObjectDraw);
    RegisterGuest(kObjectDraw, &Recorder<kObjectDraw, 5>);
    // The draw list frees its value node by name.
    harness::StandIn(game::meshes::kValueNodeFree, &Recorder<game::meshes::kValueNodeFree, 1>);
    harness::StandIn(kEmptyLists, &Recorder<kEmptyLists, 0>);
    // Ascending by the key at +44, equal keys in their order.
    harness::StandIn(kMergeSort, [](X86Context& ctx, uint8_t*) {
      // The offset of the link word comes from the caller because the two lists are linked through
      // different words of an entry.
      const uint32_t link = guest::Arg(ctx, 2);
      std::vector<uint32_t> entries;
      for (uint32_t e = guest::Arg(ctx, 0); e != 0; e = guest::Read32(e + link))
        entries.push_back(e);
      // Stability matters: the sort test has two entries with key -5 and expects them in
      // registration order.
      std::stable_sort(entries.begin(), entries.end(), [](uint32_t a, uint32_t b) {
        return guest::ReadF32(a + 44) < guest::ReadF32(b + 44);
      });
      for (size_t i = 0; i < entries.size(); ++i) {
        // The last entry must get a 0 link; its old link could point back into the sorted chain
        // and make the walk loop.
        guest::Write32(entries[i] + link, i + 1 < entries.size() ? entries[i + 1] : 0);
      }
      ctx.eax = entries.empty() ? 0 : entries[0];
      guest::Return(ctx);
    });
  }

  // Registers an entry at the end of the first (or second) list.
  uint32_t Entry(float key, uint32_t matrix = 0, bool second = false) {
    // The link words are not written here, so the walk to the end of the list needs them to be 0
    // in the new block.
    const uint32_t e = Alloc(72);
    guest::WriteF32(e + 44, key);
    guest::Write32(e + kEntryMatrix, matrix);
    const uint32_t object = Alloc(8);
    guest::Write32(object, kObjectClass);
    guest::Write32(e + kEntryObject, object);
    // The parameter numbers entries in registration order across both lists, so a recorded draw
    // can be traced to its entry: the fourth gets 0x503.
    guest::Write32(e + kEntryParameter, 0x500 + static_cast<uint32_t>(entries_++));
    const uint32_t head = second ? kSecondHead : kFirstHead;
    const uint32_t link = second ? kSecondLink : kFirstLink;
    // Holds the address of a pointer word, first the head and then a link, so an empty list needs
    // no case of its own.
    uint32_t at = head;
    while (guest::Read32(at) != 0) at = guest::Read32(at) + link;
    guest::Write32(at, e);
    // The count must agree with the chain, since the merge sort is given both.
    guest::At<uint32_t>(second ? kSecondCount : kFirstCount) += 1;
    return e;
  }
  // The fifth draw argument is the entry's parameter, so this gives the order in which entries
  // were drawn.
  static std::vector<uint32_t> DrawnParameters() {
    std::vector<uint32_t> out;
    for (const Call& c : CallsTo(kObjectDraw)) out.push_back(c.args[4]);
    return out;
  }

  // Either source may be 0, for a record without a model or without meshes. The next link is left
  // to the caller.
  uint32_t Data(uint32_t model_source, uint32_t mesh_source) {
    const uint32_t d = Alloc(16);
    guest::Write32(d + kDataModel, model_source);
    guest::Write32(d + kDataMeshes, mesh_source);
    return d;
  }
  // Returns the first of n linked mesh sources, or 0 when n is 0.
  uint32_t MeshSourceChain(int n) {
    uint32_t first = 0, previous = 0;
    for (int i = 0; i < n; ++i) {
      const uint32_t s = Source(game::meshes::kRigid, 0, Prims({{false, kTriangleList, 1, 3}}), 1);
      if (previous != 0) guest::Write32(previous + game::meshes::kNext, s);
      if (first == 0) first = s;
      previous = s;
    }
    return first;
  }
  int entries_ = 0;
};

TEST_F(DrawListTest, DeferredDrawSortsTheFirstListOnRequest) {
  const uint32_t view = Alloc(140);
  guest::Write32(game::render_device::view::kCurrent, view);
  const uint32_t matrix = Alloc(48);
  Entry(-5.0f);
  Entry(-20.0f, matrix);
  Entry(-5.0f);
  Entry(1.0f, 0, true);
  CallCdecl(sub_00013320);  // unsorted: registration order
  EXPECT_THAT(DrawnParameters(), ElementsAre(0x500u, 0x501u, 0x502u, 0x503u));
  const auto draws = CallsTo(kObjectDraw);
  // An entry with a zero matrix word falls back on the matrix inside the current view; the second
  // entry brings its own.
  EXPECT_EQ(draws[0].args[1], view + kViewMatrixOffset);
  EXPECT_EQ(draws[1].args[1], matrix);
  EXPECT_EQ(draws[0].args[3], kFirstPass);
  EXPECT_EQ(draws[3].args[3], kSecondPass);
  EXPECT_EQ(CallsTo(kEmptyLists).size(), 1u);

  // The four entries are still linked, so the second run draws them again. Clearing the record
  // keeps the first run's draws out of the result.
  Calls().clear();
  guest::Write32(kSortRequest, 1);
  CallCdecl(sub_00013320);
  // Keys -20, -5, -5 put 0x501 first and keep 0x500 before 0x502. The second list still follows
  // the first.
  EXPECT_THAT(DrawnParameters(), ElementsAre(0x501u, 0x500u, 0x502u, 0x503u));
}

TEST_F(DrawListTest, WithoutACurrentViewEntriesLackingAMatrixAreLeftOut) {
  // The first and third entries have no matrix and now no view to take one from, so only 0x501 can
  // be drawn.
  guest::Write32(game::render_device::view::kCurrent, 0);
  Entry(0.0f);
  Entry(0.0f, Alloc(48));
  Entry(0.0f);
  CallCdecl(sub_00013320);
  EXPECT_THAT(DrawnParameters(), ElementsAre(0x501u));
  EXPECT_THAT(harness::LogText(), HasSubstr("no current view"));
}

TEST_F(DrawListTest, ChainFromRecordsWithPassBitsByModelType) {
  // The logged assertion takes its file name and text from guest memory, so they must be written
  // before the check for drawlist.c(319) can match.
  WriteString(dl::kAssertFile, "drawlist.c");
  WriteString(dl::kAssertText, "pass type");
  struct Case {
    uint32_t type;
    uint32_t pass;
  };
  for (const Case c :
       {Case{0, 0x2}, Case{0x60000000, 0x4}, Case{0x40000000, 0x8}, Case{0x20000000, 0x8}}) {
    // The second record has no model source, which tests the null model and empty flags. The first
    // has two meshes, so that the link between meshes can be checked too.
    const uint32_t second = Data(0, MeshSourceChain(1));
    const uint32_t first = Data(ModelSource(c.type), MeshSourceChain(2));
    guest::Write32(first + kDataNext, second);
    const uint32_t list = CallCdecl(sub_000156B0, {first});
    ASSERT_NE(list, 0u);
    EXPECT_EQ(guest::Read32(list + dl::kFlags), c.pass) << std::hex << c.type;
    const uint32_t next = guest::Read32(list + kNext);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(guest::Read32(next + kModel), 0u);
    EXPECT_EQ(guest::Read32(next + dl::kFlags), 0u);  // no model: no pass bits
    EXPECT_NE(guest::Read32(guest::Read32(list + kMeshes) + game::meshes::kNext), 0u);
  }
  EXPECT_THAT(harness::LogText(), HasSubstr("drawlist.c(319)"));
  // A null record makes no list, which is also how a chain of records ends.
  EXPECT_EQ(CallCdecl(sub_000156B0, {0}), 0u);
}

TEST_F(DrawListTest, DrawRunsTheModelAroundEveryMesh) {
  const uint32_t list = CallCdecl(sub_000156B0, {Data(ModelSource(0), MeshSourceChain(3))});
  // Kept because the list's model word is zeroed further down and put back at the end.
  const uint32_t model = guest::Read32(list + kModel);
  struct Case {
    uint32_t options;
    bool model_calls;
  };
  for (const Case c : {Case{0, true}, Case{kSkipModel, false}}) {
    // Starts the counts afresh, so that each case sees only its own draw.
    Calls().clear();
    CallCdecl(sub_000155D0, {list, Matrix(kIdentity), Matrix(kIdentity), c.options});
    EXPECT_EQ(CallsTo(kDrawVertices).size(), 3u);
    EXPECT_EQ(CallsTo(kColourConstants).size(), c.model_calls ? 1u : 0u);
    // Slot 10 ends the material set-up with 0.
    EXPECT_EQ(CallsTo(kMaterialsBegin).size(), c.model_calls ? 2u : 0u);
    // The current model must read 0 after the draw, whether or not the model was run.
    EXPECT_EQ(guest::Read32(kCurrentModel), 0u);
  }
  // A list without a model draws its meshes alone.
  guest::Write32(list + kModel, 0);
  Calls().clear();
  CallCdecl(sub_000155D0, {list, Matrix(kIdentity), Matrix(kIdentity), 0});
  EXPECT_EQ(CallsTo(kDrawVertices).size(), 3u);
  EXPECT_TRUE(CallsTo(kColourConstants).empty());
  guest::Write32(list + kModel, model);
}

TEST_F(DrawListTest, WalksPairListsWithRecordsAndEntries) {
  // Bind: chains of three lists and two records bind two pairs.
  const uint32_t a = Node(), b = Node();
  Name(41, a);
  Name(42, b);
  const uint32_t r2 = Data(0, Source(game::meshes::kRigid, 0));
  const uint32_t r1 = Data(0, Source(game::meshes::kRigid, 0));
  const uint32_t r0 = Data(0, Source(game::meshes::kRigid, 0));
  guest::Write32(r0 + kDataNext, r1);
  guest::Write32(r1 + kDataNext, r2);
  const uint32_t list = CallCdecl(sub_000156B0, {r0});
  // The node names are written only after the lists were made, so the bind has to read them from
  // the records again.
  guest::Write32(guest::Read32(r0 + kDataMeshes) + game::meshes::kKindData, 41);
  guest::Write32(guest::Read32(r1 + kDataMeshes) + game::meshes::kKindData, 42);
  // The third record names b as well: had its pair been bound, b would have two users instead of
  // one.
  guest::Write32(guest::Read32(r2 + kDataMeshes) + game::meshes::kKindData, 42);
  // Cuts the record chain to two while the lists stay three, so the walk must stop at the shorter
  // chain.
  guest::Write32(r1 + kDataNext, 0);
  CallCdecl(sub_00015590, {list, r0});
  EXPECT_EQ(Users(a), 1);
  EXPECT_EQ(Users(b), 1);

  // New animation state: one mesh entry for three lists.
  const uint32_t value_entry = Alloc(8), mesh_entry = Alloc(8);
  guest::Write32(value_entry + 4, 0x44);
  guest::Write32(mesh_entry + 4, value_entry);
  CallCdecl(sub_000154C0, {list, 0, mesh_entry});
  // The value 0x44, reached through the mesh entry and its value entry, is stored with 0x7000000
  // added.
  EXPECT_EQ(guest::Read32(guest::Read32(list + kMeshes) + game::meshes::kValueNode), 0x7000044u);
  const uint32_t third = guest::Read32(guest::Read32(list + kNext) + kNext);
  // The third list has no mesh entry to pair with, so its value node stays 0.
  EXPECT_EQ(guest::Read32(guest::Read32(third + kMeshes) + game::meshes::kValueNode), 0u);

  CallCdecl(sub_00015480, {list, 0x1});
  // A null list must be accepted, both here and by the clearing routine below.
  CallCdecl(sub_00015480, {0, 0x1});
  EXPECT_EQ(guest::Read32(list + dl::kFlags), 0x1u);
  CallCdecl(sub_000154A0, {list, 0x1});
  CallCdecl(sub_000154A0, {0, 0x1});
  EXPECT_EQ(guest::Read32(list + dl::kFlags), 0u);

  // Release takes the meshes' nodes back; the next list stays.
  guest::Write32(list + dl::kValueNode, 0x99);
  Calls().clear();
  // Checks that the class's release slot holds the very routine called next.
  EXPECT_EQ(game::classes::Descriptor{guest::Read32(list)}.slot(game::classes::kRelease), 0x15650u);
  CallCdecl(sub_00015650, {list});
  EXPECT_EQ(Users(a), 0);
  // The second list's mesh still uses b, because release does not follow the link to the next
  // list.
  EXPECT_EQ(Users(b), 1);
  EXPECT_EQ(CallsTo(game::meshes::kValueNodeFree).back().args[0], 0x99u);
}

}  // namespace
}  // namespace drawing_test
