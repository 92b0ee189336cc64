// Each active port's status text in its upper corner while a match runs: a
// prompt, its results, or the continue offer and its count, chosen by the
// port's state and a 60-frame blink through tables of the game image. All
// texts and formats are strings of the game image; the writers choose,
// format and place them in the current display list.
#include <algorithm>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "game/render_device/locals.h"
#include "runtime/cpu/image_table.h"
#include "runtime/hle/crt/printf.h"

using namespace match_setup;

namespace {

// Placement.
constexpr uint32_t kPort0X = 24, kOtherPortsX = 376, kStatusY = 48;
constexpr uint32_t kNarrowShift = 20;  // 12-wide texts of ports 1..3

// Colours.
constexpr uint32_t kOrange = 0xFF8020FF, kYellow = 0xC0C040FF, kGreen = 0x40FF40FF,
                   kRed = 0xFF4040FF, kWhite = 0xFFFFFFFF;

// Texts and formats of the game image.
constexpr uint32_t kPromptText = 0x143E30;
constexpr uint32_t kOneCountFormat = 0x143E40, kCountFormat = 0x143E50, kJoinText = 0x143E64;
constexpr uint32_t kStageFormatA = 0x143E70, kStageFormatB = 0x143E7C;
constexpr uint32_t kFinalStageFormat = 0x143E88, kSpecialStageFormat = 0x143E94;
constexpr uint32_t kOneWinFormat = 0x143EA4, kWinsFormat = 0x143EB0;
constexpr uint32_t kLongTimeFormat = 0x143EC0, kShortTimeFormat = 0x143ED8;
constexpr uint32_t kCountdownFormat = 0x143EF0;
constexpr uint32_t kContinueText = 0x143F00, kOfferText = 0x143F0C, kLeftText = 0x143F20;
constexpr uint32_t kTextBytes = 256;

constexpr int32_t kMaxCount = 999, kMaxWins = 9999;
constexpr int32_t kMaxShownSeconds = 5999;
constexpr int32_t kCountdownDigit = 114;
constexpr int32_t kBlinkFrames = 60, kBlinkFirstPart = 30;
constexpr int32_t kShownFollowUp = 4;
constexpr int16_t kPauseShowsNothing = 15;
constexpr int32_t kResultsMode = 2;
constexpr uint32_t kLastStageMode = 13;
constexpr uint32_t kNoTimePhase = 6;

// The message record's +8 word; false while there is no record.
constexpr uint32_t kMessageWord = 8;

constexpr auto kReducedRules =
    guest::JumpTable::Ranked("reduced status rules", 0x59430, 4, 0x592A0, 0x59430);
constexpr auto kFirstItems = guest::JumpTable::Ranked("status items", 0x59440, 4, 0x592A0, 0x59430);
constexpr auto kSecondItems =
    guest::JumpTable::Ranked("blinking status items", 0x59450, 4, 0x592A0, 0x59430);
constexpr auto kStageTexts = guest::JumpTable::Ranked("stage texts", 0x58EB0, 4, 0x58D50, 0x58EB0);
constexpr uint32_t kStageTextBytes = 0x58EC0;
enum { kIfPlayingOne, kAlways };
enum { kStageA, kStageB, kNoStage, kFixedStage };

uint32_t MessageRecord() {
  return guest::Read32(kMatchRecord);
}
int32_t MessageWord() {
  const uint32_t record = MessageRecord();
  return record != 0 ? Word(record + kMessageWord) : 0;
}
bool MessageBetween(int32_t low, int32_t high) {
  const int32_t w = MessageWord();
  return MessageRecord() != 0 && w >= low && w <= high;
}
int32_t Mode() {
  return Word(kMode);
}
bool Flag(uint32_t record, uint16_t bit) {
  return (PortFlags(record) & bit) != 0;
}
bool Port0(uint32_t record) {
  return PortNumber(record) == 0;
}
uint32_t PlayingPorts(X86Context& ctx) {
  return guest::Call(ctx, sub_00040A90, {0});
}

// The colour, cell and place of a text; the item brackets it with 145 and
// 144, the time line does not.
void WriteText(X86Context& ctx, uint32_t text, uint32_t x, uint32_t y, uint32_t width,
               uint32_t height, uint32_t colour, bool item = true) {
  if (item) guest::Call(ctx, sub_000B4230, {1});
  guest::Call(ctx, sub_000B3DE0, {colour});
  guest::Call(ctx, sub_000B3CA0, {width, height});
  guest::Call(ctx, sub_000B3FA0, {x, y});
  guest::Call(ctx, sub_000B3AB0, {text});
  if (item) guest::Call(ctx, sub_000B41D0, {0xFFFFFFFEu});
}

// Formats into a buffer on the guest stack and writes the result.
void WriteFormatted(X86Context& ctx, uint32_t format, std::initializer_list<int32_t> values,
                    uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t colour,
                    bool item = true) {
  game::render_device::Locals text(ctx, kTextBytes);
  uint32_t v[3] = {};
  uint32_t n = 0;
  for (int32_t value : values) v[n++] = static_cast<uint32_t>(value);
  guest::Call(ctx, sub_000E3B06, {text.at(), format, v[0], v[1], v[2]});
  WriteText(ctx, text.at(), x, y, width, height, colour, item);
}

void Writer(X86Context& ctx, X86Function writer, uint32_t record, uint32_t x) {
  guest::Call(ctx, writer, {record, x, kStatusY, 0});
}

}  // namespace

// (text, x, y, width, height, colour): one text item.
GUEST_FUNCTION(000589D0) {
  WriteText(ctx, guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3),
            guest::Arg(ctx, 4), guest::Arg(ctx, 5));
  guest::Return(ctx);
}

// (record, x, y): the prompt.
GUEST_FUNCTION(00058BA0) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  if (MessageWord() != 0 && Mode() == kResultsMode)
    WriteText(ctx, kPromptText, x, y, 14, 14, kYellow);
  else
    WriteText(ctx, kPromptText, Port0(record) ? x : x + kNarrowShift, y, 12, 14, kYellow);
  guest::Return(ctx);
}

// (record, x, y): the first joiner's ranked count, or the join text.
GUEST_FUNCTION(00058C50) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  if (Flag(record, port_flag::kNoStatus)) return guest::Return(ctx);
  if (Flag(record, port_flag::kFirstJoiner)) {
    const int32_t count = Word(record + port::kRankedCount);
    if (count == 1)
      WriteFormatted(ctx, kOneCountFormat, {}, x, y, 14, 14, kOrange);
    else if (count >= 2)
      WriteFormatted(ctx, kCountFormat, {std::min(count, kMaxCount)}, x, y, 14, 14, kOrange);
  } else if (Mode() == kResultsMode) {
    WriteText(ctx, kJoinText, Port0(record) ? x + 120 : x + 25, y, 10, 14, kOrange);
  }
  guest::Return(ctx);
}

// (record, x, y): the stage number, or a fixed stage text.
GUEST_FUNCTION(00058D50) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  const uint32_t mode = guest::Read32(kMode);
  if (MessageRecord() == 0 || Flag(record, port_flag::kNoStatus) || MessageBetween(7, 12) ||
      mode > kLastStageMode)
    return guest::Return(ctx);
  const int32_t stage = Word(kStageCounter) + 1;
  const uint32_t index = guest::ByteTableEntry(kStageTextBytes, mode);
  switch (kStageTexts.Case(index)) {
    case kStageA:
      WriteFormatted(ctx, kStageFormatA, {stage}, x, y, 14, 14, kGreen);
      break;
    case kStageB:
      WriteFormatted(ctx, kStageFormatB, {stage}, x, y, 14, 14, kGreen);
      break;
    case kNoStage:
      break;
    case kFixedStage:
      if (guest::Call(ctx, sub_00040A40) != 0)
        guest::Call(ctx, sub_000589D0, {kSpecialStageFormat, x, y, 14, 14, kGreen, 0});
      else if (guest::Call(ctx, sub_00040A00) != 0)
        guest::Call(ctx, sub_000589D0, {kFinalStageFormat, x, y, 12, 14, kGreen, 0});
      else
        WriteFormatted(ctx, kStageFormatB, {stage}, x, y, 14, 14, kGreen);
      break;
    default:
      return kStageTexts.Jump(ctx, index);
  }
  guest::Return(ctx);
}

// (record, x, y): the wins over the port's mark.
GUEST_FUNCTION(00058ED0) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  const int32_t wins = Word(record + port::kRankedScore) - Word(record + port::kWinsMark);
  if (wins == 1)
    WriteFormatted(ctx, kOneWinFormat, {}, x, y, 14, 14, kYellow);
  else if (wins >= 2)
    WriteFormatted(ctx, kWinsFormat, {std::min(wins, kMaxWins)}, x, y, 14, 14, kYellow);
  guest::Return(ctx);
}

// (record, x, y): the stage, then the ranked time as minutes, seconds and
// hundredths.
GUEST_FUNCTION(00058F70) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  if (Flag(record, port_flag::kNoStatus) || guest::Read32(kPhase) == kNoTimePhase)
    return guest::Return(ctx);
  guest::Call(ctx, sub_00058D50, {record, x, y});
  const int32_t mode = Mode();
  const int32_t t = Word(record + port::kRankedTime);
  if (guest::Call(ctx, sub_00040A40) != 0 || mode == 2 || mode == 5 || mode == 9 ||
      MessageRecord() == 0 || MessageBetween(6, 12) || t == 0)
    return guest::Return(ctx);
  const int32_t hundredths = (t % 60) * 100 / 60;
  const int32_t seconds = t / 60, minutes = seconds / 60;
  if (seconds >= -59 && seconds <= 59) {
    WriteFormatted(ctx, kShortTimeFormat, {seconds % 60, hundredths}, x, y, 14, 14, kWhite, false);
  } else if (seconds > kMaxShownSeconds) {
    WriteFormatted(ctx, kLongTimeFormat, {99, 59, 99}, x, y, 14, 14, kWhite, false);
  } else {
    WriteFormatted(ctx, kLongTimeFormat, {minutes, seconds % 60, hundredths}, x, y, 14, 14, kWhite,
                   false);
  }
  guest::Return(ctx);
}

// (record, x, y): the continue countdown's number.
GUEST_FUNCTION(000590B0) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  WriteFormatted(ctx, kCountdownFormat, {Word(record + port::kTimer) / kCountdownDigit}, x, y, 14,
                 14, kOrange);
  guest::Return(ctx);
}

// (record, x, y): the continue text.
GUEST_FUNCTION(00059130) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  WriteText(ctx, kContinueText, Port0(record) ? x + 115 : x + 25, y, 10, 14, kOrange);
  guest::Return(ctx);
}

// (record, x, y): the continue offer, or the text of a port that just left.
GUEST_FUNCTION(000591B0) {
  const uint32_t record = guest::Arg(ctx, 0), x = guest::Arg(ctx, 1), y = guest::Arg(ctx, 2);
  if (Flag(record, port_flag::kLeftAfterCountdown))
    WriteText(ctx, kLeftText, x, y, 14, 14, kRed);
  else if (MessageWord() != 0 && Mode() == kResultsMode)
    guest::Call(ctx, sub_000589D0, {kOfferText, x, y, 14, 14, kOrange, 0});
  else
    WriteText(ctx, kOfferText, Port0(record) ? x : x + kNarrowShift, y, 12, 14, kOrange);
  guest::Return(ctx);
}

// (record, reduced, w): picks the port's item by its state and the blink.
GUEST_FUNCTION(000592A0) {
  const uint32_t record = guest::Arg(ctx, 0), reduced = guest::Arg(ctx, 1);
  if (Word(kFollowUp) == 0 || Half(kPauseWord) == kPauseShowsNothing) return guest::Return(ctx);
  const uint32_t x = Port0(record) ? kPort0X : kOtherPortsX;
  const int16_t state = StateOf(record);
  uint32_t d = static_cast<uint32_t>(static_cast<int32_t>(state));
  if (reduced != 0 && state >= 0 && state <= 3) {
    switch (kReducedRules.Case(d)) {
      case kIfPlayingOne:
        if (PlayingPorts(ctx) != 1) d = 1;
        break;
      case kAlways:
        d = 1;
        break;
      default:
        return kReducedRules.Jump(ctx, d);
    }
  }
  const int32_t timer = Word(record + port::kTimer);
  const int32_t r = timer % kBlinkFrames;
  if (Word(kFollowUp) != kShownFollowUp || d > 3) return guest::Return(ctx);
  const bool first = r <= kBlinkFirstPart;
  const guest::JumpTable& items = first ? kFirstItems : kSecondItems;
  const int c = items.Case(d);
  if (c == guest::JumpTable::kUnknown) return items.Jump(ctx, d);
  const bool results = Mode() == kResultsMode;
  switch (first ? c : (c == 0 ? 0 : c + 3)) {
    case 0:  // A
      if (results) Writer(ctx, sub_00059130, record, x);
      break;
    case 1:  // B
      Writer(ctx, PlayingPorts(ctx) == 1 ? sub_00058F70 : sub_00058ED0, record, x);
      break;
    case 2:  // C
      if (results) Writer(ctx, sub_00058BA0, record, x);
      break;
    case 3:  // D
      if (timer >= 0) Writer(ctx, sub_00058BA0, record, x);
      break;
    case 4:  // E
      if (results) Writer(ctx, sub_000591B0, record, x);
      break;
    case 5:  // F
      Writer(ctx, PlayingPorts(ctx) == 1 ? sub_00058F70 : sub_00058C50, record, x);
      break;
    default:  // G
      if (timer >= 0) Writer(ctx, sub_000590B0, record, x);
      break;
  }
  guest::Return(ctx);
}

// (record, w): the port's status, reduced while the set-up holds back or
// another port counts down alone.
GUEST_FUNCTION(00059610) {
  const uint32_t record = guest::Arg(ctx, 0), w = guest::Arg(ctx, 1);
  if (!Active(record)) return guest::Return(ctx);
  const bool reduced = (guest::Read8(kFlags) & flag::kRoundUnderWay) != 0 ||
                       (StateOf(record) != kCountdown && guest::Call(ctx, sub_00040B40) == 1) ||
                       guest::Call(ctx, sub_00040A40) != 0 || guest::Call(ctx, sub_00040A60) != 0;
  guest::Call(ctx, sub_000592A0, {record, reduced ? 1u : 0u, w});
  guest::Return(ctx);
}
