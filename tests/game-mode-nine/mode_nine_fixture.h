// The mode-nine programs on the real entry lists, GameHeap, text list and
// live instance list, with the game image's tables written in the order the
// routines know their cases, and a trace the fakes of each binary append to.
#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/mode_nine/mode_nine.h"
#include "game/model/model_instance.h"
#include "game/pads/pad_words.h"
#include "game/scene/scene_node.h"
#include "game/text_list/text_list.h"
#include "runtime/kernel/guest_strings.h"
#include "runtime/kernel/memory.h"
#include "tests/game-entries/entry_fixture.h"
#include "tests/harness/trace_text.h"

namespace mode_nine_test {

using namespace mode_nine;

inline std::vector<std::string>& Trace() {
  static std::vector<std::string> s_trace;
  return s_trace;
}
using harness::Hex;
using harness::Seen;
inline int Count(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const auto& x : v) n += x == s;
  return n;
}

// The tables' case bodies in the order the routines list them.
struct Table {
  uint32_t address;
  std::vector<uint32_t> bodies;
};
inline const std::vector<Table>& Tables() {
  static const std::vector<Table> s_tables = {
      {0x8EEB4, {0x8ECA4, 0x8ECB2, 0x8ECC3, 0x8ECD4, 0x8ECE5}},
      {0x8D66C, {0x8D3AD, 0x8D3E3, 0x8D3FF, 0x8D41C, 0x8D435, 0x8D45C}},
      {0x8D684, {0x8D480, 0x8D490, 0x8D4A0, 0x8D4B0, 0x8D4C0, 0x8D4D0}},
      {0x8EACC, {0x8E0ED, 0x8E23B, 0x8E340, 0x8E38C, 0x8E438, 0x8E4E3, 0x8E58A}},
      {0x8EAE8, {0x8E689, 0x8E6AD, 0x8E70F, 0x8E78B, 0x8E7AB, 0x8E7CB, 0x8E7EB, 0x8E80B, 0x8EAC0}},
      {0x8EC0C, {0x8E730, 0x8E740, 0x8E750, 0x8E760}},
      {0x8F448, {0x8F0D0, 0x8F0FC, 0x8F16A, 0x8F1F3, 0x8F27C, 0x8F2FD}},
      {0x8F460, {0x8F393, 0x8F3AF, 0x8F3CB, 0x8F3E7, 0x8F403, 0x8F41F, 0x8F434, 0x8F43B}},
      {0x8C804,
       {0x8C700, 0x8C710, 0x8C720, 0x8C730, 0x8C740, 0x8C750, 0x8C760, 0x8C770, 0x8C780, 0x8C790,
        0x8C7A0, 0x8C7B0, 0x8C7B0, 0x8C7B0, 0x8C7B0}},
      {0x8CAB8, {0x8CA1F, 0x8CA3E, 0x8CA68, 0x8CA84, 0x8CAAD}},
  };
  return s_tables;
}

class ModeNineTest : public testing_entries::EntryListsTest {
 protected:
  static constexpr uint32_t kHeapBytes = 0x100000;

  void SetUp() override {
    EntryListsTest::SetUp();
    // The viewer links into layers up to 30: the lists set up with layers 0..31.
    const uint32_t config = Scratch() + 0x80000;
    CallCdecl(sub_00027AC0, {config});
    WriteTable(config, {0x00031F3Fu, 0});
    CallCdecl(sub_00027AE0, {config});
    Trace().clear();
    uint32_t base = 0, size = 0x200000;
    mem::AllocateVirtual(base, size, mem::MEM_RESERVE | mem::MEM_COMMIT | mem::MEM_TOP_DOWN,
                         mem::PAGE_READWRITE);
    next_ = base + kHeapBytes;
    CallCdecl(sub_00079F50, {kGameHeap, base, kHeapBytes});
    CallCdecl(sub_00075D80, {7, 256});
    for (const Table& t : Tables()) {
      for (size_t i = 0; i < t.bodies.size(); ++i) {
        guest::Write32(t.address + 4 * static_cast<uint32_t>(i), t.bodies[i]);
      }
    }
    // The byte tables of the item prints: message 257 + i is print case i.
    for (uint32_t m = 257; m <= 511; ++m) {
      guest::Write8(0x8EA0B + m, m - 257 < 8 ? m - 257 : 8);
      guest::Write8(0x8F37F + m, m - 257 < 6 ? m - 257 : 6);
      guest::Write8(0x8C9CA + m, m >= 258 && m - 258 < 4 ? m - 258 : 4);
    }
    guest::Write8(0x8F37F + 511, 7);
    // An empty live instance list.
    WriteTable(game::model::kInstanceList,
               {1, game::model::kInstanceList, game::model::kInstanceList});
    guest::Write16(game::model::kInstanceCount, 0);
    guest::Write16(kFirstOption, 1);
    guest::Write32(kViewerArgument, 0);
    // The model grid's counters and the item search's words outlive a test in
    // the process: a load after an earlier test's would start mid-grid.
    for (uint32_t word : {kGridColumn, kGridLayer, kGridRow, kItemCount, kItemFound, kItemWanted})
      guest::Write32(word, 0);
    // Pads at rest and the game running.
    guest::Fill(pads::kPlayerStates, 0, 0x140);
    guest::Write16(kPauseWord, 0);
  }

  uint32_t Alloc(uint32_t bytes) {
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t at = Alloc(static_cast<uint32_t>(s.size()) + 1);
    WriteString(at, s);
    return at;
  }
  uint32_t UsedHeap() { return CallCdecl(sub_0007A200, {kGameHeap}); }

  // The text list's lines so far.
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    const uint32_t array = guest::Read32(game::text_list::kArray);
    const int32_t n = static_cast<int32_t>(guest::Read32(game::text_list::kCount));
    for (int32_t i = 0; i < n; ++i) {
      out.push_back(kernel::ReadCString(array +
                                            game::text_list::kEntrySize * static_cast<uint32_t>(i) +
                                            game::text_list::kTextOffset,
                                        game::text_list::kTextBytes));
    }
    return out;
  }
  void ClearLines() { CallCdecl(sub_00076200); }

  // A live instance with `nodes` ModelNodes, a root scene node and, for each
  // node, a scene node of its own; appended to the live list.
  uint32_t AddInstance(uint32_t nodes) {
    using namespace game::model;
    const uint32_t inst = Alloc(kInstanceHeaderSize + kModelNodeSize * nodes);
    const uint32_t root = Alloc(game::scene::kNodeSize);
    guest::Write32(inst + kInstanceRoot, root);
    guest::Write32(inst + kInstanceNodeCount, nodes);
    guest::Write32(inst + kInstanceNodes, nodes ? inst + kInstanceHeaderSize : 0);
    for (uint32_t i = 0; i < nodes; ++i) {
      const uint32_t node = inst + kInstanceHeaderSize + kModelNodeSize * i;
      guest::Write32(node + kModelNodeScene, Alloc(game::scene::kNodeSize));
    }
    const uint32_t head = kInstanceList, link = inst + kInstanceListNode;
    const uint32_t last = guest::Read32(head + kChainPrevious);
    WriteTable(link, {inst, last, head});
    guest::Write32(last + kChainNext, link);
    guest::Write32(head + kChainPrevious, link);
    guest::Write16(kInstanceCount, guest::Read16(kInstanceCount) + 1);
    return inst;
  }
  static uint32_t Node(uint32_t inst, uint32_t i) {
    return guest::Read32(inst + game::model::kInstanceNodes) + game::model::kModelNodeSize * i;
  }
  static uint32_t SceneOf(uint32_t inst, uint32_t i) {
    return guest::Read32(Node(inst, i) + game::model::kModelNodeScene);
  }

  // A ViewerCamera behind a camera entry as the viewer makes it, for the
  // handlers that aim it.
  uint32_t Camera() {
    const uint32_t e = Create(kCameraId, 0, 128);
    const uint32_t c = Alloc(cam::kSize);
    guest::Write32(e + kEntryData, c);
    guest::Write32(e + kEntryRelease, kBlockRelease);
    return c;
  }

  // A state block as the creation routine leaves it, without its entry.
  uint32_t NewState() {
    const uint32_t e = CallCdecl(sub_0008F580);
    return guest::Read32(e + kEntryData);
  }
  static int16_t S16(uint32_t at) { return static_cast<int16_t>(guest::Read16(at)); }

  // The combined record's repeat word (what steps the values and the
  // cursors), its held word and its one-shot word.
  static void Pads(uint32_t held_steps, uint32_t held, uint32_t one_shots) {
    guest::Write32(kHeldSteps, held_steps);
    guest::Write32(kHeldWord, held);
    guest::Write32(kOneShots, one_shots);
  }

  uint32_t next_ = 0;
};

}  // namespace mode_nine_test
