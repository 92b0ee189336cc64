// The text menu's pages on a title built with --text-menus. Nothing in the
// game sets the text menu's mode bits, subject port or text cursor; a
// script sets them through its operands, as the game's own scripts could.
// Port 0's character program, once it has taken its place, runs the
// commands that open pages with the mode bits set three ways: collecting
// (each page appends its line to a text buffer of the title's), in list mode
// (each page looks its key up and goes on), and interactively (each page
// waits out the start delay and runs its own frames until the close button,
// B, is pressed). The pages: the part page of the node-effect command, the
// record page of the script timings, the trace pages of the state skip, the
// sound command and the parameter words, and the bit-field watch of the 32-bit
// or on the actor's +300 word. Before them the program prints three lines
// through the text-list family's prints with leading words, one with a
// colour code. At the end it clears the mode bits, clears four words of a
// scratch record and asks for a mode change through the user-interface
// family.
#include "tests/title/text_menu_script.h"

#include <bit>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/actors/actor_record.h"
#include "tests/title/script_tables.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;
namespace a = game::actors;

// The text menu's state.
// A register holds the state's address (the block forms name other
// blocks); the words by their offsets from it.
constexpr uint32_t kState = 0x9C13A8;
constexpr int32_t kMode = 0x9C13AC - kState, kCached560 = 0x9C13B0 - kState,
                  kTextCursor = 0x9C18C4 - kState;
const Operand kStateRegister = R(13);
constexpr uint32_t kActor560 = 560, kActorBits = 300;
constexpr uint32_t kCollectBytes = 4096;
// Mode bits: the value pages, list mode, collecting while following +560.
constexpr uint32_t kValuePages = 0x01, kListMode = 0x02, kCollectFollowing = 0x20;

// The commands that open pages.
constexpr uint32_t kFieldFamily = 0xD40E0, kPartEffect = 0xD41E3, kTimings = 0xD445E;
constexpr uint32_t kStateSkip = 0xD5A63, kSounds = 0xD734B, kParameterWords = 0xD729D;
// A selector no case takes: the state skip and the sound command then only
// call their pages (whose kind tables it is outside of too); 5 is the
// parameter words' case that stores nothing.
constexpr uint8_t kNoCase = 100, kStoreNothing = 5;
constexpr int16_t kRightArm = 4, kRadius = 30, kNoTiming = -1;

// The text-list family's prints with one, two and three leading words
// (inline formats), and their second-level tables.
constexpr uint32_t kTextFamily = 0xCADA0, kColourPrint = 0xCAF82, kScaledPrint = 0xCB085,
                   kScaledColourPrint = 0xCB197;
struct PrintTable {
  uint32_t table;
  uint32_t bodies[4];
};
constexpr PrintTable kPrintTables[] = {{0xCB2EC, {0xCAF98, 0xCAFD8, 0xCB010, 0xCB048}},
                                       {0xCB2FC, {0xCB09B, 0xCB0E9, 0xCB12B, 0xCB153}},
                                       {0xCB30C, {0xCB1AD, 0xCB1FF, 0xCB227, 0xCB272}}};
constexpr uint8_t kInlineFormat = 0;

// The user-interface family: clear four words of a record, ask for a mode
// change.
constexpr uint32_t kUiFamily = 0xD1C10, kClearFour = 0xD2978, kModeChange = 0xD29BA;

// The watch page's sub-op tables (collect, list, page loop): a byte per
// sub-op of the 32-bit family and six bodies each.
struct WatchTable {
  uint32_t bytes, jumps;
  uint32_t bodies[6];
};
constexpr WatchTable kWatchTables[] = {
    {0x45182, 0x4516C, {0x44A90, 0x44AA4, 0x44AB0, 0x44AC4, 0x44AD8, 0x44AF2}},
    {0x451AA, 0x45194, {0x44BDC, 0x44C01, 0x44C26, 0x44C4B, 0x44C70, 0x44CDC}},
    {0x451D2, 0x451BC, {0x44F55, 0x44F95, 0x44FD5, 0x45012, 0x4504F, 0x45092}}};
constexpr uint32_t kFirstWatchedSubOp = 2, kLastWatchedSubOp = 15;
// The bodies by operation: A = B, A and not B, A and B, A or B, A xor B.
constexpr uint32_t kInt32Bodies[5] = {0xC5A41, 0xC5AD1, 0xC5D5B, 0xC5D90, 0xC5DD0};
constexpr uint8_t kNoLine = 5;

constexpr uint32_t kBitNames = 0x14D078;

// HexDigitValue's classes: digits, small and capital letters a to f, the rest.
constexpr uint32_t kHexClasses = 0x76268, kHexCases = 0x76258, kHexRoutine = 0x76230;
constexpr uint8_t kDigit = 0, kSmall = 1, kCapital = 2, kNotHex = 3;

// The text list's stroke font: the digits as seven-segment figures and the
// letters as strokes on a grid of eighths (columns 1 to 5 and rows 0 to 8
// of the text's scale), the signs' glyphs empty. Points are a column in the
// high four bits, a row in the low four; 255 ends a glyph, so a glyph has
// at most six strokes.
constexpr uint32_t kStrokes = 0x14E0F0, kStrokeBytes = 13, kStrokeGlyphs = 50;
constexpr uint32_t kStrokeUnit = 0x140DA8, kUnsetPen = 0x1447D0;
constexpr uint8_t kEnd = 0xFF;
constexpr uint8_t Point(uint8_t column, uint8_t row) {
  return static_cast<uint8_t>(column << 4 | row);
}
void WriteStrokeFont() {
  using Stroke = std::pair<uint8_t, uint8_t>;
  const auto line = [](uint8_t c1, uint8_t r1, uint8_t c2, uint8_t r2) {
    return Stroke{Point(c1, r1), Point(c2, r2)};
  };
  const Stroke top = line(1, 0, 5, 0), mid = line(1, 4, 5, 4), bottom = line(1, 8, 5, 8),
               left = line(1, 0, 1, 8), right = line(5, 0, 5, 8), upper_left = line(1, 0, 1, 4),
               upper_right = line(5, 0, 5, 4), lower_left = line(1, 4, 1, 8),
               lower_right = line(5, 4, 5, 8);
  const std::vector<std::vector<Stroke>> glyphs = {
      // 0..9
      {top, bottom, left, right},
      {right},
      {top, upper_right, mid, lower_left, bottom},
      {top, mid, bottom, right},
      {upper_left, mid, right},
      {top, upper_left, mid, lower_right, bottom},
      {top, left, bottom, mid, lower_right},
      {top, right},
      {top, bottom, mid, left, right},
      {top, upper_left, mid, bottom, right},
      // A..Z
      {line(1, 8, 3, 0), line(3, 0, 5, 8), line(2, 4, 4, 4)},
      {left, line(1, 0, 4, 0), line(4, 0, 4, 4), mid, lower_right, bottom},
      {top, left, bottom},
      {left, line(1, 0, 4, 0), line(4, 0, 5, 2), line(5, 2, 5, 6), line(5, 6, 4, 8),
       line(4, 8, 1, 8)},
      {left, top, line(1, 4, 4, 4), bottom},
      {left, top, line(1, 4, 4, 4)},
      {top, left, bottom, lower_right, line(5, 4, 3, 4)},
      {left, right, mid},
      {line(3, 0, 3, 8), line(2, 0, 4, 0), line(2, 8, 4, 8)},
      {right, line(5, 8, 1, 8), line(1, 8, 1, 6)},
      {left, line(5, 0, 1, 4), line(1, 4, 5, 8)},
      {left, bottom},
      {left, right, line(1, 0, 3, 4), line(3, 4, 5, 0)},
      {left, right, line(1, 0, 5, 8)},
      {top, bottom, left, right},
      {left, top, upper_right, mid},
      {top, bottom, left, right, line(3, 5, 5, 8)},
      {left, top, upper_right, mid, line(3, 4, 5, 8)},
      {top, upper_left, mid, lower_right, bottom},
      {top, line(3, 0, 3, 8)},
      {left, right, bottom},
      {line(1, 0, 3, 8), line(3, 8, 5, 0)},
      {left, right, line(1, 8, 3, 4), line(3, 4, 5, 8)},
      {line(1, 0, 5, 8), line(5, 0, 1, 8)},
      {line(1, 0, 3, 4), line(5, 0, 3, 4), line(3, 4, 3, 8)},
      {top, line(5, 0, 1, 8), bottom},
  };
  PutFloat(kStrokeUnit, 1.0f / 8.0f);
  // The pen position the prints write for "unset" (an entry so marked goes
  // on where the one before it ended); the collision's nearest search reads
  // the same word as the farthest distance it takes.
  PutFloat(kUnsetPen, 10000.0f);
  for (uint32_t n = 0; n < kStrokeGlyphs; ++n) {
    Bytes record(kStrokeBytes, kEnd);
    if (n < glyphs.size()) {
      if (2 * glyphs[n].size() >= kStrokeBytes) throw std::runtime_error("stroke glyph too long");
      uint32_t i = 0;
      for (const Stroke& s : glyphs[n]) {
        record[i++] = s.first;
        record[i++] = s.second;
      }
    }
    PutBytes(kStrokes + kStrokeBytes * n, record);
  }
}

// The page texts. Besides the digits the text list draws points ('.') on
// this title, so the lines that frame a page are made of them.
void WritePageTexts() {
  const std::string rule = "............\n", marked = ". ..........\n";
  PutString(0x141BF8, "%d");
  // Page 1: titles, the fixed line, the row's formats.
  PutString(0x141C14, rule);
  PutString(0x141C30, marked);
  PutString(0x141C04, "\n");
  PutString(0x141BE8, " %d\n");
  PutString(0x141BFC, "%d ");
  PutString(0x141BF4, "\n");
  PutString(0x141C68, "part %d %d\n");
  PutString(0x141C4C, "part %d %d");
  // Page 9.
  PutString(0x14222C, rule);
  PutString(0x142244, marked);
  PutString(0x142214, "\n");
  PutString(0x14227C, "timings %d %d\n");
  PutString(0x14225C, "timings %d %d");
  PutString(0x142044, " ");
  PutString(0x141D94, "\n");
  // Page 12's lines.
  PutString(0x14258C, "words %d %d %d %d\n");
  PutString(0x142574, "words %d %d %d %d");
  // The watch page: titles, the operation's line, the selected bit, the grid.
  PutString(0x1425B4, rule);
  PutString(0x1425C4, marked);
  PutString(0x142638, "or %s\n");
  PutString(0x1425E4, "or %s");
  PutString(0x1425AC, "%s\n");
  PutString(0x1425A4, "%s ");
  PutString(0x142684, " ");
  PutString(0x142678, "\n");
  // Every bit of the +300 word is named by a point.
  const uint32_t name = Room(2);
  PutString(name, ".");
  for (uint32_t bit = 0; bit < 32; ++bit) Put32(kBitNames + 4 * bit, name);
}

void WriteTables() {
  for (const PrintTable& t : kPrintTables)
    for (uint32_t i = 0; i < 4; ++i) Put32(t.table + 4 * i, t.bodies[i]);
  for (const WatchTable& t : kWatchTables) {
    for (uint32_t i = 0; i < 6; ++i) Put32(t.jumps + 4 * i, t.bodies[i]);
    // Only sub-ops 2 to 15 are looked up; the table's first two bytes lie
    // in the jump table before it.
    Bytes lines(kLastWatchedSubOp + 1 - kFirstWatchedSubOp, kNoLine);
    for (uint8_t op = 0; op < 5; ++op) {
      const uint8_t sub_op = ScriptTables().SubOp(kInt32Family, kInt32Bodies[op]);
      if (sub_op >= kFirstWatchedSubOp && sub_op <= kLastWatchedSubOp)
        lines[sub_op - kFirstWatchedSubOp] = op;
    }
    PutBytes(t.bytes + kFirstWatchedSubOp, lines);
  }
  Bytes classes(103, kNotHex);
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<uint8_t>(c)] = kDigit;
  for (char c = 'a'; c <= 'f'; ++c) classes[static_cast<uint8_t>(c)] = kSmall;
  for (char c = 'A'; c <= 'F'; ++c) classes[static_cast<uint8_t>(c)] = kCapital;
  PutBytes(kHexClasses, classes);
  WriteRankedTable(kHexCases, kHexRoutine, {0, 1, 2, 3});
  WritePageTexts();
  WriteStrokeFont();
}

// A text-list print with `leading` words before its inline format.
void PrintWith(ScriptImage& img, uint32_t body, std::initializer_list<uint32_t> leading,
               const std::string& format) {
  RawCommand(img, kTextFamily, body, kInlineFormat, 0, {});
  for (uint32_t w : leading) img.Word(w);
  img.String(format);
}

uint32_t F(float v) {
  return std::bit_cast<uint32_t>(v);
}

// The commands that open the pages, in one pass.
void OpenPages(ScriptImage& img, const Operand& actor) {
  const uint8_t b = static_cast<uint8_t>(actor.number);
  RawCommand(img, kFieldFamily, kPartEffect, 0, b, {kRightArm, kRadius, 0, 0});
  RawCommand(img, kFieldFamily, kTimings, 0, b, {0, kNoTiming});
  RawCommand(img, kActorFamily, kStateSkip, kNoCase, 0, {});
  RawCommand(img, kActorFamily, kSounds, kNoCase, 0, {0, 0});
  RawCommand(img, kActorFamily, kParameterWords, kStoreNothing, 0, {0, 0, 0, 0});
  img.Op(kInt32Family, kOr, At(actor, kActorBits), Imm(0));
}

void SetMode(ScriptImage& img, const Operand& actor, uint32_t mode) {
  img.Op(kWordFamily, kAssign, Disp(kStateRegister, kCached560), At(actor, kActor560));
  img.Op(kWordFamily, kAssign, Disp(kStateRegister, kMode), Imm(mode));
}

}  // namespace

void TextMenuPages(ScriptImage& img, const Operand& actor) {
  if (!Chosen().text_menus) return;
  static const uint32_t s_collected = Room(kCollectBytes);
  static const uint32_t s_scratch = Room(256);
  WriteTables();

  const Label pages = img.NewLabel(), done = img.NewLabel();
  Compare(img, At(actor, a::kActorPort), 0);
  Branch(img, pages, done);
  img.Bind(pages);
  PrintWith(img, kColourPrint, {0xFF00FFFFu}, "\\cFF8000-.-.-");
  PrintWith(img, kScaledPrint, {F(9.0f), F(12.0f)}, "..--..");
  PrintWith(img, kScaledColourPrint, {0xFFFFFF00u, F(9.0f), F(12.0f)}, "\\c00ff80--..--");

  img.Op(kWordFamily, kAssign, kStateRegister, Imm(kState));
  img.Op(kWordFamily, kAssign, Disp(kStateRegister, kTextCursor), Imm(s_collected));
  SetMode(img, actor, kValuePages | kCollectFollowing);
  OpenPages(img, actor);
  SetMode(img, actor, kValuePages | kListMode);
  OpenPages(img, actor);
  SetMode(img, actor, kValuePages);
  OpenPages(img, actor);
  img.Op(kWordFamily, kAssign, Disp(kStateRegister, kMode), Imm(0));

  img.Op(kUiFamily, kClearFour, Imm(s_scratch), Imm(0));
  img.Op(kUiFamily, kModeChange, Imm(s_scratch), Imm(0));
  img.Bind(done);
}

}  // namespace title
