// Each port's status text, read back from the display list's bytes.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/heap/game_heap.h"
#include "game/overlay/overlay.h"
#include "tests/game-match-setup/setup_fixture.h"

GUEST_DECLARE(000589D0);
GUEST_DECLARE(00058BA0);
GUEST_DECLARE(00058C50);
GUEST_DECLARE(00058D50);
GUEST_DECLARE(00058ED0);
GUEST_DECLARE(00058F70);
GUEST_DECLARE(000590B0);
GUEST_DECLARE(00059130);
GUEST_DECLARE(000591B0);
GUEST_DECLARE(000592A0);

using namespace match_setup;
using namespace setup_test;
using ::testing::ElementsAre;

namespace {

constexpr uint32_t kCatchUp = 0x9BFB7C;
// Item bodies inside the picking routine, in the order A..G, and its two
// reduced-display rules.
constexpr uint32_t kA = 0x59300, kB = 0x59310, kC = 0x59320, kD = 0x59330, kE = 0x59340,
                   kF = 0x59350, kG = 0x59360;
constexpr uint32_t kRuleIfOne = 0x59380, kRuleAlways = 0x59390;

// Display-list operands are stored high byte first, unlike the guest's own words. The casts come
// before the shifts because a plain byte promotes to int, and a first byte of FF, as in FF8020FF,
// shifted by 24 would overflow it.
uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The tests call guest writers and compare the strings that Items() decodes from the appended
// bytes, so an extra, missing or misplaced item changes the list. SetUp leaves a base of mode 3,
// follow-up 4 and message 0; a test that changes one of these must put it back itself before
// relying on it again.
class StatusTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    RunReal({sub_00059610});
    Reset();
    // The returned block is the display list, which sub_000B3950 takes in esi and not on the
    // stack. The cursor is saved only after that call, so the first Items() starts at the first
    // byte a test writes.
    const uint32_t list = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, 56});
    CallCdecl(sub_000B3950, {0x2000}, {.esi = list});
    start_ = guest::Read32(list + game::overlay::stream::kCursor);
    list_ = list;
    const std::pair<uint32_t, const char*> texts[] = {
        {0x143E30, "PROMPT"},  {0x143E40, "ONE"},          {0x143E50, "%d"},
        {0x143E64, "JOIN"},    {0x143E70, "ST%d"},         {0x143E7C, "STAGE %d"},
        {0x143E88, "FINAL"},   {0x143E94, "SPECIAL"},      {0x143EA4, "1 WIN"},
        {0x143EB0, "%d WINS"}, {0x143EC0, "%d:%02d:%02d"}, {0x143ED8, "%d.%02d"},
        {0x143EF0, "%d"},      {0x143F00, "CONT"},         {0x143F0C, "OFFER"},
        {0x143F20, "LEFT"}};
    for (const auto& [at, text] : texts) WriteString(at, text);
    // The first table picks a reduced-display rule and the next two pick an item, by port state.
    // State 3 takes D from the first item table; under the reduced display its rule turns 3 into
    // 1, which takes B.
    Table(0x59430, {kRuleIfOne, kRuleAlways, kRuleIfOne, kRuleAlways});
    Table(0x59440, {kA, kB, kC, kD});
    Table(0x59450, {kA, kE, kF, kG});
    // Stage texts: bodies in code order; modes 3 and 4 the two formats, 6
    // the fixed text, the rest nothing.
    Table(0x58EB0, {0x58DA0, 0x58DB0, 0x58DC0, 0x58DD0});
    guest::Fill(0x58EC0, 2, 14);
    Bytes(0x58EC0 + 3, {0, 1, 2, 3});
    message_ = Scratch();
    SetWord(kMatchRecord, static_cast<int32_t>(message_));
    SetWord(message_ + 8, 0);
    SetWord(kMode, 3);
    SetWord(kFollowUp, 4);
  }

  // The items written since the last call: "[" for an opened item, then
  // colour, cell, place and text.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    const uint32_t end = guest::Read32(list_ + game::overlay::stream::kCursor);
    const uint8_t* p = guest::Host(start_);
    const uint8_t* const stop = guest::Host(end);
    std::string item;
    char part[64];
    // An item is pushed at op 129, and op 144 then adds the bracket to the item pushed last, so
    // 144 must follow a 129 within the same call. Text written without 145 and 144, such as the
    // time, comes out without brackets.
    while (p < stop) {
      switch (*p) {
        case 145:
          item = "[";
          p += 5;
          break;
        case 135:
          std::snprintf(part, sizeof part, "%08X ", Big32(p + 1));
          item += part;
          p += 5;
          break;
        case 132:
          std::snprintf(part, sizeof part, "%dx%d ", p[1], p[2]);
          item += part;
          p += 3;
          break;
        case 139:
          // Each coordinate is 16 bits, high byte first: the bytes 01 78 give 1 << 8 | 0x78 = 376.
          std::snprintf(part, sizeof part, "%d,%d ", p[1] << 8 | p[2], p[3] << 8 | p[4]);
          item += part;
          p += 5;
          break;
        case 157: {
          const std::string text(reinterpret_cast<const char*>(p + 1));
          item += text;
          p += 2 + text.size();
          break;
        }
        case 129:
          out.push_back(item);
          item.clear();
          p += 5;
          break;
        case 144:
          EXPECT_EQ(Big32(p + 1), 0xFFFFFFFEu);
          out.back() += "]";
          p += 5;
          break;
        default:
          // An unknown op has no known length, so decoding can't go on. start_ stays where it was,
          // and a later Items() would meet the same op again.
          ADD_FAILURE() << "op " << int(*p);
          return out;
      }
    }
    start_ = end;
    return out;
  }

  void Write(X86Function writer, uint32_t p) {
    CallCdecl(writer, {PortRecord(p), p == 0 ? 24u : 376u, 48, 0});
  }
  static void Set(uint32_t p, uint32_t offset, int32_t value) {
    SetWord(PortRecord(p) + offset, value);
  }

  uint32_t list_ = 0, start_ = 0, message_ = 0;
};

TEST_F(StatusTest, TheNoStatusFlagSilencesThreeWriters) {
  SetWord(kMode, 4);
  Set(0, port::kRankedTime, 100);
  Set(0, port::kRankedCount, 5);
  // 0x25 and 0x05 differ only in bit 0x20, the flag under test. Once it is clear, three writers
  // give four items, because sub_00058F70 adds the stage text before the time. At 60 frames a
  // second, 100 frames are 1 second and 40 frames, and 40 * 100 / 60 cuts to 66, hence 1.66.
  guest::Write16(PortRecord(0), 0x25);
  for (X86Function writer : {sub_00058C50, sub_00058D50, sub_00058F70}) Write(writer, 0);
  EXPECT_TRUE(Items().empty());
  guest::Write16(PortRecord(0), 0x05);
  for (X86Function writer : {sub_00058C50, sub_00058D50, sub_00058F70}) Write(writer, 0);
  EXPECT_THAT(Items(), ElementsAre("[FF8020FF 14x14 24,48 5]", "[40FF40FF 14x14 24,48 STAGE 1]",
                                   "[40FF40FF 14x14 24,48 STAGE 1]", "FFFFFFFF 14x14 24,48 1.66"));
}

TEST_F(StatusTest, CountsAndWinsAreCapped) {
  guest::Write16(PortRecord(1), 0x05);
  const struct {
    int32_t count;
    std::vector<std::string> items;
  } counts[] = {{0, {}},
                {1, {"[FF8020FF 14x14 376,48 ONE]"}},
                {2, {"[FF8020FF 14x14 376,48 2]"}},
                {999, {"[FF8020FF 14x14 376,48 999]"}},
                {1000, {"[FF8020FF 14x14 376,48 999]"}},
                {-5, {}}};
  for (const auto& c : counts) {
    Set(1, port::kRankedCount, c.count);
    Write(sub_00058C50, 1);
    EXPECT_EQ(Items(), c.items) << c.count;
  }
  // The count is still -5 from the last case, which wrote nothing, so JOIN comes from the new
  // flags and mode.
  guest::Write16(PortRecord(1), 0x01);
  SetWord(kMode, 2);
  Write(sub_00058C50, 1);
  Write(sub_00058C50, 0);
  EXPECT_THAT(Items(), ElementsAre("[FF8020FF 10x14 401,48 JOIN]", "[FF8020FF 10x14 144,48 JOIN]"));

  // The number shown is the score minus the mark: 10005 - 5 = 10000 is cut to 9999, while 10003 -
  // 5 = 9998 passes unchanged.
  const struct {
    int32_t score, mark;
    std::vector<std::string> items;
  } wins[] = {{5, 5, {}},
              {6, 5, {"[C0C040FF 14x14 24,48 1 WIN]"}},
              {10005, 5, {"[C0C040FF 14x14 24,48 9999 WINS]"}},
              {10003, 5, {"[C0C040FF 14x14 24,48 9998 WINS]"}}};
  for (const auto& w : wins) {
    Set(0, port::kRankedScore, w.score);
    Set(0, port::kWinsMark, w.mark);
    Write(sub_00058ED0, 0);
    EXPECT_EQ(Items(), w.items) << w.score;
  }
}

TEST_F(StatusTest, TimesShowMinutesSecondsAndHundredthsUpToTheirCap) {
  SetWord(kMode, 5 + 2);  // a mode with a time and no stage text
  // 359999 frames are 99 minutes, 59 seconds and 59 frames, and 59 * 100 / 60 gives 98. Conversion
  // therefore can't reach 99 hundredths; 99:59:99 is the cap, from 360000 up. Below 3600 the
  // minutes are dropped: 3570 is 59 seconds and 30 frames, 59.50.
  const struct {
    int32_t frames;
    const char* text;
  } times[] = {{360000, "99:59:99"}, {400000, "99:59:99"}, {359999, "99:59:98"}, {3600, "1:00:00"},
               {3570, "59.50"},      {-60, "-1.00"},       {45, "0.75"}};
  for (const auto& t : times) {
    Set(0, port::kRankedTime, t.frames);
    Write(sub_00058F70, 0);
    EXPECT_THAT(Items(), ElementsAre(std::string("FFFFFFFF 14x14 24,48 ") + t.text)) << t.frames;
  }
  const struct {
    const char* why;
    int32_t mode, message, frames, phase;
  } silent[] = {{"mode 2", 2, 0, 100, 0},
                {"mode 9", 9, 0, 100, 0},
                {"message 6", 7, 6, 100, 0},
                {"no time", 7, 0, 0, 0},
                {"phase 6", 7, 0, 100, 6}};
  // All four words are set on each pass, so nothing carries over from the row before. Mode 7 with
  // message 0, time 100 and phase 0 would write a time, and each row differs from that in one
  // value.
  for (const auto& s : silent) {
    SetWord(kMode, s.mode);
    SetWord(message_ + 8, s.message);
    Set(0, port::kRankedTime, s.frames);
    SetWord(kPhase, s.phase);
    Write(sub_00058F70, 0);
    EXPECT_TRUE(Items().empty()) << s.why;
  }
}

TEST_F(StatusTest, StageTextsByModeAndTheFixedTexts) {
  // The text shows the counter plus one, so 4 reads as stage 5.
  SetWord(kStageCounter, 4);
  SetWord(kMode, 3);
  Write(sub_00058D50, 1);
  SetWord(kMode, 6);
  Write(sub_00058D50, 1);
  SetWord(kMode, 14);
  Write(sub_00058D50, 1);
  SetWord(kMode, 4);
  SetWord(message_ + 8, 9);
  Write(sub_00058D50, 1);
  SetWord(kMatchRecord, 0);
  Write(sub_00058D50, 1);
  EXPECT_THAT(Items(),
              ElementsAre("[40FF40FF 14x14 376,48 ST5]", "[40FF40FF 14x14 376,48 STAGE 5]"));
}

TEST_F(StatusTest, TheOfferAndThePromptByPort) {
  Write(sub_00058BA0, 0);
  Write(sub_00058BA0, 1);
  Write(sub_000591B0, 1);
  Write(sub_00059130, 0);
  Write(sub_00059130, 2);
  // From here the prompt and the offer use 14-wide cells at the x passed in, 376, instead of
  // 12-wide ones at 376 + 20 = 396.
  SetWord(kMode, 2);
  SetWord(message_ + 8, 1);
  Write(sub_00058BA0, 1);
  Write(sub_000591B0, 1);
  guest::Write16(PortRecord(1), 0x11);
  Write(sub_000591B0, 1);
  Set(1, port::kTimer, 1139);
  Write(sub_000590B0, 1);
  EXPECT_THAT(Items(),
              ElementsAre("[C0C040FF 12x14 24,48 PROMPT]", "[C0C040FF 12x14 396,48 PROMPT]",
                          "[FF8020FF 12x14 396,48 OFFER]", "[FF8020FF 10x14 139,48 CONT]",
                          "[FF8020FF 10x14 401,48 CONT]", "[C0C040FF 14x14 376,48 PROMPT]",
                          "[FF8020FF 14x14 376,48 OFFER]", "[FF4040FF 14x14 376,48 LEFT]",
                          "[FF8020FF 14x14 376,48 9]"));
}

TEST_F(StatusTest, TheCountdownBlinksThirtyOneFramesThenTwentyNine) {
  SetState(0, kCountdown);
  int prompt = 0, number = 0;
  // One period of 60 frames, 1140 down to 1081. The number is t / 114, which is 10 at 1140 and 9
  // for the other frames, so the count of 29 checks the digit as well.
  for (int32_t t = 1140; t > 1080; --t) {
    Set(0, port::kTimer, t);
    CallCdecl(sub_000592A0, {PortRecord(0), 0, 0});
    const auto items = Items();
    ASSERT_EQ(items.size(), 1u) << t;
    if (items[0].find("PROMPT") != std::string::npos) ++prompt;
    if (items[0] == "[FF8020FF 14x14 24,48 " + std::to_string(t / 114) + "]") ++number;
  }
  EXPECT_EQ(prompt, 31);
  EXPECT_EQ(number, 29);

  // Items D and G wait for the countdown to start; nothing while catching up.
  for (int32_t t : {-1, -31}) {
    Set(0, port::kTimer, t);
    CallCdecl(sub_000592A0, {PortRecord(0), 0, 0});
  }
  // A timer of 600 would otherwise write an item, so the silence comes from the word each step
  // changes. The catch-up and follow-up words are put back before the next one is tried; left set,
  // they would hide its effect.
  guest::Write32(kCatchUp, 1);
  Set(0, port::kTimer, 600);
  CallCdecl(sub_000592A0, {PortRecord(0), 0, 0});
  Write(sub_00058BA0, 0);
  guest::Write32(kCatchUp, 0);
  SetWord(kFollowUp, 5);
  CallCdecl(sub_000592A0, {PortRecord(0), 0, 0});
  SetWord(kFollowUp, 4);
  SetHalf(kPauseWord, 15);
  CallCdecl(sub_000592A0, {PortRecord(0), 0, 0});
  EXPECT_TRUE(Items().empty());
}

TEST_F(StatusTest, TheDisplayIsReducedWhileTheRoundIsUnderWay) {
  SetState(0, kCountdown);
  SetState(1, kCountdown);
  Set(0, port::kTimer, 600);
  CallCdecl(sub_00059610, {PortRecord(0), 0});
  EXPECT_THAT(Items(), ElementsAre("[C0C040FF 12x14 24,48 PROMPT]")) << "state 3 shows item D";
  // State and timer stay as they were, so this flag is what moves the display from D to B.
  SetWord(kFlags, 1);
  Set(0, port::kRankedScore, 7);
  Set(0, port::kWinsMark, 0);
  CallCdecl(sub_00059610, {PortRecord(0), 0});
  EXPECT_THAT(Items(), ElementsAre("[C0C040FF 14x14 24,48 7 WINS]"))
      << "reduced: state 3 always shows as 1, item B";
  guest::Write16(PortRecord(0), 0);
  CallCdecl(sub_00059610, {PortRecord(0), 0});
  EXPECT_TRUE(Items().empty()) << "inactive";
}

}  // namespace
