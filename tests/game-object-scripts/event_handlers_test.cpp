// The object-event handlers: what each consumes, and the event globals they
// fill before the signal.
#include "tests/game-object-scripts/object_scripts_fixture.h"

// Calls the object-event handlers directly and checks the words they consume and what they leave
// in shared globals: the script words W0 to W4, the message arguments, the event values and the
// event position, target and code. A first test covers the lengths of all the handlers; the later
// ones follow single operands to their global. Expected directions come from the game's own angle
// routine, so those tests check which angles a handler passes on, not the trigonometry.
GUEST_DECLARE(00090020);
GUEST_DECLARE(00090040);
GUEST_DECLARE(00090090);
GUEST_DECLARE(000900F0);
GUEST_DECLARE(00090160);
GUEST_DECLARE(000901B0);
GUEST_DECLARE(00090220);
GUEST_DECLARE(000905D0);
GUEST_DECLARE(00090640);
GUEST_DECLARE(000908D0);
GUEST_DECLARE(00091FD0);
GUEST_DECLARE(00091E30);
GUEST_DECLARE(00092060);
GUEST_DECLARE(00090940);
GUEST_DECLARE(00092150);
GUEST_DECLARE(00092210);
GUEST_DECLARE(0009D930);

namespace objscript_test {
namespace {

using testing::ElementsAre;

// Multiplies the colour's top byte: with 0.5, 0x80 gives 128 * 0.5 = 64 and 0xFF gives 127.5.
constexpr uint32_t kColourScale = 0x140ACC;

class EventHandlers : public ObjectScriptTest {
 protected:
  void SetUp() override {
    ObjectScriptTest::SetUp();
    SineTable();
    WriteFloats(kColourScale, {0.5f});
    // Five words of each global are cleared, so that a non-zero value found later was not left by
    // an earlier test.
    guest::Fill(kMessageArgs, 0, 20);
    guest::Fill(kEventValues, 0, 20);
    guest::Fill(kCallWords, 0, 20);
  }
  // The handler's result as the number of words it consumed.
  uint32_t Consumed(X86Function handler, uint32_t object, std::initializer_list<uint32_t> data) {
    const uint32_t at = Words(data);
    return (CallCdecl(handler, {0, object, at}) - at) / 4;
  }
  // Angles count 4096 to a turn and the factor 16 brings a turn to 65536. For 300 and 1000 the
  // routine gets 0x8000 - 4800 and 0x4000 + 16000.
  std::vector<float> Direction(uint32_t p, uint32_t y) {
    const uint32_t out = Alloc(16);
    CallCdecl(sub_0009D930, {out, 0x8000 - 16 * p, 0x4000 + 16 * y});
    return Floats(out, 3);
  }
};

TEST_F(EventHandlers, EachConsumesItsWords) {
  const uint32_t actor = Actor();
  // The opponent must exist because 905D0 looks up a part on it as well as on the object.
  guest::Write32(actor + kActorOpponent, Actor());
  Word(2) = 0;
  Word(3) = actor;
  const uint32_t instance = guest::Read32(actor + kActorInstance);
  struct Case {
    const char* name;
    X86Function handler;
    std::initializer_list<uint32_t> data;
    uint32_t words;
  };
  // The third word of 90940 is its kind. All its cases supply nine words, but the last three are
  // consumed for kind 4 alone, so the others must stop at 6.
  const Case cases[] = {
      {"90020", sub_00090020, {}, 0},
      {"90040", sub_00090040, {1}, 1},
      {"90090", sub_00090090, {1, 2}, 2},
      {"900F0", sub_000900F0, {1, 2}, 2},
      {"90160", sub_00090160, {1, 2, 3}, 3},
      {"901B0", sub_000901B0, {1, 2, 3}, 3},
      {"90220", sub_00090220, {1, 2, 3}, 3},
      {"905D0", sub_000905D0, {1, 2}, 2},
      {"90640", sub_00090640, {1, 2, 3, 4, 5}, 5},
      {"908D0", sub_000908D0, {1, 2, 3, 4, 5}, 5},
      {"91FD0", sub_00091FD0, {1, 2, 3, 4, 5, 6, 7}, 7},
      {"91E30", sub_00091E30, {1, 2, 3, 4, 5}, 5},
      {"92060", sub_00092060, {1, 2, 3, 4, 5, 6, 7}, 7},
      {"90940 kind 0", sub_00090940, {1, 0, 0, 0, 0, 0, 1, 0, 0}, 6},
      {"90940 kind 3", sub_00090940, {1, 0, 3, 0, 0, 0, 1, 0, 0}, 6},
      {"90940 kind 4", sub_00090940, {1, 0, 4, 0, 0, 0, 1, 0, 0}, 9},
      {"90940 kind 5", sub_00090940, {1, 0, 5, 0, 0, 0, 1, 0, 0}, 6},
      {"92150", sub_00092150, {1, 2, 3}, 3},
      {"92210", sub_00092210, {1, 2, 3}, 3},
  };
  for (const Case& c : cases) {
    // W4: the ModelInstance of the first three-operand form, the part of the second.
    Word(4) = c.handler == sub_00092210 ? 1 : instance;
    EXPECT_EQ(Consumed(c.handler, actor, c.data), c.words) << c.name;
  }
}

TEST_F(EventHandlers, WordsAndPartMatricesGoToTheirGlobals) {
  const uint32_t actor = Actor(), opponent = Actor();
  guest::Write32(actor + kActorOpponent, opponent);
  // Set by hand because the handlers are called directly here; in a script call, sub_0008FFD0
  // stores the object in W0.
  Word(0) = actor;

  Consumed(sub_000905D0, actor, {2, 3});
  EXPECT_EQ(uint32_t(Word(1)), ActorNode(actor, 2));
  EXPECT_EQ(uint32_t(Word(2)), ActorNode(opponent, 3));
  EXPECT_THAT(Read(kMessageArgs, 2), ElementsAre(2u, 3u));

  // The part number goes to the message arguments but not to the event values, which take the
  // remaining words from their second slot on.
  Consumed(sub_00090640, actor, {1, 11, 12, 13, 14});
  EXPECT_EQ(uint32_t(Word(1)), ActorNode(actor, 1));
  EXPECT_THAT(Read(kMessageArgs, 5), ElementsAre(1u, 11u, 12u, 13u, 14u));
  EXPECT_THAT(Read(kEventValues + 4, 4), ElementsAre(11u, 12u, 13u, 14u));

  // The position words are compared as integers because their bits are copied without conversion.
  Consumed(sub_00091FD0, actor, {3, 21, 22, 23, 31, 32, 33});
  EXPECT_THAT(Read(kMessageArgs, 4), ElementsAre(3u, 21u, 22u, 23u));
  EXPECT_THAT(Read(kEventPosition, 3), ElementsAre(31u, 32u, 33u));

  // The two operands swap places: 2, 9 arrives as 9, 2, and the 9 is also event value 0.
  Consumed(sub_00090090, actor, {2, 9});
  EXPECT_THAT(Read(kMessageArgs, 2), ElementsAre(9u, 2u));
  EXPECT_EQ(uint32_t(Value(0)), 9u);
}

TEST_F(EventHandlers, AFacingActorMirrorsTheYaw) {
  const uint32_t facing = Actor(true), plain = Actor();
  Consumed(sub_00091E30, facing, {0, 1, 300, 1000, 77});
  const std::vector<float> mirrored = Floats(kEventPosition, 3);
  // Mirroring replaces the yaw by 4096 minus itself, here 3096. The inequality below guards
  // against angles for which both directions would be equal and the test would prove nothing.
  EXPECT_EQ(mirrored, Direction(300, 4096 - 1000));
  EXPECT_NE(mirrored, Direction(300, 1000));
  EXPECT_EQ(uint32_t(Value(0)), 77u);

  Consumed(sub_00091E30, plain, {0, 1, 300, 1000, 77});
  EXPECT_EQ(Floats(kEventPosition, 3), Direction(300, 1000));
}

TEST_F(EventHandlers, TheDirectionTurnsWithThePart) {
  const uint32_t actor = Actor();
  // Part 2 turned a quarter turn about z: (x, y, z) -> (-y, x, z).
  WriteFloats(ActorNode(actor, 2), {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7});
  Consumed(sub_00092060, actor, {0, 2, 300, 1000, 4, 5, 6});
  const std::vector<float> d = Direction(300, 1000);
  // The part's translation 5, 6, 7 must not appear: a direction is turned by the matrix but not
  // moved.
  EXPECT_THAT(Floats(kEventPosition, 3), ElementsAre(-d[1], d[0], d[2]));
  EXPECT_THAT(Read(kMessageArgs, 4), ElementsAre(0u, 4u, 5u, 6u));
}

TEST_F(EventHandlers, ColourEventScalesTheTopByteAndAddsADirectionForKind4) {
  const uint32_t actor = Actor(true);
  // Cleared first, so that the zeros expected after the kind 2 event show that it left the
  // position alone.
  guest::Fill(kEventPosition, 0, 12);
  Consumed(sub_00090940, actor, {1, 0x80112233, 2, 3, 4, 5, 0, 300, 1000});
  EXPECT_EQ(guest::ReadF32(kEventValues), 64.0f);
  EXPECT_EQ(uint32_t(Value(1)), 5u);
  EXPECT_THAT(Read(kMessageArgs, 4), ElementsAre(0x80112233u, 2u, 3u, 4u));
  EXPECT_THAT(Floats(kEventPosition, 3), ElementsAre(0.0f, 0.0f, 0.0f));

  Consumed(sub_00090940, actor, {1, 0xFF000000, 4, 3, 4, 5, 0, 300, 1000});
  EXPECT_EQ(guest::ReadF32(kEventValues), 127.5f);
  // Kind 4's yaw is not mirrored.
  EXPECT_EQ(Floats(kEventPosition, 3), Direction(300, 1000));
}

TEST_F(EventHandlers, ThreeOperandFormsPostToTheirOwnTarget) {
  const uint32_t actor = Actor(true), target = Alloc(32);
  // The posted target is the word at +20 plus one, so 8 is seen as 9. A null target posts 0, as
  // the second half of the test checks.
  guest::Write32(target + 20, 8);
  const uint32_t instance = guest::Read32(actor + kActorInstance);

  // The event code is the halfword before the data.
  const uint32_t at = Words({0x00420003, 3, 10, 20});
  Word(2) = target;
  Word(3) = actor;
  Word(4) = instance;
  // The object argument is 0 because these forms take the actor from W3. The result is at + 16:
  // the data starts at at + 4 and three words are consumed.
  EXPECT_EQ(CallCdecl(sub_00092150, {0, 0, at + 4}), at + 16);
  EXPECT_EQ(uint32_t(Word(1)), MatrixOf(instance, 3));
  // The position is the node's translation: node 3 gives 30, 60, 90, and node 2 further down gives
  // 20, 40, 60.
  EXPECT_THAT(Floats(kEventPosition, 3), ElementsAre(30.0f, 60.0f, 90.0f));
  EXPECT_THAT(Read(kMessageArgs, 3), ElementsAre(3u, 10u, 20u));
  EXPECT_THAT(Read(kEventValues + 4, 2), ElementsAre(10u, 20u));
  EXPECT_EQ(guest::Read32(kEventTarget), 9u);
  EXPECT_EQ(guest::Read32(kEventCode), 3u);
  EXPECT_EQ(uint32_t(Word(0)), actor);

  // Part 1 of a facing actor is node 2 through its mirrored map.
  Word(2) = 0;
  Word(4) = 1;
  EXPECT_EQ(CallCdecl(sub_00092210, {0, 0, at + 4}), at + 16);
  EXPECT_EQ(uint32_t(Word(1)), ActorNode(actor, 2));
  EXPECT_THAT(Floats(kEventPosition, 3), ElementsAre(20.0f, 40.0f, 60.0f));
  // Here the part from W4 is put in front of the three data words, so the arguments are one longer
  // than in the other form.
  EXPECT_THAT(Read(kMessageArgs, 4), ElementsAre(1u, 3u, 10u, 20u));
  EXPECT_EQ(guest::Read32(kEventTarget), 0u);
}

}  // namespace
}  // namespace objscript_test
