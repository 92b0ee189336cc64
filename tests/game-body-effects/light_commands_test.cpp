// Light commands: the creators' calls, light sets from a resource record,
// the light entry's frame, the purge and the switching. The light class is a
// recording fake; lights are plain guest records with flags and a next link.
#include <bit>
#include <cstdio>

#include "game/entries/entry_lists.h"
#include "game/match_setup/setup_block.h"
#include "tests/game-body-effects/body_fixture.h"

// Checks which light routines the commands call, in what order and with which arguments. The fakes
// write one text line per call, and the tests compare whole lists of lines. Chain, Model and
// LightEntry build the guest records the commands walk: linked lights, a model's light sets and an
// entry that owns a chain. The set builder's fake returns g_chain, so a test must fill that before
// asking for a light set.
GUEST_DECLARE(000723E0);
GUEST_DECLARE(00072420);
GUEST_DECLARE(00072480);
GUEST_DECLARE(000724F0);
GUEST_DECLARE(00072590);  // (model, n)
GUEST_DECLARE(00072700);  // (entry, phase)
GUEST_DECLARE(000723B0);  // purge
GUEST_DECLARE(00072740);  // clear 0x20
GUEST_DECLARE(000727B0);  // set 0x20

namespace {

uint32_t g_chain = 0;  // what the set builder hands out

// "name(w0,...,f0,...)": `words` words, then `floats` floats after the light.
void Record(X86Context& ctx, const char* name, int words, int floats = 0) {
  std::string line = std::string(name) + "(";
  // With no words, argument 0 is the light and is left out of the line, so the floats are read
  // from argument 1 on: "values(100,0,0)" comes from arguments 1 to 3. No caller here mixes words
  // and floats.
  for (int i = 0; i < words + floats; ++i) {
    char text[24];
    if (i < words)
      std::snprintf(text, sizeof text, "%X", guest::Arg(ctx, i));
    else
      std::snprintf(text, sizeof text, "%g", guest::ArgF32(ctx, i + (words == 0 ? 1 : 0)));
    line += (i ? "," : "") + std::string(text);
  }
  body_test::Calls().push_back(line + ")");
}
std::string Vector(uint32_t v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g,%g,%g)", guest::ReadF32(v), guest::ReadF32(v + 4),
                guest::ReadF32(v + 8));
  return text;
}

}  // namespace

// The variadic part lets a fake's body hold commas and several statements. A body sets eax before
// guest::Return. The set fake also ORs its argument into the light's flags at +8, while the clear
// fake just logs, so flags set in a test stay set.
#define FAKE(ADDR, ...)                                   \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    __VA_ARGS__;                                          \
    guest::Return(ctx);                                   \
  }
FAKE(000196C0, ctx.eax = body_test::BodyTest::Alloc(64); body_test::Calls().push_back("create"))
FAKE(00019180, Record(ctx, "set", 2);
     guest::Write16(guest::Arg(ctx, 0) + 8,
                    guest::Read16(guest::Arg(ctx, 0) + 8) | guest::Arg(ctx, 1)))
FAKE(000191A0, Record(ctx, "clear", 2))
FAKE(00019580, Record(ctx, "colour", 2))
FAKE(00019630, body_test::Calls().push_back("position" + Vector(guest::Arg(ctx, 1))))
FAKE(00019690, body_test::Calls().push_back("second" + Vector(guest::Arg(ctx, 1))))
FAKE(000195B0, Record(ctx, "values", 0, 3))
FAKE(00019590, Record(ctx, "angles", 0, 2))
FAKE(000196E0, Record(ctx, "build", 1); ctx.eax = g_chain)
FAKE(00019740, Record(ctx, "animate", 2))
FAKE(000198E0, Record(ctx, "target", 2))
FAKE(00019850, Record(ctx, "update", 1))
FAKE(0001A760, Record(ctx, "list", 1))
FAKE(00019FC0, Record(ctx, "upload", 1))
FAKE(000135D0, ctx.eax = 0xCA3)

namespace body_test {
namespace {

class LightsTest : public BodyTest {
 protected:
  void SetUp() override {
    BodyTest::SetUp();
    // Zero keeps the option non-negative, the case in which a new light set is switched off.
    guest::Write8(match_setup::kOptionsAFlags, 0);  // the light-set option, as a test may leave it
  }
  // A chain of lights with these flags.
  static uint32_t Chain(std::initializer_list<uint16_t> flags) {
    // Flags are a halfword at +8 and the next link a word at +12. An empty list gives 0, and the
    // last light's link is left as allocated.
    uint32_t first = 0, last = 0;
    for (const uint16_t f : flags) {
      const uint32_t l = Alloc(64);
      guest::Write16(l + 8, f);
      if (last != 0) guest::Write32(last + 12, l);
      if (first == 0) first = l;
      last = l;
    }
    return first;
  }
  // A model whose resource has these light sets (their second word given).
  static uint32_t Model(uint32_t sets) {
    // The path is model + 28 to the resource, + 40 to the block, + 8 to the list of set pointers.
    const uint32_t model = Alloc(32), r = Alloc(64), block = Alloc(16), list = Alloc(64);
    guest::Write32(model + 28, r);
    guest::Write32(r + 40, block);
    guest::Write32(block + 8, list);
    for (uint32_t i = 0; i < sets; ++i) {
      const uint32_t set = Alloc(8), word = Alloc(4);
      guest::Write32(set, 0xD00 + i);
      guest::Write32(word, 0xA00 + i);
      // Set 1 has a null second pointer, so its animate call must show 0, while set 0 passes on
      // the word 0xA00.
      guest::Write32(set + 4, i == 1 ? 0 : word);
      guest::Write32(list + 4 * i, set);
    }
    return model;
  }
  uint32_t LightEntry(uint32_t chain) {
    // 0x6000 marks a light entry for the purge and the switching; the purge test adds a 0x6001
    // entry that must be passed over. The chain goes in at +40.
    const uint32_t e = CallCdecl(sub_00027E60, {0x6000, 10, 128});
    guest::Write32(e + 40, chain);
    return e;
  }
};

TEST_F(LightsTest, CreatorsCallInOrder) {
  struct Case {
    X86Function creator;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {sub_000723E0, {"set(L,0)", "colour(L,FFFFFFFF)"}},
      {sub_00072420, {"set(L,5)", "colour(L,FFFFFFFF)", "position(0,0,0)"}},
      {sub_00072480, {"set(L,6)", "colour(L,FFFFFFFF)", "position(0,0,0)", "values(100,0,0)"}},
      {sub_000724F0,
       {"set(L,7)", "colour(L,FFFFFFFF)", "position(0,0,0)", "second(1,1,1)", "values(100,0,0)",
        "angles(90,90)"}}};
  for (const Case& c : cases) {
    Calls().clear();
    const uint32_t light = CallCdecl(c.creator);
    std::vector<std::string> want{"create"};
    // The line is copied because the light's address is known only after the creator has run. An L
    // followed by a comma becomes that address, so "set(L,5)" turns into the line the fake logged.
    // Lines without an L, such as "angles(90,90)", stay as they are.
    for (std::string line : c.tail) {
      const size_t at = line.find('L');
      if (at != std::string::npos && line[at + 1] == ',') line.replace(at, 1, Hex(light));
      want.push_back(line);
    }
    EXPECT_EQ(Calls(), want);
  }
}

TEST_F(LightsTest, LightSetByIndexSwitchedOffUnlessTheOptionIsNegative) {
  // Flags 1 and 2 get the 0x20 call; flags 0 and 4 don't. The expected list therefore names the
  // first and third lights.
  g_chain = Chain({1, 0, 2, 4});
  const uint32_t model = Model(2);
  const uint32_t l1 = guest::Read32(g_chain + 12), l2 = guest::Read32(l1 + 12);
  // An index equal to the number of sets is already out of range. It returns 0 without calling the
  // builder.
  for (const uint32_t n : {2u, 3u}) EXPECT_EQ(CallCdecl(sub_00072590, {model, n}), 0u);
  EXPECT_EQ(CallCdecl(sub_00072590, {Model(0), 0}), 0u);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(CallCdecl(sub_00072590, {model, 1}), g_chain);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"build(D01)", "animate(" + Hex(g_chain) + ",0)",
                                      "target(" + Hex(g_chain) + ",0)",
                                      "set(" + Hex(g_chain) + ",20)", "set(" + Hex(l2) + ",20)"}));
  (void)l1;
  Calls().clear();
  // 0x80 is -128 as a signed byte, so the two set calls disappear.
  guest::Write8(match_setup::kOptionsAFlags, 0x80);
  EXPECT_EQ(CallCdecl(sub_00072590, {model, 0}), g_chain);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"build(D00)", "animate(" + Hex(g_chain) + ",A00)",
                                               "target(" + Hex(g_chain) + ",0)"}));
}

TEST_F(LightsTest, EntryHandlerActsInPhaseZeroAndUploadsWhenPaused) {
  const uint32_t chain = Chain({1});
  const uint32_t e = LightEntry(chain);
  for (const uint32_t phase : {1u, 2u}) CallCdecl(sub_00072700, {e, phase});
  EXPECT_TRUE(Calls().empty());
  CallCdecl(sub_00072700, {e, 0});
  const std::string c = Hex(chain);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"update(" + c + ")", "list(" + c + ")", "upload(CA3)"}));
  Calls().clear();
  // Pausing drops the update call, but the lights are still listed and uploaded, so a paused scene
  // stays lit.
  Pause(true);
  CallCdecl(sub_00072700, {e, 0});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"list(" + c + ")", "upload(CA3)"}));
}

TEST_F(LightsTest, PurgeCountsAndSwitchingSkipsPlainLights) {
  EXPECT_EQ(CallCdecl(sub_000723B0), 0u);
  const uint32_t chain = Chain({0, 1, 2, 3});
  LightEntry(chain);
  // An entry without a chain must get through both switching passes, and the purge still counts
  // it.
  LightEntry(0);
  CallCdecl(sub_00027E60, {0x6001, 10, 128});  // not a light entry
  // Both switching commands return the number of lists they went through, which is the highest
  // index plus one, not the number of lights changed.
  const uint32_t lists = guest::Read8(game::entries::kHighestList) + 1u;
  EXPECT_EQ(CallCdecl(sub_000727B0), lists);
  // The chain's first light has flags 0 and must be skipped, so the expected calls start at the
  // second.
  const uint32_t l1 = guest::Read32(chain + 12), l2 = guest::Read32(l1 + 12),
                 l3 = guest::Read32(l2 + 12);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"set(" + Hex(l1) + ",20)", "set(" + Hex(l2) + ",20)",
                                               "set(" + Hex(l3) + ",20)"}));
  Calls().clear();
  EXPECT_EQ(CallCdecl(sub_00072740), lists);
  EXPECT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0], "clear(" + Hex(l1) + ",20)");
  // Two counts the chained entry and the empty one. The 0x6001 entry isn't included, and a second
  // purge finds nothing left.
  EXPECT_EQ(CallCdecl(sub_000723B0), 2u);
  EXPECT_EQ(CallCdecl(sub_000723B0), 0u);
}

}  // namespace
}  // namespace body_test
