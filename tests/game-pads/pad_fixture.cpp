/*
 * Runs the game's pad code against four controllers held in host memory. SetUp clears the guest
 * memory that outlives a test, installs the fakes and writes the tables and constants the code
 * reads; Start then connects the first controllers and calls the pad set-up. After that a test
 * changes g_pads, or calls Plug or Pull, and nothing reaches the guest until Frame or Poll runs.
 * Results come back through the player records in guest memory and through the recorded sounds,
 * prints and motor calls, which are emptied before each test.
 */
#include "tests/game-pads/pad_fixture.h"

#include "game/match_setup/setup_block.h"
#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/pads/pause.h"
#include "game/pads/player_ports.h"
#include "game/pads/vibration.h"
#include "game/tasks/broadcast.h"
#include "game/tasks/tasks.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "tests/game-core/fake_heap.h"
#include "tests/harness/stand_ins.h"

// These four addresses get a host fake in SetUp, two for sound and two for the text list.
STAND_IN_ROUTINE(000C2900)
STAND_IN_ROUTINE(000C2CF0)
STAND_IN_ROUTINE(00076200)
STAND_IN_ROUTINE(00075ED0)

GUEST_DECLARE(0007B980);

namespace padtest {

// Shared by the tests and SourcePoll. A test writes a pad here, and the next poll hands the guest
// code a copy.
input::Pad g_pads[4];
std::vector<Sound> g_sounds;
std::vector<uint32_t> g_printed;
std::vector<Motor> g_motors;
int g_text_clears = 0, g_sound_services = 0;

namespace {

input::Pad SourcePoll(int port) {
  // A port outside 0 to 3 gets a default pad, so the array is never read out of bounds.
  return port >= 0 && port < 4 ? g_pads[port] : input::Pad{};
}
void SourceRumble(int port, uint16_t low, uint16_t high) {
  g_motors.push_back({port, low, high});
}

void SoundService(X86Context& ctx, uint8_t*) {
  ++g_sound_services;
  guest::Return(ctx);
}
void SoundPost(X86Context& ctx, uint8_t*) {
  g_sounds.push_back(
      {guest::Arg(ctx, 0), guest::Arg(ctx, 1), guest::Arg(ctx, 2), guest::Arg(ctx, 3)});
  // The guest caller finds its result in eax, so the fake has to set one; 1 is its answer to each
  // request.
  ctx.eax = 1;
  guest::Return(ctx);
}
void TextClear(X86Context& ctx, uint8_t*) {
  ++g_text_clears;
  guest::Return(ctx);
}
void TextPrint(X86Context& ctx, uint8_t*) {
  // Keeps the first argument, an address, and not the text behind it. Tests therefore compare
  // addresses and need no strings in guest memory.
  g_printed.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// A preset takes 32 bytes, which is also the distance from 0x955194 to 0x9551B4. Clearing it first
// keeps bytes of an earlier test out of the fields that are not written here.
void WritePreset(uint32_t at, uint32_t delay, uint32_t interval) {
  guest::Fill(at, 0, 32);
  guest::Write32(at, delay);
  guest::Write32(at + 4, interval);
}

}  // namespace

// The order matters: the image must be mapped before it is cleared, and the clears must come
// before the tables, since some of what is written below could otherwise be wiped again. Tests add
// their own guest writes after this.
void PadTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  // The image range lives as long as the process: the driver's handles,
  // snapshots, ring and hold counters, the pad and player words, the port
  // deal, the vibration queues and feedback, the game options and the set-up
  // block start each test as a fresh process has them.
  guest::Fill(pads::kHandles, 0, pads::kCallbackB + 4 - pads::kHandles);
  guest::Fill(pads::kPlayerStates, 0, 0x9C1210 - pads::kPlayerStates);
  guest::Fill(pads::kRemovalPending, 0, pads::kParticipation + 4 - pads::kRemovalPending);
  guest::Fill(pads::kQueueHeads, 0, pads::kQueueHeadInit + 4 - pads::kQueueHeads);
  guest::Fill(pads::kFeedback, 0, 70 * 4);
  guest::Fill(pads::kConfig, 0, pads::kFreeNodes + 4 - pads::kConfig);
  guest::Fill(match_setup::kOptionsA, 0,
              match_setup::kOptionsB + match_setup::kOptionsBSize - match_setup::kOptionsA);
  guest::Fill(match_setup::kBlock, 0, match_setup::kMatchRecord + 4 - match_setup::kBlock);
  guest::Fill(0x9BFB70, 0,
              tasks::broadcast::kParameter + 4 - 0x9BFB70);  // frame counters and modes
  guest::Fill(pads::pause::kRecord, 0, pads::pause::field::kSavedPreset);  // the pause words
  guest::Write32(pads::kWatchHeld, 0);
  guest::Write32(pads::kNoModeMessage, 0);
  guest::Write32(xapi::kPresentNow, 0);
  guest::Write32(xapi::kChanged, 0);
  guest::Write32(xapi::kReported, 0);
  for (input::Pad& pad : g_pads) pad = input::Pad{};
  g_sounds.clear();
  g_printed.clear();
  g_motors.clear();
  g_text_clears = g_sound_services = 0;
  // The fake heap lies 0x80000 into scratch memory, well above the records that the menu and pause
  // tests keep at 0x2000 to 0x3100.
  fake_heap::Reset(Scratch() + 0x80000, 0x40000);
  CallCdecl(sub_0007BE30);
  xapi::g_pad_source = {SourcePoll, SourceRumble};
  harness::StandIn(0xC2900, SoundService);
  harness::StandIn(0xC2CF0, SoundPost);
  harness::StandIn(0x76200, TextClear);
  harness::StandIn(0x75ED0, TextPrint);

  // Analog button i sets 0x100 << i; the stick reads |x| / 32768 between the
  // dead zone and full scale.
  for (uint32_t i = 0; i < 8; ++i) WriteTable(pads::kAnalogTable + 8 * i, {i, 0x100u << i});
  WriteTable(pads::kPortTable, {0, 1, 2, 3});
  WriteTable(pads::kHoldTable, {0, kMaskA, 1, 0x10, 2, 0x1, 0, 0});
  // The fractions 0.25, 0.5 and 0.75 and the factor 1/32768 are exact in binary, so tests can
  // compare stick results for equality.
  WriteFloats(pads::kDirectionThreshold, {kThreshold, 1.0f, kFullScale, kDeadZone});
  WriteFloats(pads::kCompactFactorY, {-127.0f, 127.0f, 1.0f / 32768});  // then kRawFactorB
  WriteFloats(pads::kOne, {1.0f});
  WriteFloats(pads::kMinusOne, {-1.0f});
  WriteFloats(pads::kLowerBound, {0.0f});
  WriteFloats(0x13FD28, {4294967296.0f});
  WritePreset(0x955194, kDelay1, kInterval1);
  WritePreset(0x9551B4, kDelay2, kInterval2);
  // Code addresses for set-up phases 0 to 7, four bytes apart, so phase 4 reads 0x7B3EC + 16.
  // Phases 3, 4 and 7 share one body. The phase 8 written below lies past the table and so selects
  // none of its entries.
  WriteTable(0x7B3EC, {0x7AE53, 0x7AF7E, 0x7B078, 0x7B24A, 0x7B24A, 0x7AE53, 0x7B078, 0x7B24A});
  WriteTable(0x7B6BC, {kKindCases[0], kKindCases[1], kKindCases[2], kKindCases[3]});
  // Port n feeds player n until a re-deal.
  WriteTable(0x9551D4, {0x03020100, 0x03020100});
  // The general re-deal unless a test picks a phase.
  guest::Write32(0x9C18EC, 8);
  guest::Write16(0x9BFB28, 1);
  guest::Write16(0x9BFB2A, 1);
}

// Bit p of the mask connects port p, so 0x5 means ports 0 and 2. The changed and reported words
// are zeroed, so these controllers count as present from the beginning and not as newly plugged.
// No frame is run.
void PadTest::Start(uint32_t mask) {
  for (int p = 0; p < 4; ++p) g_pads[p].connected = (mask >> p) & 1;
  guest::Write32(xapi::kPresentNow, mask);
  guest::Write32(xapi::kChanged, 0);
  guest::Write32(xapi::kReported, 0);
  CallCdecl(sub_0007B980);
}

// Changes both sides: the pad that a poll returns, and the present and changed bits from which the
// port code learns of it. The new pad starts with no buttons down. The shift binds tighter than
// the or, so other ports keep their bits.
void PadTest::Plug(int port) {
  g_pads[port] = input::Pad{};
  g_pads[port].connected = 1;
  guest::Write32(xapi::kPresentNow, guest::Read32(xapi::kPresentNow) | 1u << port);
  guest::Write32(xapi::kChanged, guest::Read32(xapi::kChanged) | 1u << port);
}

// Sets the changed bit just as Plug does; the cleared present bit is what makes it a removal.
// Pulling port 2 from mask 0x5 leaves 0x1.
void PadTest::Pull(int port) {
  g_pads[port] = input::Pad{};
  guest::Write32(xapi::kPresentNow, guest::Read32(xapi::kPresentNow) & ~(1u << port));
  guest::Write32(xapi::kChanged, guest::Read32(xapi::kChanged) | 1u << port);
}

void PadTest::Frame() {
  CallCdecl(sub_0007B7E0);
}

void PadTest::Poll() {
  CallCdecl(sub_00035C60, {0});
}

uint32_t PadTest::Snapshot(int port) {
  return pads::CurrentSnapshot(port);
}

// Takes a player number, not a port: after a re-deal, player 1 may be fed by port 2.
uint32_t PadTest::Word(uint32_t player, uint32_t offset) {
  return guest::Read32(pads::PlayerState(player) + offset);
}

}  // namespace padtest
