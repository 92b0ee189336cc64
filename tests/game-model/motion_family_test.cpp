// The motion commands, called in a bare environment on real instances and
// players; the waits are run frame by frame with the track updated between.
#include <cmath>

#include "game/resources/resource_cache.h"
#include "game/scene/scene_node.h"
#include "game/script/script.h"
#include "tests/game-model/motion_fixture.h"

namespace motion_test {
namespace {

using scriptbuild::Emitted;
using scriptbuild::kMotionFamily;
using scriptbuild::R;
namespace model = game::model;
namespace script = game::script;

// Runs single script instructions against a player with two tracks and two slots. A test fills the
// operand registers, emits an instruction for a command body, and runs it. The value returned is
// the address where the script goes on, which must be the instruction's end plus whatever inline
// data the command consumed; 0 means that the thread is held.
class MotionCommands : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    inst_ = InstanceOf(4, 4);
    player_ = Player(inst_, 2, 2);
    // The only motion has id 5, a length of 2 seconds and a blend time of its own of 0.25. The
    // tests below rely on all three: id 9 must be missing, frame 30 must lie inside the motion,
    // and a blend of 0 must fall back to 0.25.
    bank_ = PreparedBank(
        5, {MotionSpec{0.25f, 2.0f, {CurveOf(kPositionKeys, 0, {0, 2}, {{}, {2, 2, 2, 0}})}}});
    CallCdecl(sub_00072C90, {player_, 2, 0, bank_});
  }
  // Registers a record under a name for the loader to hand out, with just its motion bank field
  // filled in. A name that was not registered here, such as "none", fails to load.
  uint32_t RecordFor(const std::string& name, uint32_t bank) {
    const uint32_t record = Alloc(68);
    guest::Write32(record + game::resources::cache_record::kMotionBank, bank);
    model_test::Loads().records[name] = record;
    return record;
  }
  // The stack grows downwards, so the pointer moves before the word is written. A command that
  // pops one word brings it back to where it was.
  void PushWord(uint32_t v) const {
    SetReg(script::kStack, Reg(script::kStack) - 4);
    guest::Write32(Reg(script::kStack), v);
  }
  // Commands that give an answer leave it in both registers; the ones that set the compare value
  // alone are tested separately.
  void ExpectResult(uint32_t v) const {
    EXPECT_EQ(Reg(script::kResult), v);
    EXPECT_EQ(Reg(script::kCompare), v);
  }
  uint32_t inst_ = 0, player_ = 0, bank_ = 0;
};

TEST_F(MotionCommands, InlineNamesLoadBanksAndGoOnAfterTheName) {
  RecordFor("ab", 0xB00);
  RecordFor("abcd", 0xB04);
  SetReg(1, 0x40);
  struct Case {
    std::string name;
    uint32_t skip, bank;
  };
  // The name sits in the code with its terminating zero, padded to four bytes: "ab" needs 3 bytes
  // and skips 4, "abcd" needs 5 and skips 8.
  for (const Case& c : {Case{"ab", 4, 0xB00}, Case{"abcd", 8, 0xB04}, Case{"none", 8, 0}}) {
    // Filled beforehand so that the 0 expected for "none" has to be written by the command.
    SetReg(2, 0x123);
    const Emitted e = img().Op(kMotionFamily, 0xCCBED, R(1), R(2));
    img().String(c.name);
    EXPECT_EQ(Run(kMotionFamily, e), e.end + c.skip) << c.name;
    EXPECT_EQ(Reg(2), c.bank) << c.name << ": 0 when nothing could be loaded";
    // The loader gets the flags from register 1 with bit 1 set as well: 0x40 becomes 0x42.
    EXPECT_EQ(model_test::Loads().flags.back(), 0x42u);
  }
}

TEST_F(MotionCommands, ThePoppingCommandsTakeExactlyOneWord) {
  RecordFor("bank", 0xB08);
  const uint32_t top = Reg(script::kStack);
  // Here the name comes from register 1 and the flags from the stack, where 0x10 becomes 0x12.
  // Nothing is inline, so the script goes on right at the instruction's end.
  SetReg(1, GameName("bank"));
  PushWord(0x10);
  Emitted e = img().Op(kMotionFamily, 0xCCC59, R(1), R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  EXPECT_EQ(Reg(script::kStack), top);
  EXPECT_EQ(Reg(2), 0xB08u);
  EXPECT_EQ(model_test::Loads().flags.back(), 0x12u);

  // Start motion 5 on track 1 from the slots of track 0.
  SetReg(3, player_);
  SetReg(4, Track(player_, 1));
  // The motion id is on the stack and the blend time is inline. A blend other than 0 replaces the
  // motion's own, so 0.5 is expected at the end instead of 0.25.
  PushWord(5);
  e = img().Op(kMotionFamily, 0xCCF7E, R(3), R(4));
  img().Word(guest::F(0.5f));
  EXPECT_EQ(Run(kMotionFamily, e), e.end + 4);
  EXPECT_EQ(Reg(script::kStack), top);
  ExpectResult(0);
  EXPECT_EQ(F(Track(player_, 1) + kTrackBlendEnd), 0.5f);

  PushWord(5);
  e = img().Op(kMotionFamily, 0xCD2B7, R(4), R(3));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  EXPECT_EQ(Reg(script::kStack), top);
  // 0 is the slot in which id 5 was found; a miss would be 0xFFFFFFFF.
  ExpectResult(0);
  EXPECT_EQ(W(player_ + kTrackMotion), 0u) << "the search clears B's motion";
}

TEST_F(MotionCommands, CreationPassesItsInlineValuesSignExtended) {
  SetReg(1, inst_);
  Emitted e = img().Op(kMotionFamily, 0xCCB72, R(1));
  // The low half is the track count and the high half the slot count.
  img().Word(0x00030002);  // T = 2, S = 3
  EXPECT_EQ(Run(kMotionFamily, e), e.end + 4);
  const uint32_t player = Reg(script::kResult);
  ASSERT_NE(player, 0u);
  EXPECT_EQ(W(player + kTrackSlotCount), 3u);
  // The second track's instance field shows that T reached the player: with a single track there
  // would be nothing to fill in there.
  EXPECT_EQ(W(player + kTrackSize + kTrackInstance), inst_);

  e = img().Op(kMotionFamily, 0xCCB72, R(1));
  // The high half 0xFFFF has to become -1. Read as unsigned it would ask for 65535 slots.
  img().Word(0xFFFF0001);  // S = -1: refused
  EXPECT_EQ(Run(kMotionFamily, e), e.end + 4);
  ExpectResult(0);

  SetReg(2, player);
  e = img().Op(kMotionFamily, 0xCCBB3, R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  // A zero operand must be accepted too, and the script goes on as it does after a real player.
  SetReg(2, 0);
  e = img().Op(kMotionFamily, 0xCCBB3, R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
}

TEST_F(MotionCommands, FramesAreReadAsUnsigned) {
  SetReg(2, player_);
  for (const int32_t a : {30, -60}) {
    SetReg(1, static_cast<uint32_t>(a));
    const Emitted e = img().Op(kMotionFamily, 0xCCF35, R(1), R(2));
    EXPECT_EQ(Run(kMotionFamily, e), e.end);
    // A negative register counts as its value plus 2^32, so -60 means 4294967236 frames, about
    // 71.6 million seconds. The product is formed in double and rounded to float once, because the
    // comparison is exact.
    const double frames = a < 0 ? a + 4294967296.0 : a;
    EXPECT_EQ(F(player_ + kTrackBlendEnd), static_cast<float>(frames * kStep)) << a;
  }
}

TEST_F(MotionCommands, TheCompareOnlyCommandsLeaveR19) {
  SetReg(1, 5);
  SetReg(2, player_);
  for (const auto& [body, compare] : {std::pair<uint32_t, uint32_t>{0xCCDF8, 1}, {0xCCFD4, 1}}) {
    // The flags are reset to pending on each pass, so the mirrored flag checked after the loop is
    // the work of 0xCCFD4, the last body run.
    guest::Write32(player_, kMirrorPending);
    // A marker the command must leave alone, while the compare register starts at 0 so that the 1
    // has to come from the command.
    SetReg(script::kResult, 0xDEAD);
    SetReg(script::kCompare, 0);
    const Emitted e = body == 0xCCDF8 ? img().Op(kMotionFamily, body, R(1), R(2))
                                      : img().Op(kMotionFamily, body, R(2));
    EXPECT_EQ(Run(kMotionFamily, e), e.end);
    EXPECT_EQ(Reg(script::kResult), 0xDEADu) << std::hex << body;
    EXPECT_EQ(Reg(script::kCompare), compare) << std::hex << body;
  }
  EXPECT_EQ(W(player_) & kMirrored, kMirrored);
}

TEST_F(MotionCommands, StartUpdateBindAndPrint) {
  SetReg(1, 5);
  SetReg(2, player_);
  Emitted e = img().Op(kMotionFamily, 0xCCCD2, R(1), R(2));
  // An inline blend of 0 selects the motion's own blend time, 0.25.
  img().Word(guest::F(0.0f));
  EXPECT_EQ(Run(kMotionFamily, e), e.end + 4);
  ExpectResult(0);
  EXPECT_EQ(F(player_ + kTrackBlendEnd), 0.25f);
  e = img().Op(kMotionFamily, 0xCCCA3, R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  // The start and one update together bring the time to two steps, 2/60.
  EXPECT_EQ(F(player_ + kTrackTime), 2 * kStep);
  // With the curve address wiped, a nonzero value afterwards can only have been put back by the
  // bind command.
  guest::Write32(Sub(player_, 0, kPositionSub) + kSubCurve, 0);
  e = img().Op(kMotionFamily, 0xCCD4E, R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  EXPECT_NE(W(Sub(player_, 0, kPositionSub) + kSubCurve), 0u);
  Printed().clear();
  ctx().esp -= 64;  // the recorder reads eight words past each format
  e = img().Op(kMotionFamily, 0xCCD7D, R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  ctx().esp += 64;
  EXPECT_FALSE(Printed().empty());

  // A fresh player has no motion on either track. After copying with c = 1, the first must match
  // the source and the second must still be 0. The two inline words account for the + 8.
  SetReg(3, Player(InstanceOf(4, 4), 2, 2));
  e = img().Op(kMotionFamily, 0xCCDAC, R(2), R(3));
  img().Word(0x00770001);  // c = 1, x = 0x77
  img().Word(4);           // n = 4
  EXPECT_EQ(Run(kMotionFamily, e), e.end + 8);
  EXPECT_EQ(W(Reg(3) + kTrackMotion), W(player_ + kTrackMotion));
  EXPECT_EQ(W(Reg(3) + kTrackSize + kTrackMotion), 0u) << "one track copied";

  // Found and missing ids differ in the result alone: 5 gives its slot, 0, and 9 gives -1.
  SetReg(1, 5);
  e = img().Op(kMotionFamily, 0xCD276, R(1), R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  ExpectResult(0);
  SetReg(1, 9);
  e = img().Op(kMotionFamily, 0xCD276, R(1), R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  ExpectResult(0xFFFFFFFF);
}

// The two waits, frame by frame: each frame the instruction runs, and while
// it holds the thread the track is updated once.
TEST_F(MotionCommands, WaitsHoldTheThreadUntilTheEndOrTheFrame) {
  struct Case {
    const char* what;
    uint32_t body;
    float start, step;
    int frames;  // updates before the instruction goes on
  };
  // Forwards from 1/60: next time (k + 2)/60 reaches 0.5 - 1/128 after 28
  // updates; backwards from 1.0: (58 - k)/60 falls to 0.5 + 1/128 after 28;
  // from 1 + 1/120 the next time passes the end (2.0) after 59 updates.
  for (const Case& c : {Case{"frame 30 forwards", 0xCCE9A, kStep, kStep, 28},
                        Case{"frame 30 backwards", 0xCCE9A, 1.0f - kStep, -kStep, 28},
                        Case{"the end", 0xCCD19, 1.0f + 0.5f / 60, kStep, 59}}) {
    ASSERT_EQ(Start(player_, 5), 0u);
    // Each case puts its own time and step over those of the started motion; a negative step runs
    // it backwards. The last case starts half a step off the frame grid, so its final update
    // passes 2.0 by half a step and rounding cannot shift the count.
    guest::WriteF32(player_ + kTrackTime, c.start);
    guest::WriteF32(player_ + kTrackStep, c.step);
    // The frame wait takes its target from register 1: 30 frames are 0.5 seconds. The wait for the
    // end has the player as its one operand.
    SetReg(1, 30);
    SetReg(2, player_);
    const Emitted e = c.body == 0xCCD19 ? img().Op(kMotionFamily, c.body, R(2))
                                        : img().Op(kMotionFamily, c.body, R(1), R(2));
    SetReg(script::kPc, e.ip);
    int frames = 0;
    // Run gives 0 while the wait holds, and the script's position must stay on the instruction so
    // that it runs again next frame. The cap of 400 ends a wait that never lets go, which then
    // fails the frame count.
    while (Run(kMotionFamily, e) == 0 && frames < 400) {
      EXPECT_EQ(Reg(script::kPc), e.ip);
      Update(player_);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.what;
  }
}

TEST_F(MotionCommands, NodeLookupsGoThroughTheRemapTable) {
  const uint32_t table = Alloc(8);
  for (uint32_t k = 0; k < 3; ++k) {
    // The first 16-bit word is the table's count, 2, and the entries follow: channel 0 goes to
    // node 3 and channel 1 to none. Channel 2 is past the count and keeps its own number, as
    // channel 4 does, but the instance has four nodes and so no node 4.
    const int16_t v[3] = {2, 3, -1};
    guest::Write16(table + 2 * k, static_cast<uint16_t>(v[k]));
  }
  guest::Write32(player_ + kTrackRemap, table);
  const uint32_t track1 = Track(player_, 1);  // no table
  struct Case {
    uint32_t track;
    int32_t channel, node;  // -1: no node
  };
  for (const Case& c :
       {Case{player_, 0, 3}, Case{player_, 1, -1}, Case{player_, 2, 2}, Case{player_, -1, -1},
        Case{player_, 4, -1}, Case{track1, 0, 0}, Case{track1, 3, 3}}) {
    SetReg(1, static_cast<uint32_t>(c.channel));
    SetReg(2, c.track);
    const uint32_t node = c.node < 0 ? 0 : Node(inst_, static_cast<uint32_t>(c.node));
    const uint32_t scene = node ? W(node + model::kModelNodeScene) : 0;
    const uint32_t item = node ? W(node + model::kModelNodeItem) : 0;
    // The four commands make the same lookup and return the node, the address of its scene node's
    // world data, the scene node, and the item. Without a node each must return 0, so the world
    // offset must not be added to a null scene node.
    for (const auto& [body, expect] : {std::pair<uint32_t, uint32_t>{0xCD081, node},
                                       {0xCD103, node ? scene + game::scene::kWorld : 0},
                                       {0xCD17E, scene},
                                       {0xCD1FA, item}}) {
      const Emitted e = img().Op(kMotionFamily, body, R(1), R(2));
      EXPECT_EQ(Run(kMotionFamily, e), e.end);
      EXPECT_EQ(Reg(script::kResult), expect) << std::hex << body << " " << c.channel;
    }
  }
  // 0xCCE36 looks the channel up without the table.
  SetReg(1, 0);
  SetReg(2, player_);
  Emitted e = img().Op(kMotionFamily, 0xCCE36, R(1), R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  ExpectResult(Node(inst_, 0));
  SetReg(1, 7);
  e = img().Op(kMotionFamily, 0xCCE36, R(1), R(2));
  EXPECT_EQ(Run(kMotionFamily, e), e.end);
  ExpectResult(0);
}

TEST_F(MotionCommands, SubOpsPastTheTableHaveNoCommand) {
  const uint32_t ip = img().Cursor();
  // The instruction is written raw, since no command body exists to name for sub-op 24. The call
  // must return 0 and leave the script's position where it was.
  img().Raw(tables_->Op(kMotionFamily), 24);
  img().Finish();
  SetReg(script::kPc, ip);
  EXPECT_EQ(scriptbuild::CallFamily(ctx(), kMotionFamily, bare_.env, Bank(), ip), 0u);
  EXPECT_EQ(Reg(script::kPc), ip);
}

}  // namespace
}  // namespace motion_test
