// The ranking name entry over the real task ring, sound requests and
// formatted print: a NameEntryRecord whose elements are plain element
// records, the image's character set and texts written here. The rankings'
// place lookup and insertion are recording stand-ins in this binary (they
// have tests of their own); page events are heard by a listening task.
#include <gmock/gmock.h>

#include <string>

#include "game/frontend/name_entry.h"
#include "game/frontend/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/tasks/tasks.h"
#include "tests/game-frontend/frontend_fixture.h"

namespace {

int32_t g_rank = 3;
std::vector<std::string> g_committed;
std::vector<std::pair<uint32_t, uint32_t>> g_events;  // (message, parameter)

}  // namespace

extern "C" void sub_0005A730(X86Context& ctx, uint8_t*) {
  ctx.eax = static_cast<uint32_t>(g_rank);
  guest::Return(ctx);
}
// Copies exactly three bytes through the second argument and looks for no terminator, so the
// blanks that pad a short name show up in g_committed.
extern "C" void sub_00040630(X86Context& ctx, uint8_t*) {
  std::string s;
  for (uint32_t i = 0; i < 3; ++i) s += static_cast<char>(guest::Read8(guest::Arg(ctx, 1) + i));
  g_committed.push_back(s);
  ctx.eax = 0;
  guest::Return(ctx);
}

namespace {

using namespace frontend::name_entry;
namespace field = frontend::ui_anim::field;
using testing::ElementsAre;
using testing::Pair;

constexpr uint32_t kListener = 0x8C200;  // code range: no routine of the game here
constexpr uint32_t kBackward = 0x40004, kForward = 0x80008;

// A call with message 0 is passed over and leaves no entry. The parameter does not come as an
// argument but sits in the broadcast word, so it has to be read during the call.
void Listen(X86Context& ctx, uint8_t*) {
  const uint32_t message = guest::Arg(ctx, 1);
  if (message) g_events.emplace_back(message, guest::Read32(frontend::kBroadcastParameter));
  ctx.eax = 0;
  guest::Return(ctx);
}

class NameEntry : public frontend_test::FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    g_rank = 3;
    g_committed.clear();
    g_events.clear();
    RegisterGuest(kListener, Listen);
    CallCdecl(sub_0007BD30, {5, kListener, 16});
    // Characters: index i is 'A' + i; glyph i + 1 with bytes (i, i + 100, 7);
    // character 43 is blank.
    for (uint32_t i = 0; i < kCharacters; ++i) {
      guest::Write8(kAsciiCodes + i, static_cast<uint8_t>('A' + i));
      // Character 2, for example, packs to 0x07660203. The third byte runs from 100 to 144 for the
      // other characters, so the 0xFF of character 43 cannot be mistaken for an ordinary value.
      WriteTable(kGlyphs + 4 * i,
                 {(i + 1) | (i << 8) | ((i == 43 ? 0xFF : i + 100) << 16) | (7u << 24)});
    }
    // Each slot gets its own colour and scale, so a test can tell from an element which slot it
    // was styled for: slot 16 gives 0x10000010.
    for (uint32_t i = 0; i < kRingSlots; ++i) {
      guest::Write32(kSlotColours + 4 * i, 0x10000000 + i);
      guest::WriteF32(kSlotScales + 4 * i, static_cast<float>(i));
    }
    const uint32_t titles[] = {Text("BEST TIME"), Text(""), Text("AB"), Text("ABC")};
    const uint32_t labels[] = {Text("SECONDS"), Text("X"), Text("WINS"), Text("")};
    for (uint32_t k = 0; k < 4; ++k) {
      guest::Write32(kKindTitles + 4 * k, titles[k]);
      guest::Write32(kKindLabels + 4 * k, labels[k]);
    }
    for (uint32_t i = 0; i < 10; ++i) guest::Write32(kOrdinals + 4 * i, 0x150000 + i);
    // Formatters: kind 0 time, 1 and 3 number, 2 count, in code order.
    WriteTable(0x4725C, {0x471C0, 0x47200, 0x47230, 0x47200});
    WriteString(0x142964, "%d:%02d.%02d");
    WriteString(0x14295C, "%d");
    WriteString(0x142944, "%d WIN");
    WriteString(0x142950, "%d WINS");

    subject_ = Take(128);
    guest::Write32(kSubject, subject_);
    guest::Write32(subject_ + 60, 1234);
    guest::Write32(subject_ + 72, 5);
    guest::Write32(subject_ + 88, 3599);
    record_ = Take(256);
    for (uint32_t f = 0; f < 204; f += 4) {
      // Of the 51 words walked, 41 get an element; word 132 and the nine words from 160 to 192 are
      // left alone.
      if (f == 132 || (f >= 160 && f < 196)) continue;
      const uint32_t e = Take(frontend::ui_anim::kDataSize);
      guest::Write32(record_ + f, e);
      guest::Write32(e + field::kWidth, f >= kLetters && f < kFrames ? 16 : 20);
    }
  }

  // Does not store the kind in kind_, so Step passes kind 0 whatever kind the page was set up
  // with.
  void SetUp(uint32_t kind) { CallCdecl(sub_00047BD0, {record_, kind}); }
  uint32_t W(uint32_t f) const { return guest::Read32(record_ + f); }
  void Put(uint32_t f, uint32_t v) { guest::Write32(record_ + f, v); }
  std::string Initials() const {
    std::string s;
    for (uint32_t i = 0; i < 3; ++i) s += static_cast<char>(guest::Read8(record_ + kInitials + i));
    return s;
  }
  // One frame step with the port's pad words.
  uint32_t Step(uint32_t pressed = 0, uint32_t repeat = 0) {
    // Both words are written on every step, so a press or a held direction lasts one step unless
    // the test passes it again.
    guest::Write32(pads::PlayerState(0) + pads::word::kRepeat, repeat);
    guest::Write32(pads::PlayerState(0) + pads::word::kPressed, pressed);
    return CallCdecl(sub_00047EC0, {record_, kind_});
  }
  // A step that acts at once.
  uint32_t Act(uint32_t pressed = 0, uint32_t repeat = 0) {
    // Set-up leaves a wait of 100 frames and a move leaves a shorter one; either would make the
    // step ignore its input.
    Put(kDelay, 0);
    Put(kRepeatDelay, 0);
    return Step(pressed, repeat);
  }
  // The selected character lies 16 past the position on a wheel of 45, and this undoes that:
  // character 0 needs position 29, character 21 needs 50 - 45 = 5. Adding kCharacters first keeps
  // the unsigned subtraction from going below zero.
  void At(uint32_t character) { Put(kPosition, (character + kCharacters - 16) % kCharacters); }
  std::vector<uint32_t> Events() const {
    std::vector<uint32_t> out;
    for (auto [message, parameter] : g_events) {
      EXPECT_EQ(message, 0x10000u);
      out.push_back(parameter);
    }
    return out;
  }

  uint32_t record_ = 0, subject_ = 0, kind_ = 0;
};

TEST_F(NameEntry, SetUpBuildsThePageAndWaitsAHundredFrames) {
  // Leftover bytes go in first, so the zeros checked below must have been written by set-up.
  guest::Fill(record_ + kFlags, 0x5A, 52);
  SetUp(0);
  EXPECT_EQ(W(kPosition), 29u);
  EXPECT_EQ(Initials(), "   ");
  EXPECT_EQ(guest::Read8(record_ + kInitialsEnd), 0u);
  for (uint32_t f : {kFlags, kSubState, kSpare, kRingStart, kRepeatDelay, kCursor})
    EXPECT_EQ(W(f), 0u) << f;
  EXPECT_EQ(W(kValues), 1234u);
  EXPECT_EQ(W(kValues + 4), 5u);
  EXPECT_EQ(W(kValues + 8), 3599u);
  EXPECT_EQ(W(kRank), 3u);
  EXPECT_EQ(guest::Read32(W(kOrdinal) + field::kText), 0x150003u);
  EXPECT_EQ(W(kDelay), 100u);
  EXPECT_THAT(Events(), ElementsAre(0u));
  // Ring slot 16 holds the selected character, 0.
  const uint32_t slot16 = W(kWheel + 4 * 16);
  EXPECT_EQ(guest::Read16(slot16 + field::kTextureId), 1u);
  EXPECT_EQ(guest::Read32(slot16 + field::kX), static_cast<uint32_t>(15 * 20) << 16);
  EXPECT_EQ(guest::Read32(slot16 + field::kTargetColour), 0x10000010u);
  // The press is present through all 100 waiting steps and is ignored; the same press on step 101
  // enters the first initial.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Step(0x110), 1u);
  EXPECT_EQ(W(kCursor), 0u);
  Step(0x110);
  EXPECT_EQ(W(kCursor), 1u);
}

TEST_F(NameEntry, TheEndMarkCommitsWhatWasEnteredPaddedWithBlanks) {
  for (uint32_t count : {0u, 1u, 2u}) {
    g_committed.clear();
    SetUp(0);
    // Characters 7 and 8 are H and I, so the three rounds commit three blanks, then H with two
    // blanks, then HI with one.
    for (uint32_t i = 0; i < count; ++i) {
      At(7 + i);
      Act(0x110);
    }
    At(kEndMark);
    EXPECT_EQ(Act(0x110), 1u);
    EXPECT_EQ(W(kSubState), 1u);
    EXPECT_THAT(g_committed,
                ElementsAre(std::string("HI").substr(0, count) + std::string(3 - count, ' ')));
    EXPECT_EQ(W(kDelay), 18u);
  }
}

TEST_F(NameEntry, AfterTheThirdInitialTheWheelTurnsToTheEndMarkAndLocks) {
  struct Case {
    uint32_t from, flag, event;
  };
  // The end mark is character 44, and the two starts lie on either side of the point opposite it:
  // going back, 21 - 22 wraps to 44, and going forward, 22 + 22 = 44. Each takes its shorter way,
  // which is 22 steps for both.
  for (const Case& c : {Case{21, wheel::kAutoBackward, 4}, Case{22, wheel::kAutoForward, 5}}) {
    SetUp(0);
    g_events.clear();
    At(c.from);
    for (int i = 0; i < 3; ++i) Act(0x110);
    EXPECT_EQ(Initials(), std::string(3, static_cast<char>('A' + c.from)));
    EXPECT_EQ(W(kFlags), c.flag);
    int steps = 0;
    // The bound of 50 turns a wheel that never locks into a failed step count instead of an
    // endless loop.
    while (!(W(kFlags) & wheel::kLocked) && steps < 50) {
      Act(0, kBackward | kForward);  // directions are ignored meanwhile
      ++steps;
    }
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(W(kPosition), kEndMarkPosition);
    EXPECT_EQ(W(kFlags), wheel::kLocked);
    EXPECT_EQ(Events().back(), c.event);
    Act(0, kForward);  // locked: no move
    EXPECT_EQ(W(kPosition), kEndMarkPosition);
    // The third initial left the cursor at 3; confirming on the locked wheel moves it on to 4.
    EXPECT_EQ(Act(0x110), 1u);
    EXPECT_EQ(W(kCursor), 4u);
  }
}

TEST_F(NameEntry, CancelWhileLockedRemovesTheThirdInitialAndFreesTheWheel) {
  SetUp(0);
  At(2);
  for (int i = 0; i < 3; ++i) Act(0x110);
  while (!(W(kFlags) & wheel::kLocked)) Act();
  Act(0x220);
  EXPECT_EQ(Initials(), "CC ");
  EXPECT_EQ(W(kCursor), 2u);
  EXPECT_EQ(W(kFlags), 0u);
  // Cancel leaves the wheel standing at the end mark, position 28, so one step forward to 29 shows
  // that it turns again.
  Act(0, kForward);
  EXPECT_EQ(W(kPosition), 29u);
  // Cancel with nothing entered only unlocks.
  SetUp(0);
  // The lock is put by hand with the cursor at 0, since entering initials would raise it. Cancel
  // must not count below 0, where the unsigned word would wrap.
  Put(kFlags, wheel::kLocked);
  Act(0x220);
  EXPECT_EQ(W(kCursor), 0u);
  EXPECT_EQ(W(kFlags), 0u);
}

TEST_F(NameEntry, HeldDirectionsMoveEverySevenFramesTheAutomaticMoveEveryFour) {
  SetUp(0);
  Put(kDelay, 0);
  std::vector<int> moves;
  // Step is used here and not Act, because Act would clear the very waits being measured. The last
  // move falls on frame 14 and its wait of 7 ends with the loop at 21, so the automatic move below
  // can start on its frame 0.
  for (int frame = 0; frame < 21; ++frame) {
    const uint32_t before = W(kPosition);
    Step(0, kForward);
    if (W(kPosition) != before) moves.push_back(frame);
  }
  EXPECT_THAT(moves, ElementsAre(0, 7, 14));
  Put(kFlags, wheel::kAutoForward);
  Put(kPosition, 0);
  moves.clear();
  for (int frame = 0; frame < 12; ++frame) {
    const uint32_t before = W(kPosition);
    Step();
    if (W(kPosition) != before) moves.push_back(frame);
  }
  EXPECT_THAT(moves, ElementsAre(0, 4, 8));
}

TEST_F(NameEntry, EveryEventGoesOutWithThePageMessage) {
  SetUp(0);
  Act(0, kForward);
  Act(0x110);
  Act(0x220);
  At(21);
  for (int i = 0; i < 3; ++i) Act(0x110);
  Act();
  // The wheel is already turning backward from character 21; swapping the flag by hand brings out
  // the forward event without a second page.
  Put(kFlags, wheel::kAutoForward);
  Act();
  // Without this the automatic turn would still be on when the end mark is selected by hand.
  Put(kFlags, 0);
  At(kEndMark);
  Act(0x110);
  Act();
  EXPECT_EQ(W(kDelay), 50u);
  // The wait of 50 is stepped through in full; the step after it returns 0, which says that the
  // page is done.
  for (int i = 0; i < 50; ++i) Step();
  EXPECT_EQ(Step(), 0u);
  EXPECT_THAT(Events(), ElementsAre(0u, 1u, 2u, 3u, 2u, 2u, 2u, 4u, 5u, 6u, 7u));
  EXPECT_THAT(frontend_test::FrontendTest::Sounds(), testing::Contains(Pair(768u, 3)));
}

TEST_F(NameEntry, TheWheelWrapsAtBothEnds) {
  SetUp(0);
  Put(kPosition, 44);
  Act(0, kForward);
  EXPECT_EQ(W(kPosition), 0u);
  // An element's slot is its index minus the ring start, modulo 23. With start 1, element 0 falls
  // to slot 22 and shows character 0 + 22, whose glyph is 23.
  EXPECT_EQ(W(kRingStart), 1u);
  // Ring slot 22 is now the element that was slot 0; it shows character 22.
  EXPECT_EQ(guest::Read16(W(kWheel) + field::kTextureId), 23u);
  EXPECT_EQ(guest::Read32(W(kForwardArrow) + field::kWidth), static_cast<uint32_t>(-64));
  Act(0, kBackward);
  EXPECT_EQ(W(kPosition), 44u);
  EXPECT_EQ(W(kRingStart), 0u);
  // Element 0 is back in slot 0, which shows the character at the position itself: 44, glyph 45.
  EXPECT_EQ(guest::Read16(W(kWheel) + field::kTextureId), 45u);
  Put(kRingStart, 0);
  Act(0, kBackward);
  EXPECT_EQ(W(kRingStart), 22u);
  EXPECT_EQ(W(kPosition), 43u);
  // Character 43 is blank: its element is hidden.
  EXPECT_EQ(guest::Read32(W(kWheel + 4 * 22) + field::kFlags) & 0x10000, 0x10000u);
}

TEST_F(NameEntry, ValueTexts) {
  SetUp(0);
  auto text = [&](uint32_t kind) {
    // This routine takes the record in eax and the kind in ecx, with nothing on the stack, and
    // returns the address of the text.
    const uint32_t at = CallCdecl(sub_000471A0, {}, {.eax = record_, .ecx = kind});
    std::string s;
    for (uint32_t p = at; guest::Read8(p) != 0; ++p) s += static_cast<char>(guest::Read8(p));
    return s;
  };
  // 3599 counts sixtieths of a second: 59 whole seconds and 59 left over, and 59 * 100 / 60 cuts
  // to 98.
  EXPECT_EQ(text(0), "0:59.98");
  EXPECT_EQ(text(1), "1234");
  // The singular is used for anything below 2, zero and negative counts included. The count 2 has
  // to come last, because the check after the loop expects its text still in the buffer.
  for (auto [n, expected] : {std::pair{1, "1 WIN"}, std::pair{0, "0 WIN"}, std::pair{-3, "-3 WIN"},
                             std::pair{2, "2 WINS"}}) {
    Put(kValues + 4, static_cast<uint32_t>(n));
    EXPECT_EQ(text(2), expected);
  }
  EXPECT_EQ(text(7), "2 WINS");  // above 3: the buffer as it stands
}

TEST_F(NameEntry, AResultThatDoesNotQualifyHidesTheOrdinal) {
  g_rank = -1;
  // A marker that set-up must leave in place: with no rank there is no ordinal to look up, and the
  // element is only hidden.
  guest::Write32(W(kOrdinal) + field::kText, 0x777);
  SetUp(0);
  EXPECT_EQ(guest::Read32(W(kOrdinal) + field::kText), 0x777u);
  EXPECT_EQ(guest::Read32(W(kOrdinal) + field::kFlags) & 0x10000, 0x10000u);
}

// The pieces are placed by half the text length, rounded down: 9 / 2 = 4 and 7 / 2 = 3, while a
// single letter gives 0, the same as an empty text. Positions are compared in 16.16 fixed point,
// widths as whole numbers.
TEST_F(NameEntry, FramePiecesFollowTheTextLengths) {
  SetUp(1);  // an empty title, a one-letter label
  const int32_t x[] = {32, 32, 36 + 32, 108 + 32, 32, 32};
  const int32_t w[] = {0, 0, 72, -72, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t e = W(kFrames + 4 * i);
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(e + field::kX)), x[i] << 16) << i;
    EXPECT_EQ(static_cast<int32_t>(guest::Read32(e + field::kWidth)), w[i]) << i;
  }
  SetUp(0);  // "BEST TIME": h1 = 4; "SECONDS": h2 = 3
  EXPECT_EQ(guest::Read32(W(kFrames + 4) + field::kWidth), static_cast<uint32_t>(-128));
  EXPECT_EQ(guest::Read32(W(kFrames + 20) + field::kX), static_cast<uint32_t>(54 + 32) << 16);
  EXPECT_EQ(guest::Read32(W(kFrames + 20) + field::kTargetY), 176u << 16);
}

}  // namespace
