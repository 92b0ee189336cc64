#include "tests/game-pause/pause_fixture.h"

#include <cstdio>

#include "game/files/loader_flags.h"
#include "game/match_setup/setup_block.h"
#include "game/overlay/overlay.h"
#include "game/pads/pad_words.h"
#include "game/tasks/tasks.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/guest_call.h"
#include "tests/harness/game_memory_block.h"
#include "tests/harness/stand_ins.h"

// These four routines get their bodies at run time, from the harness::StandIn calls in SetUp.
STAND_IN_ROUTINE(000846A0)
STAND_IN_ROUTINE(00072740)
STAND_IN_ROUTINE(000727B0)
STAND_IN_ROUTINE(0004FCD0)

GUEST_DECLARE(00033AA0);  // memory block set-up
GUEST_DECLARE(00079530);  // GameHeapSetup (size)
GUEST_DECLARE(0007BB10);  // pause step
GUEST_DECLARE(0007BA80);  // pause installer
GUEST_DECLARE(00075D80);  // TextList create
GUEST_DECLARE(00079FF0);  // GameHeapAlloc
GUEST_DECLARE(0007A170);  // largest free
GUEST_DECLARE(000B3950);
GUEST_DECLARE(00055140);  // display options procedure
GUEST_DECLARE(00053B30);  // game options procedure  // display list make current (esi list; size)

namespace pause_test {

// One string per recorded call: the name, then the arguments in upper-case hexadecimal without a
// prefix, such as "volume FFFFFFFF".
std::vector<std::string> g_trace;
// The answer of the fake sub_00035B70; SetUp puts it back to 0.
uint32_t g_missing_pads = 0;
// Guest address of the option page whose menu procedure ran last, stored by the two spies below.
uint32_t g_page = 0;

namespace {

void Record(const X86Context& ctx, const char* name, int args) {
  std::string line = name;
  char hex[16];
  for (int i = 0; i < args; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  g_trace.push_back(line);
}

void Recorder(X86Context& ctx, const char* name, int args, uint32_t eax = 0) {
  Record(ctx, name, args);
  ctx.eax = eax;
  guest::Return(ctx);
}

// Leaves the three words as they are after a quit, so the menu that opened the screen finds the
// choice already made.
void ScriptScreen(X86Context& ctx, uint8_t*) {
  guest::Write32(kPageWord, 0);
  guest::Write8(game::files::kLoaderFlags, 0);  // loader flags: a quit chosen
  guest::Write32(0x9A5438, 0);                  // the quit word
  Recorder(ctx, "script screen", 1);
}
void ClearingWalk(X86Context& ctx, uint8_t*) {
  Recorder(ctx, "clearing walk", 1);
}
void SettingWalk(X86Context& ctx, uint8_t*) {
  Recorder(ctx, "setting walk", 1);
}
// The option pages' menu procedures, recorded on the way to the real ones.
void DisplaySpy(X86Context& ctx, uint8_t* base) {
  // The first argument is the page's data. The spy is registered for the address, while the call
  // below names the real routine directly and so does not come back here.
  g_page = guest::Arg(ctx, 0);
  sub_00055140(ctx, base);
}
void GameSpy(X86Context& ctx, uint8_t* base) {
  g_page = guest::Arg(ctx, 0);
  sub_00053B30(ctx, base);
}

// Uses Record and not Recorder because the buffer has to be filled before the guest return. The
// first argument is the destination, and sizeof includes the terminator, so eight bytes are
// written.
void NameBuilder(X86Context& ctx, uint8_t*) {
  Record(ctx, "name", 6);
  const char text[] = "preview";
  guest::WriteBytes(guest::Arg(ctx, 0), text, sizeof text);
  guest::Return(ctx);
}

}  // namespace

// Compares the start of the entry only, so a short prefix also finds longer numbers: "preset 1"
// would match "preset 10". An empty prefix matches everything.
std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_trace)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

std::vector<uint32_t> Sounds() {
  std::vector<uint32_t> out;
  for (const std::string& s : Matching("sound 300 "))
    out.push_back(std::stoul(s.substr(10), nullptr, 16));
  return out;
}

void PauseTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  g_trace.clear();
  g_missing_pads = 0;
  // The image range lives as long as the process: the game options, the
  // pause words and the pad record start each test as a fresh process has
  // them.
  guest::Fill(match_setup::kOptionsA, 0,
              match_setup::kOptionsB + match_setup::kOptionsBSize - match_setup::kOptionsA);
  // Runs from the pause word through the block pointer, whose own four bytes are the + 4. Without
  // it a handler left installed by one test would still be there in the next.
  guest::Fill(kPauseWord, 0, kBlock + 4 - kPauseWord);
  guest::Fill(kPadRecord, 0, pads::combined::kReleased - kPadRecord);
  guest::Write32(kPageWord, 0);
  guest::Write8(game::files::kLoaderFlags, 0);  // loader flags: a quit chosen
  guest::Write32(0x9A5438, 0);                  // the quit word
  // The order matters from here on: the memory block is rewound and set up, then the heap of
  // 0x200000 bytes is made, and the display list below is allocated from that heap.
  harness::RewindGameMemoryBlock();
  CallCdecl(sub_00033AA0);
  CallCdecl(sub_00079530, {0x200000});
  CallCdecl(sub_0007BE30);
  CallCdecl(sub_00075D80, {0, 64});
  list_ = CallCdecl(sub_00079FF0, {0x9C1240, 64});
  // The list goes in through esi and the buffer size as the argument. ClearOutput wipes the same
  // 0x4000 bytes, so the two numbers have to change together.
  CallCdecl(sub_000B3950, {0x4000}, {.esi = list_});
  guest::Write16(0x9BFAF8, 1);                     // pausing allowed
  guest::Write16(match_setup::kOptionsALevel, 1);  // debug level: the diagnostic menu may install
  WriteTables();
  // Every name and string table of the menus names one short text.
  WriteString(0x150F00, "V");
  // Fills 0x220 / 4 = 136 pointers. A test that cares about one name overwrites its slot
  // afterwards, in its own body.
  for (uint32_t at = 0x14D400; at < 0x14D620; at += 4) guest::Write32(at, 0x150F00);
  RegisterGuest(0x55140, DisplaySpy);
  RegisterGuest(0x53B30, GameSpy);
  harness::StandIn(0x846A0, ScriptScreen);
  harness::StandIn(0x72740, ClearingWalk);
  harness::StandIn(0x727B0, SettingWalk);
  harness::StandIn(0x4FCD0, NameBuilder);
}

// The image's tables as the tests lay them out: state 0 initialises, 1 is
// the main state, 240 and 241 end, every other state is idle; item and
// line tables map items and messages in order.
void PauseTest::WriteTables() {
  // Diagnostic pause: init, idle, main, end, end.
  Table(0x58884, {0x585CF, 0x585FB, 0x58608, 0x58847, 0x5884E});
  // The byte at the state's index gives the slot in the table above: state 240 holds 3 and goes to
  // 0x58847. The 242 bytes cover states 0 to 241, and those not listed take slot 1, the idle
  // block.
  Bytes(0x58898, 242, 1, {{0, 0}, {1, 2}, {240, 3}, {241, 4}});
  Table(0x5898C, {0x587BE, 0x587C9, 0x587D4, 0x587E3, 0x587FA});
  Table(0x53898, {0x5388D});
  Bytes(0x5389B + 1, 6, 0, {});
  Table(0x538A4, {0x53800, 0x53810, 0x53820, 0x53830, 0x53840, 0x53850, 0x53860, 0x53870});
  // Line messages start at 257, so entry 0 belongs to message 257 and entry 254 to message 511.
  // Messages 257 to 262 take slots 0 to 5, 511 takes slot 6 and the others slot 7.
  Bytes(0x537C3 + 257, 255, 7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {254, 6}});
  // Option pages: init, main, end, end, idle.
  Table(0x57C34, {0x57B60, 0x57BC0, 0x57BF6, 0x57BFD, 0x57C2C});
  // Here the idle block is the last slot, so unlisted states get 4 where the pause table above
  // gives them 1.
  Bytes(0x57C48, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  Table(0x55640, {0x55520, 0x555CD, 0x55603, 0x5560A, 0x5563A});
  Bytes(0x55654, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  Table(0x553B8, {0x55168, 0x551B2, 0x551E9, 0x5522A, 0x55261, 0x55299});
  Table(0x553D0, {0x55300, 0x55310, 0x55320, 0x55330, 0x55340, 0x55350, 0x55360, 0x55370});
  Bytes(0x552EF + 257, 255, 7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {254, 6}});
  Table(0x54254, {0x53B63, 0x53B8D, 0x53BB7, 0x53BE1, 0x53C0B, 0x53C38, 0x53C65, 0x53CA2, 0x53CDF,
                  0x53D1C, 0x53D59, 0x53DAF, 0x53DF0});
  Table(0x54288, {0x53E5C, 0x53E72, 0x53ED7, 0x53FF3, 0x5408B, 0x540DF, 0x54188, 0x541A4, 0x541C0,
                  0x541DC, 0x541F8, 0x54214, 0x54230, 0x54248, 0x5424C});
  // Filled with the default slot 14 first, then overwritten. Message 269 is entry 12 and goes to
  // 0x54230, while 511 gets slot 13.
  Bytes(0x541C3 + 257, 255, 14, {});
  for (uint8_t i = 0; i < 13; ++i) guest::Write8(0x541C3 + 257 + i, i);
  guest::Write8(0x541C3 + 511, 13);
  // Fifteen slots are written for each table although some lie closer together, so a later table
  // overwrites the tail of an earlier one: 0x543C4 keeps four slots before 0x543D4 begins. The
  // addresses have to stay in rising order, or a table would lose its first slots.
  for (uint32_t t : {0x543C4u, 0x543D4u, 0x54410u, 0x54430u, 0x54440u})
    for (uint32_t i = 0; i < 15; ++i) guest::Write32(t + 4 * i, 0x53F00 + 4 * i);
  Table(0x53A6C, {0x539E0, 0x539F0, 0x53A00, 0x53A10});
  Table(0x53B18, {0x53A90, 0x53AA0, 0x53AB0, 0x53AC0});
  // Standard pause: init, idle, main, counting, end, end.
  Table(0x55AC8, {0x557CF, 0x557F8, 0x55805, 0x55A69, 0x55A8F, 0x55A96});
  // State 2 counts here, and unlisted states are idle in slot 1.
  Bytes(0x55AE0, 242, 1, {{0, 0}, {1, 2}, {2, 3}, {240, 4}, {241, 5}});
  // Script screen and confirmation: start, main, end (close), end, idle.
  Table(0x54504, {0x54497, 0x544BD, 0x544D7, 0x544DD, 0x54500});
  Bytes(0x54518, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  Table(0x54880, {0x5463F, 0x54668, 0x54809, 0x54855, 0x54878});
  Bytes(0x54894, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  // Settings pause: init, main, idle, counting (2), second counting (3), end.
  Table(0x58404, {0x57DC2, 0x57DFC, 0x57EFA, 0x582D5, 0x58332, 0x583BE, 0x583C5});
  // Two counting states this time: 2 goes to slot 3 and 3 to slot 4, while slot 2 is the idle
  // block for unlisted states.
  Bytes(0x58420, 242, 2, {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {240, 5}, {241, 6}});
  // Settings items: 1 and 13..15 have no field; 2 is S, 3..12 the settings.
  Table(0x579A4, {0x57987, 0x55CD5, 0x55D41, 0x55D72, 0x55DA4, 0x55DD6, 0x55E07, 0x55E39, 0x55E6B,
                  0x55E9C, 0x55ECE, 0x55F00, 0x57987, 0x57987, 0x57987});
  Table(0x579E0, {0x56097, 0x562C0, 0x564FA, 0x56760, 0x56961, 0x56B62, 0x56DC8, 0x56FC9, 0x57279,
                  0x574CA, 0x576A5, 0x5608D, 0x578B0, 0x578F6, 0x5793C, 0x57982, 0x57994});
  // Slots do not follow the item order here. Message 257, for item 1, takes slot 11 at 0x5608D,
  // and message 258 takes slot 0 at 0x56097. From entry 12 on, index and slot agree again.
  Bytes(0x57923 + 257, 255, 16,
        {{0, 11},
         {1, 0},
         {2, 1},
         {3, 2},
         {4, 3},
         {5, 4},
         {6, 5},
         {7, 6},
         {8, 7},
         {9, 8},
         {10, 9},
         {11, 10},
         {12, 12},
         {13, 13},
         {14, 14},
         {254, 15}});
  // Description panel: item 1 its own text, item 2 by the value, then one
  // block each; the values pick blocks in order.
  constexpr uint32_t kPanel[] = {0x54BD6, 0x54BF9, 0x54C17, 0x54C37, 0x54C59,
                                 0x54C79, 0x54C99, 0x54CBB, 0x54CDB, 0x54CFB,
                                 0x54D1B, 0x54D3B, 0x54D9B, 0x54DFB, 0x54E17};
  guest::Write32(0x550C8, 0x54B89);
  guest::Write32(0x550CC, 0x54BBF);
  // Starts at 2 to keep the two entries set above. The fifteen item slots end at 0x550C8 + 60 =
  // 0x55104, exactly where the table by value begins, so a sixteenth would overwrite it.
  for (uint32_t i = 2; i < 15; ++i) guest::Write32(0x550C8 + 4 * i, kPanel[i]);
  for (uint32_t v = 0; v < 15; ++v) guest::Write32(0x55104 + 4 * v, kPanel[v]);
  // Option screens: init, run, finish, finish without write-back, nothing.
  Table(0x51820, {0x51400, 0x51500, 0x51600, 0x51700, 0x51800});
  Bytes(0x51834, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  Table(0x51A58, {0x51940, 0x51960, 0x51980, 0x519A0, 0x519C0});
  Bytes(0x51A6C, 242, 4, {{0, 0}, {1, 1}, {240, 2}, {241, 3}});
  // Twenty-four slots fill the space up to 0x50670, where the line table starts.
  for (uint32_t j = 0; j < 24; ++j) guest::Write32(0x50610 + 4 * j, 0x50100 + 16 * j);
  Table(0x50670, {0x50400, 0x50410, 0x50420, 0x50430, 0x50440, 0x50450, 0x50460, 0x50470});
  Bytes(0x505D7 + 257, 255, 7, {{254, 6}});
  // Twenty-four lines share six blocks in turn: message 264 is entry 7, and 7 % 6 = 1 selects
  // 0x50410. The loop ends at entry 23 and leaves the 6 for message 511 alone.
  for (uint32_t j = 0; j < 24; ++j) guest::Write8(0x505D7 + 257 + j, static_cast<uint8_t>(j % 6));
  for (uint32_t i = 0; i < 16; ++i) guest::Write32(0x50D34 + 4 * i, 0x50800 + 16 * i);
  for (uint32_t k = 0; k < 18; ++k) guest::Write32(0x50D74 + 4 * k, 0x50900 + 16 * k);
  // Slot 17 is the default and 16 belongs to message 511. The loop below then gives messages 257
  // to 272 the slots 0 to 15.
  Bytes(0x50CBB + 257, 255, 17, {{254, 16}});
  for (uint8_t i = 0; i < 16; ++i) guest::Write8(0x50CBB + 257 + i, i);
  // These tables overlap as well, so the rising order matters: 0x50ED8 keeps four slots before
  // 0x50EE8 begins.
  for (uint32_t t : {0x50EBCu, 0x50ED8u, 0x50EE8u})
    for (uint32_t i = 0; i < 8; ++i) guest::Write32(t + 4 * i, 0x50B00 + 4 * i);
  Table(0x51284, {0x51000, 0x51010, 0x51020, 0x51030, 0x51040});
  Table(0x51298, {0x51100, 0x51110, 0x51120, 0x51130, 0x51140, 0x51150, 0x51160});
  // Message 511 has no entry of its own here and falls to the default slot 6 with the other
  // unlisted ones.
  Bytes(0x511B3 + 257, 255, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  Table(0x513B4, {0x51180, 0x51190, 0x511A0, 0x51180, 0x51190});
}

// Only installs. The start block runs on the first Frame, so tests call that before pressing
// anything.
uint32_t PauseTest::Install(int32_t mode) {
  CallCdecl(sub_0007BA80, {static_cast<uint32_t>(mode)});
  return guest::Read32(kBlock);
}

void PauseTest::Port(uint32_t port, uint32_t pressed, uint32_t held, uint32_t repeat) {
  // Marks the port as set by the test. Port(0, 0) counts too, and that is how a test keeps port 0
  // silent while another port presses.
  ports_set_ |= 1u << port;
  const uint32_t pad = pads::PlayerState(port);
  guest::Write32(pad + pads::word::kRepeat, repeat);
  guest::Write32(pad + pads::word::kHeld, held);
  guest::Write32(pad + pads::word::kPressed, pressed);
}

void PauseTest::Combined(uint32_t pressed, uint32_t held, uint32_t repeat) {
  guest::Write32(pads::combined::kRepeat, repeat);
  guest::Write32(pads::combined::kHeld, held);
  guest::Write32(pads::combined::kPressed, pressed);
}

// Empties both outputs. The stream buffer is zeroed as well as rewound because Ops stops at the
// first zero byte; old operations would otherwise be read after the new ones.
void PauseTest::ClearOutput() {
  using namespace game::text_list;
  guest::Write32(kCount, 0);
  guest::Write32(kNext, guest::Read32(kArray));
  const uint32_t list = guest::Read32(game::overlay::kStreamCurrent);
  const uint32_t buffer = guest::Read32(list + game::overlay::stream::kBuffer);
  guest::Fill(buffer, 0, 0x4000);
  guest::Write32(list + game::overlay::stream::kCursor, buffer);
}

int32_t PauseTest::Frame(uint32_t pressed, uint32_t held, uint32_t repeat) {
  ClearOutput();
  Combined(pressed, held, repeat);
  // Input given to Frame alone also goes to port 0, so simple tests need no Port call. The other
  // ports stay as they are.
  if ((ports_set_ & 1) == 0) Port(0, pressed, held, repeat);
  // The result is taken from the pause step, before the call below runs.
  const int32_t word = static_cast<int32_t>(CallCdecl(sub_0007BB10, {kPadRecord}));
  CallCdecl(sub_0007BE80, {0, 30});
  // Presses last for one frame. Port sets the marks again as it clears, so ports_set_ has to be
  // reset after this loop.
  for (uint32_t p = 0; p < 4; ++p) Port(p, 0);
  ports_set_ = 0;
  return word;
}

std::vector<std::string> PauseTest::Lines() {
  using namespace game::text_list;
  std::vector<std::string> out;
  const uint32_t array = guest::Read32(kArray);
  for (int32_t i = 0; i < static_cast<int32_t>(guest::Read32(kCount)); ++i) {
    std::string s;
    for (uint32_t at = array + kEntrySize * i + kTextOffset; guest::Read8(at) != 0; ++at)
      s += static_cast<char>(guest::Read8(at));
    out.push_back(s);
  }
  return out;
}

namespace {

// A null address gives an empty string, and the length is capped at 200 so that a pointer without
// a terminator nearby cannot run on.
std::string Text(uint32_t at) {
  std::string s;
  for (; at != 0 && guest::Read8(at) != 0 && s.size() < 200; ++at)
    s += static_cast<char>(guest::Read8(at));
  return s;
}

}  // namespace

// Decodes the display stream from the start of its buffer. The readers below share and advance one
// position, so each case must consume exactly its operands, or the next byte would be taken for an
// operation.
std::vector<std::string> PauseTest::Ops() {
  std::vector<std::string> out;
  const uint32_t list = guest::Read32(game::overlay::kStreamCurrent);
  uint32_t at = guest::Read32(list + game::overlay::stream::kBuffer);
  auto u8 = [&] { return static_cast<uint32_t>(guest::Read8(at++)); };
  auto u16 = [&] {
    // Multi-byte values are stored high byte first: 12 34 reads as 0x1234. The high part is read
    // in its own statement because the operands of | have no fixed order of evaluation.
    const uint32_t v = u8() << 8;
    return v | u8();
  };
  auto u32 = [&] {
    const uint32_t v = u16() << 16;
    return v | u16();
  };
  auto s16 = [&] { return static_cast<int32_t>(static_cast<int16_t>(u16())); };
  char line[160];
  for (uint32_t op; (op = u8()) != 0;) {
    switch (op) {
      case 129:
        // The operand is the address of a string elsewhere, unlike 157, whose text stands in the
        // stream.
        out.push_back("129 " + Text(u32()));
        break;
      case 132: {
        // Read ahead of the call, since the order in which function arguments are evaluated is not
        // fixed. The other cases with two operands do the same.
        const uint32_t w = u8();
        std::snprintf(line, sizeof line, "132 %u %u", w, u8());
        out.push_back(line);
        break;
      }
      case 135:
        std::snprintf(line, sizeof line, "135 %X", u32());
        out.push_back(line);
        break;
      case 139: {
        const int32_t x = s16();
        std::snprintf(line, sizeof line, "139 %d %d", x, s16());
        out.push_back(line);
        break;
      }
      case 140:
      case 141:
        std::snprintf(line, sizeof line, "%u %u", op, u8());
        out.push_back(line);
        break;
      case 144:
      case 145:
        std::snprintf(line, sizeof line, "%u %d", op, static_cast<int32_t>(u32()));
        out.push_back(line);
        break;
      case 154: {
        const uint32_t a = u16();
        std::snprintf(line, sizeof line, "154 %u %u", a, u16());
        // Twenty more operand bytes are stepped over without being shown.
        at += 20;
        out.push_back(line);
        break;
      }
      case 155:
        out.push_back("155");
        break;
      case 156: {
        // Declarators are evaluated from left to right, so the fields come in stream order. With
        // the three bytes that follow, the operation takes 17 operand bytes. x is read unsigned
        // and printed as signed.
        const uint32_t a = u16(), x = u16(), y = u16(), d = u32(), w = u16(), h = u16();
        const uint32_t g = (u8() << 16) | (u8() << 8);
        std::snprintf(line, sizeof line, "156 %u %d %u %u %u %u %u", a, static_cast<int16_t>(x), y,
                      d, w, h, g | u8());
        out.push_back(line);
        break;
      }
      case 157: {
        const std::string s = Text(at);
        // Steps over the text and its terminator. This counts on the text fitting the
        // 200-character limit of Text.
        at += static_cast<uint32_t>(s.size()) + 1;
        out.push_back("157 " + s);
        break;
      }
      case 158:
        std::snprintf(line, sizeof line, "158 %d", s16());
        out.push_back(line);
        break;
      default:
        std::snprintf(line, sizeof line, "op %u?", op);
        out.push_back(line);
        // The operand length of an unknown operation is not known, so decoding cannot go on; the
        // last entry names it.
        return out;
    }
  }
  return out;
}

void PauseTest::Table(uint32_t address, std::initializer_list<uint32_t> entries) {
  WriteTable(address, entries);
}

void PauseTest::Bytes(uint32_t address, uint32_t count, uint8_t other,
                      std::initializer_list<std::pair<uint32_t, uint8_t>> at) {
  // Sets all entries to the default, then places the exceptions, whose indices count from address
  // and not from message 0.
  guest::Fill(address, other, count);
  for (const auto& [i, v] : at) guest::Write8(address + i, v);
}

uint32_t PauseTest::FreeSize() {
  // Asks about the heap the display list was allocated from; a test compares two readings to see
  // that a block was given back.
  return CallCdecl(sub_0007A170, {0x9C1240});
}

}  // namespace pause_test

// Recording fakes of the calls the menus make into sound, display and pads.
using pause_test::g_trace;
namespace {
// Records and returns in one step for the fakes below. They are linked in place of the real
// routines, so they need no binding in SetUp.
void Rec(X86Context& ctx, const char* name, int args, uint32_t eax = 0) {
  std::string line = name;
  char hex[16];
  for (int i = 0; i < args; ++i) {
    std::snprintf(hex, sizeof hex, " %X", guest::Arg(ctx, i));
    line += hex;
  }
  g_trace.push_back(line);
  ctx.eax = eax;
  guest::Return(ctx);
}
}  // namespace
extern "C" void sub_000C2CF0(X86Context& ctx, uint8_t*) {
  // The second of the four arguments is the one Sounds reads back.
  Rec(ctx, "sound", 4, 1);
}
extern "C" void sub_000C1A30(X86Context& ctx, uint8_t*) {
  Rec(ctx, "volume", 1);
}
extern "C" void sub_0007B700(X86Context& ctx, uint8_t*) {
  // The answer 0x5E7 stands for the preset in force before. The resume test expects it to come
  // back as "preset 5E7" when the countdown ends.
  Rec(ctx, "preset", 1, 0x5E7);
}
extern "C" void sub_0007B600(X86Context& ctx, uint8_t*) {
  Rec(ctx, "stop vibration", 0);
}
extern "C" void sub_0007B5C0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "vibration", 2);
}
extern "C" void sub_000C05F0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "ramp", 4);
}
extern "C" void sub_000C0570(X86Context& ctx, uint8_t*) {
  Rec(ctx, "record word", 1);
}
extern "C" void sub_000C0530(X86Context& ctx, uint8_t*) {
  Rec(ctx, "record flags", 2);
}
extern "C" void sub_0007AD70(X86Context& ctx, uint8_t*) {
  Rec(ctx, "mode word", 1);
}
extern "C" void sub_000269E0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "present block", 1);
}
extern "C" void sub_00035B70(X86Context& ctx, uint8_t*) {
  // Answers from the variable without recording, so the query does not show up in the traces tests
  // compare.
  ctx.eax = pause_test::g_missing_pads;
  guest::Return(ctx);
}
extern "C" void sub_00074FC0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "resource walk", 1);
}
extern "C" void sub_00072870(X86Context& ctx, uint8_t*) {
  Rec(ctx, "instance", 1);
}
extern "C" void sub_00012ED0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "class walk", 3);
}
extern "C" void sub_00016D00(X86Context& ctx, uint8_t*) {
  Rec(ctx, "pool report", 0);
}
extern "C" void sub_0007C0B0(X86Context& ctx, uint8_t*) {
  Rec(ctx, "task walk", 0);
}
