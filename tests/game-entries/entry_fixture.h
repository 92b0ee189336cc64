// The entry lists set up as the game does (P = 63, W = 3, layers 0..5 and the
// topmost layer 6) on an engine heap in scratch memory, and guest handlers
// that run host code.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "game/entries/entry_lists.h"
#include "tests/game-memory/engine_arena.h"
#include "tests/harness/stand_ins.h"

// The scene tree's part of the list set-up, called by name.
constexpr uint32_t kAppendBuiltinGroup = 0x272D0;

namespace testing_entries {

using game::entries::Entry;
using game::entries::Node;

constexpr uint8_t kHighestLayer = 5;
constexpr uint32_t kTopLayer = kHighestLayer + 1;
constexpr uint32_t kBuiltinGroup = 0x14C81C;
constexpr uint32_t kBuiltinCallbacks = 0x14C7C8;

// Host behaviour of the guest routines at 0x0013A000 + 4 i (inside the code
// range, above every routine of the game the tests run).
using Behaviour = std::function<void(X86Context&, uint32_t first, uint32_t second)>;
inline std::map<uint32_t, Behaviour>& Behaviours() {
  static std::map<uint32_t, Behaviour> s_behaviours;
  return s_behaviours;
}

class EntryListsTest : public testing_engine::EngineArenaTest {
 protected:
  void SetUp() override {
    EngineArenaTest::SetUp();
    Behaviours().clear();
    // The scene tree's group of four release callbacks, as the set-up's first step.
    WriteTable(kBuiltinCallbacks, {Routine(Record("release 0")), Routine(Record("release 1")),
                                   Routine(Record("release 2")), Routine(Record("release 3"))});
    WriteTable(kBuiltinGroup, {0xDEAD, 4, kBuiltinCallbacks});
    harness::StandIn(kAppendBuiltinGroup, [](X86Context& ctx, uint8_t*) {
      const uint32_t config = guest::Arg(ctx, 0);
      const uint32_t tag = guest::Call(ctx, sub_00027A90, {config, kBuiltinGroup}) & 0xFF;
      for (uint32_t i = 0; i < 4; ++i) {
        guest::Write8(game::entries::kBuiltinTags + (i + 1) % 4, static_cast<uint8_t>(tag + i));
      }
      guest::Return(ctx);
    });
    WriteTable(game::entries::kDefaultConfig, {0x00070507u, 0});
    WriteTable(game::entries::kRelinkCases, {0x28100, 0x28140, 0x28180, 0x281C0});
    Setup();
  }

  // What the game's initialisation does: defaults, P = 63, W = 3.
  void Setup(uint32_t chain = 0) {
    const uint32_t config = Scratch() + 0x80000;
    CallCdecl(sub_00027AC0, {config});
    guest::Write8(config, 63);
    guest::Write8(config + 2, 3);
    guest::Write32(config + 4, chain);
    CallCdecl(sub_00027AE0, {config});
  }

  // A guest routine at a fresh address that runs `b` with its first two
  // stack arguments.
  uint32_t Routine(Behaviour b) {
    const uint32_t address = 0x0013A000 + 4 * static_cast<uint32_t>(Behaviours().size());
    Behaviours()[address] = std::move(b);
    RegisterGuest(address, [](X86Context& ctx, uint8_t*) {
      const uint32_t self = ctx.last_target;
      Behaviours().at(self)(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
      guest::Return(ctx);
    });
    return address;
  }
  // A routine that only appends "<name>(first)" to calls_.
  Behaviour Record(std::string name) {
    return [this, name](X86Context&, uint32_t a, uint32_t) {
      calls_.push_back(name + "(" + std::to_string(a) + ")");
    };
  }

  uint32_t Create(uint16_t id, uint8_t list, uint8_t priority) {
    return CallCdecl(sub_00027E60, {id, list, priority});
  }
  uint32_t Register(uint32_t entry, uint32_t handler, uint8_t walk) {
    return CallCdecl(sub_000283B0, {entry, handler, walk});
  }

  // A list, checked for consistent back links and tail on the way.
  std::vector<uint32_t> Walk(uint32_t heads, uint32_t tails, uint32_t index, uint32_t next_off,
                             uint32_t prev_off) {
    std::vector<uint32_t> out;
    uint32_t prev = 0;
    for (uint32_t e = game::entries::Slot(heads, index); e != 0; e = guest::Read32(e + next_off)) {
      EXPECT_EQ(guest::Read32(e + prev_off), prev) << "back link of " << std::hex << e;
      out.push_back(e);
      prev = e;
      if (out.size() > 5000) break;
    }
    if (tails != 0) {
      EXPECT_EQ(uint32_t(game::entries::Slot(tails, index)), prev) << "tail of " << index;
    }
    return out;
  }
  std::vector<uint32_t> List(uint32_t list) {
    return Walk(game::entries::kListHeads, game::entries::kListTails, list, 8, 12);
  }
  std::vector<uint32_t> Layer(uint32_t layer) {
    return Walk(game::entries::kLayerHeads, game::entries::kLayerTails, layer, 16, 20);
  }
  std::vector<uint32_t> WalkList(uint32_t w) { return Walk(game::entries::kWalkHeads, 0, w, 4, 8); }

  std::vector<std::string> calls_;
};

}  // namespace testing_entries
