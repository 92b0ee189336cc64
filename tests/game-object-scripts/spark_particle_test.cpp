// The spark and particle handlers: what they consume with the gates open and
// closed, what they start and where, and the events they post.
#include "tests/game-object-scripts/effect_fakes.h"

// Runs the spark and particle handlers on operand words and checks three results: how many words
// each consumes, which effects it requests, and which event it posts. SetUp writes the constants
// and jump tables the handlers read from guest memory, and Gates sets the option words that allow
// or suppress effects. Requests are recorded in Calls() and fill consecutive 256-byte fake
// records, so tests find a record by counting back from FakeRecords(). Calls() must be cleared
// between runs whose requests are compared separately.
GUEST_DECLARE(000906D0);
GUEST_DECLARE(00091540);
GUEST_DECLARE(000912E0);
GUEST_DECLARE(00091940);
GUEST_DECLARE(00090270);
GUEST_DECLARE(00090410);
GUEST_DECLARE(00090F20);

namespace objscript_test {
namespace {

using testing::ElementsAre;

// All seven differ, so an expected product or sum fails if a handler reads the wrong constant.
constexpr float kC1 = 0.5f, kC2 = 1.0f, kC3 = 2.0f, kC4 = 3.0f, kC5 = 4.0f, kC6 = 5.0f, kC7 = 6.0f;

class Sparks : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    WriteFloats(0x142688, {kC1});
    WriteFloats(0x140DA4, {kC2});
    WriteFloats(0x141AB8, {kC3});
    WriteFloats(0x142690, {kC4});
    WriteFloats(0x1488AC, {kC5});
    WriteFloats(0x1429FC, {kC6});
    WriteFloats(0x141AE0, {kC7});
    WriteFloats(0x13FC68, {0.0f});
    WriteFloats(0x1419E0, {1.0f});
    WriteFloats(0x140B78, {1.0f / 65536});
    // Emitter words: kinds 0 and 2 the long form, 1 and 3 the short.
    for (const uint32_t table : {0x903E4u, 0x903F4u}) {
      WriteTable(table, {0x90299, 0x903D8, 0x90299, 0x903D8});
    }
    // Emitter command: byte tables fold kind k onto jump entry k % 4 (open)
    // or (k + 1) % 4 (closed); every kind takes the spark path and posts
    // no event.
    WriteTable(0x91E10, {0x91984, 0x91990, 0x91D70, 0x91D7C});
    WriteTable(0x91D88, {0x91984, 0x91990, 0x91D70, 0x91D7C});
    // Kind 7, for example, uses jump entry 3 when open and entry 0 when closed, which is why its
    // consumption differs between the two states. Kind 15 lies past these tables and consumes just
    // its own word.
    for (uint8_t k = 0; k < 15; ++k) {
      guest::Write8(0x91E20 + k, k % 4);
      guest::Write8(0x91D98 + k, (k + 1) % 4);
      guest::Write8(0x91DB0 + k, 0);
      guest::Write8(0x91DD0 + k, 3);
      guest::Write8(0x91DFE + k, 3);
    }
    WriteTable(0x91DA8, {0x919D5, 0x91BE1});
    WriteTable(0x91DC0, {0x91B84, 0x91BAD, 0x91BB2, 0x91D5E});
    // Must follow the loop: its writes for k = 0 and 1 at 0x91DFE and 0x91DFF land inside this
    // table's fourth entry, and this call puts the entry back.
    WriteTable(0x91DF0, {0x91CE4, 0x91D10, 0x91D17, 0x91D5E});
    WriteTable(0x91DE0, {0x91C05, 0x91C18, 0x91C05, 0x91C18});
  }
  // Tests pass 1 as options_b to allow double sparks; leaving it out clears the word.
  void Gates(uint32_t options_a, uint16_t options_b = 0) {
    guest::Write32(kOptionsA, options_a);
    guest::Write16(kOptionsB, options_b);
  }
};

TEST_F(Sparks, ClosedGatesConsumeWhatOpenGatesConsume) {
  const uint32_t actor = Actor();
  // Words 2 to 4 name the same actor, so a handler reading any of them finds a usable record.
  Word(2) = actor;
  Word(3) = actor;
  Word(4) = actor;
  // The open and closed fields count operand words, the kind included. A handler that skipped too
  // few with its gate closed would leave the script reading operands as its next command.
  struct Case {
    const char* name;
    X86Function handler;
    std::initializer_list<uint32_t> data;
    uint32_t open, closed;
  };
  const Case cases[] = {
      {"906D0", sub_000906D0, {0, 0, 0}, 3, 3},
      {"91540 kind 0", sub_00091540, {0, 1, 0, 0}, 4, 4},
      {"91540 kind 1", sub_00091540, {1, 1, 0, 0, 0, 0, 0, 0}, 8, 8},
      {"91540 kind 2", sub_00091540, {2, 1, 0, 0, 0, 0, 0, 0}, 8, 8},
      {"91540 kind 3", sub_00091540, {3}, 1, 1},
      {"912E0 kind 0", sub_000912E0, {0, 1}, 2, 2},
      {"912E0 kind 1", sub_000912E0, {1, 1, 0, 0, 0}, 5, 5},
      {"912E0 kind 2", sub_000912E0, {2, 1, 0, 0, 0, 0}, 6, 6},
      {"912E0 kind 3", sub_000912E0, {3}, 1, 1},
      {"90270 kind 0", sub_00090270, {0, 0}, 14, 14},
      {"90270 kind 1", sub_00090270, {1, 0}, 11, 11},
      {"90270 kind 4", sub_00090270, {4}, 1, 1},
      {"90410 kind 0", sub_00090410, {0, 1, 2}, 18, 18},
      {"90410 kind 1", sub_00090410, {1, 1, 2}, 19, 19},
      {"90F20 kind 0", sub_00090F20, {0, 1, 1}, 19, 19},
      {"90F20 kind 1", sub_00090F20, {1, 1, 1}, 19, 19},
      {"90F20 kind 2", sub_00090F20, {2}, 1, 1},
      {"91940 kind 0", sub_00091940, {0, 1}, 8, 12},
      {"91940 kind 1", sub_00091940, {1, 1, 0, 0, 0, 0, 0, 0, 1}, 12, 11},
      {"91940 kind 6", sub_00091940, {6, 1}, 11, 9},
      {"91940 kind 7", sub_00091940, {7, 1, 0, 0, 0, 0, 0, 0, 1}, 9, 8},
      {"91940 kind 15", sub_00091940, {15}, 1, 1},
  };
  const uint32_t list = Words({0xFFFF0001});  // one group of 1, then the end
  // Slot 0 serves the particle cases that pass effect number 0.
  WriteTable(0x95F648, {list});
  for (const Case& c : cases) {
    Gates(kEffectsOn | kSparksOn, 1);
    EXPECT_EQ(Run(c.handler, actor, c.data), c.open) << c.name << " open";
    // The second option word stays 1, showing that it starts nothing by itself. The open run's
    // records are cleared so that the emptiness check covers the closed run alone.
    Gates(0, 1);
    Calls().clear();
    EXPECT_EQ(Run(c.handler, actor, c.data), c.closed) << c.name << " closed";
    EXPECT_THAT(Calls(), testing::IsEmpty()) << c.name << " closed";
  }
}

TEST_F(Sparks, EventAndSparkAtAPart) {
  const uint32_t actor = Actor();
  // With sparks off the event is still posted, carrying the position of part 2 and the two
  // remaining operands.
  Gates(kEffectsOn);
  EXPECT_EQ(Run(sub_000906D0, actor, {2, 4, 9}), 3u);
  EXPECT_THAT(Calls(), ElementsAre("event 0:0"));
  EXPECT_THAT(Floats(kEventPosition, 3), ElementsAre(20.0f, 40.0f, 60.0f));
  EXPECT_THAT(Read(kMessageArgs, 2), ElementsAre(4u, 9u));
  // Operand 4 gives -(4 * 0.5 + 1) = -3.
  const float f0 = -(4 * kC1 + kC2);
  EXPECT_EQ(guest::ReadF32(kEventValues), f0);

  Calls().clear();
  Gates(kEffectsOn | kSparksOn);
  Run(sub_000906D0, actor, {2, 4, 9});
  EXPECT_THAT(Calls(), ElementsAre("event 0:0", "spark(5,0)"));
  // FakeRecords() points just past the newest record, so the last one starts 256 bytes before it
  // and the one before that 512.
  const uint32_t spark = FakeRecords() - 256;
  EXPECT_EQ(guest::ReadF32(spark + 8), f0);
  EXPECT_THAT(Floats(spark + 36, 3), ElementsAre(20.0f, 40.0f, 60.0f));
  EXPECT_EQ(Floats(spark + 48, 3), Floats(kEventDirection, 3));

  // A kind-2 actor with double sparks allowed.
  guest::Write32(actor + kActorKind, 2);
  Calls().clear();
  Gates(kEffectsOn | kSparksOn, 1);
  Run(sub_000906D0, actor, {2, 4, 9});
  EXPECT_THAT(Calls(), ElementsAre("event 0:0", "spark(0,2)", "spark(0,3)"));
  // The two sparks scale the same -3 differently: by 2 to -6 and by 3 to -9.
  EXPECT_EQ(guest::ReadF32(FakeRecords() - 512 + 8), f0 * kC3);
  EXPECT_EQ(guest::ReadF32(FakeRecords() - 256 + 8), f0 * kC4);
}

TEST_F(Sparks, ThreeOperandSparkEventGoesToNoTarget) {
  const uint32_t a = Actor(), b = Actor();
  guest::Write32(b + kActorSpark, 6);
  Word(2) = a;
  Word(3) = b;
  // Leftover target and code; the event recorded as 0:0 proves the handler overwrites both.
  guest::Write32(kEventTarget, 7);
  guest::Write32(kEventCode, 9);
  // The actor argument is 0, so both actors have to come from the words set above. The strength
  // comes from the 6 stored in b: -(6 * 0.5 + 1) = -4.
  Run(sub_00091540, 0, {0, 3, 0, 55});
  EXPECT_THAT(Calls(), ElementsAre("event 0:0", "spark(5,0)"));
  EXPECT_EQ(uint32_t(Word(0)), a);
  EXPECT_EQ(uint32_t(Message(0)), 6u);
  EXPECT_EQ(guest::ReadF32(FakeRecords() - 256 + 8), -(6 * kC1 + kC2));

  Calls().clear();
  // Kind 1 brings its own strength, so the message holds operand 10 and not the 6 stored in b.
  Run(sub_00091540, 0, {1, 3, 1, 55, 0, 0, 10, 1});
  EXPECT_THAT(Calls(), ElementsAre("event 0:14", "spark(5,0)"));
  EXPECT_EQ(uint32_t(Message(1)), 55u);
  EXPECT_EQ(uint32_t(Message(0)), 10u);

  // Double form: kind 1 with the double flag.
  Calls().clear();
  Gates(kEffectsOn | kSparksOn, 1);
  Run(sub_00091540, 0, {1, 3, 0, 0, 0, 0, 10, 1});
  EXPECT_THAT(Calls(), ElementsAre("event 0:0", "spark(0,2)", "spark(0,3)"));
  // The double form uses two formulas: (10 + 6) * 4 = 64 for the first spark and (10 * 0.5 + 1) *
  // 5 = 30 for the second.
  EXPECT_EQ(guest::ReadF32(FakeRecords() - 512 + 8), (10 + kC7) * kC5);
  EXPECT_EQ(guest::ReadF32(FakeRecords() - 256 + 8), (10 * kC1 + kC2) * kC6);
}

TEST_F(Sparks, ParticleSetsStartOneEmitterPerGroup) {
  const uint32_t actor = Actor();
  const uint32_t list = Alloc(16);
  // Halfwords in two groups: 3 then 7, closed by 0, and 2 then 9, with -1 ending the list. A
  // group's first value goes to the emitter call, and offset 76 of its record points at the value
  // after it, hence list + 2 and list + 8.
  const int16_t values[] = {3, 7, 0, 2, 9, -1};
  guest::WriteBytes(list, values, sizeof values);
  WriteTable(0x95F648 + 4 * 5, {list});
  // Effect number 105 reaches slot 5 of the table, the same list that number 5 selects below.
  EXPECT_EQ(Run(sub_00090270, actor, {0, 105, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 14u);
  EXPECT_THAT(Calls(), ElementsAre("emitter(3)", "emitter(2)"));
  const uint32_t first = FakeRecords() - 512, second = FakeRecords() - 256;
  EXPECT_EQ(guest::Read8(first + 2), 4);
  EXPECT_EQ(guest::Read8(second + 2), 4);
  EXPECT_EQ(guest::Read32(first + 76), list + 2);
  EXPECT_EQ(guest::Read32(second + 76), list + 8);
  EXPECT_EQ(guest::Read32(first + 24), actor);

  Calls().clear();
  Run(sub_00090270, actor, {1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_THAT(Calls(), ElementsAre("emitter(3)", "emitter(2)"));
  EXPECT_EQ(guest::Read8(FakeRecords() - 256 + 2), 0);
  EXPECT_EQ(guest::Read32(FakeRecords() - 256), 4u);

  // The effect system running out ends the list; effect numbers past 199 start nothing.
  Calls().clear();
  // A refused request is still recorded, so one success leaves two lines.
  Successes() = 1;
  Run(sub_00090270, actor, {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_THAT(Calls(), ElementsAre("emitter(3)", "emitter(2)"));
  Calls().clear();
  // Lifts the limit again, so that the empty result is due to number 200 and not to a refusal.
  Successes() = -1;
  EXPECT_EQ(Run(sub_00090270, actor, {0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 14u);
  EXPECT_THAT(Calls(), testing::IsEmpty());
}

TEST_F(Sparks, RingOfEntriesAroundAPart) {
  const uint32_t actor = Actor();
  guest::WriteF32(actor + kActorHeight, 1.5f);
  // Count 0 makes nothing.
  EXPECT_EQ(Run(sub_00090F20, actor, {0, 1, 0}), 19u);
  EXPECT_THAT(Calls(), testing::IsEmpty());

  // Four entries at radius 2 (both ends of the range 2).
  const uint32_t data[] = {0, 1, 4, 0, guest::F(2), guest::F(2), 0, 0, 0, 0,
                           0, 0, 0, 0, 0,           0,           0, 0, 0};
  const uint32_t at = Alloc(sizeof data);
  guest::WriteBytes(at, data, sizeof data);
  // The handler returns the address after its operands: 19 words of 4 bytes is 76.
  EXPECT_EQ(CallCdecl(sub_00090F20, {0, actor, at}), at + 76);
  EXPECT_THAT(Calls(),
              ElementsAre("entry(480001)", "entry(480001)", "entry(480001)", "entry(480001)"));
  const uint32_t first = FakeRecords() - 4 * 256;
  const std::vector<float> p = Floats(first + 96, 3);
  // Part 1 is at (10, 20, 30). The first entry lies at angle 0, so x is 12; the second is a
  // quarter turn on, so z is 32. Height is the actor's 1.5, not the part's 20.
  EXPECT_NEAR(p[0], 10 + 2, 1e-3);
  EXPECT_EQ(p[1], 1.5f);
  EXPECT_NEAR(p[2], 30, 1e-2);
  const std::vector<float> q = Floats(first + 256 + 96, 3);
  EXPECT_NEAR(q[0], 10, 1e-2);
  EXPECT_NEAR(q[2], 30 + 2, 1e-3);

  Calls().clear();
  // Two successes and one refusal make three calls; the fourth entry is not tried.
  Successes() = 2;
  CallCdecl(sub_00090F20, {0, actor, at});
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(Sparks, EmitterCommandDirectionsProgramsAndAttachments) {
  const uint32_t actor = Actor();
  // Kind 10: turned direction is kind % 3 == 1; the program gets 0xE1 and D11.
  Run(sub_00091940, actor, {10, 1, 0, 7, 8, 33, 0, 0, 2, 0, 0, 0x1AB});
  EXPECT_THAT(Calls(), ElementsAre("spark(7,8)"));
  const uint32_t spark = FakeRecords() - 256;
  EXPECT_EQ(guest::Read8(spark + 200), 0xE1);
  // The operand 0x1AB is stored as a byte, which keeps 0xAB.
  EXPECT_EQ(guest::Read8(spark + 201), 0xAB);
  EXPECT_EQ(guest::Read16(spark + 20), 33);
  EXPECT_THAT(Floats(spark + 36, 3), ElementsAre(10.0f, 20.0f, 30.0f));

  // The attachment path with placement 3 (ground height) and a vector scale.
  guest::Write8(0x91DB0 + 2, 1);
  guest::Write8(0x91DFE + 2, 1);
  guest::WriteF32(actor + kActorHeight, 0.25f);
  Calls().clear();
  Run(sub_00091940, actor, {2, 1, 3, 7, 8, 33, 0, guest::F(2)});
  EXPECT_THAT(Calls(), ElementsAre("spark(7,8)", "attach(0)", "event 0:0"));
  const uint32_t attachment = FakeRecords() - 256;
  // x and z come from part 1, while y is the actor's height of 0.25.
  EXPECT_THAT(Floats(attachment + 8, 3), ElementsAre(10.0f, 0.25f, 30.0f));
  EXPECT_THAT(Floats(attachment + 36, 3), ElementsAre(2.0f, 4.0f, 6.0f));
  EXPECT_EQ(uint32_t(Word(2)), attachment);
  EXPECT_THAT(Read(kMessageArgs, 3), ElementsAre(1u, 3u + 8u, 33u));
  // The attachment is the newest record, so the spark is one further back. Its halfword at 20
  // stays 0 because on this path the 33 travels in the message.
  EXPECT_EQ(guest::Read16(FakeRecords() - 512 + 20), 0);
}

}  // namespace
}  // namespace objscript_test
