#include "tests/game-pads/pad_fixture.h"

#include "game/pads/pad_driver.h"
#include "game/pads/pad_words.h"
#include "game/tasks/tasks.h"
#include "runtime/hle/xapi/controller_ports.h"
#include "tests/game-core/fake_heap.h"

GUEST_DECLARE(0007B980);

namespace padtest {

input::Pad g_pads[4];
std::vector<Sound> g_sounds;
std::vector<uint32_t> g_printed;
std::vector<Motor> g_motors;
int g_text_clears = 0, g_sound_services = 0;

namespace {

input::Pad SourcePoll(int port) {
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
  ctx.eax = 1;
  guest::Return(ctx);
}
void TextClear(X86Context& ctx, uint8_t*) {
  ++g_text_clears;
  guest::Return(ctx);
}
void TextPrint(X86Context& ctx, uint8_t*) {
  g_printed.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

void WritePreset(uint32_t at, uint32_t delay, uint32_t interval) {
  guest::Fill(at, 0, 32);
  guest::Write32(at, delay);
  guest::Write32(at + 4, interval);
}

}  // namespace

void PadTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  fake_heap::Reset(Scratch() + 0x80000, 0x40000);
  CallCdecl(sub_0007BE30);
  xapi::g_pad_source = {SourcePoll, SourceRumble};
  RegisterGuest(pads::kSoundService, SoundService);
  RegisterGuest(pads::kSoundPost, SoundPost);
  RegisterGuest(pads::kTextClear, TextClear);
  RegisterGuest(pads::kTextPrint, TextPrint);

  // Analog button i sets 0x100 << i; the stick reads |x| / 32768 between the
  // dead zone and full scale.
  for (uint32_t i = 0; i < 8; ++i) WriteTable(pads::kAnalogTable + 8 * i, {i, 0x100u << i});
  WriteTable(pads::kPortTable, {0, 1, 2, 3});
  WriteTable(pads::kHoldTable, {0, kMaskA, 1, 0x10, 2, 0x1, 0, 0});
  WriteFloats(pads::kDirectionThreshold, {kThreshold, 1.0f, kFullScale, kDeadZone});
  WriteFloats(pads::kCompactFactorY, {-127.0f, 127.0f, 1.0f / 32768});  // then kRawFactorB
  WriteFloats(pads::kOne, {1.0f});
  WriteFloats(pads::kMinusOne, {-1.0f});
  WriteFloats(pads::kLowerBound, {0.0f});
  WriteFloats(0x13FD28, {4294967296.0f});
  WritePreset(0x955194, kDelay1, kInterval1);
  WritePreset(0x9551B4, kDelay2, kInterval2);
  WriteTable(0x7B3EC, {0x7AE53, 0x7AF7E, 0x7B078, 0x7B24A, 0x7B24A, 0x7AE53, 0x7B078, 0x7B24A});
  WriteTable(0x7B6BC, {kKindCases[0], kKindCases[1], kKindCases[2], kKindCases[3]});
  // Port n feeds player n until a re-deal.
  WriteTable(0x9551D4, {0x03020100, 0x03020100});
  // The general re-deal unless a test picks a phase.
  guest::Write32(0x9C18EC, 8);
  guest::Write16(0x9BFB28, 1);
  guest::Write16(0x9BFB2A, 1);
}

void PadTest::Start(uint32_t mask) {
  for (int p = 0; p < 4; ++p) g_pads[p].connected = (mask >> p) & 1;
  guest::Write32(xapi::kPresentNow, mask);
  guest::Write32(xapi::kChanged, 0);
  guest::Write32(xapi::kReported, 0);
  CallCdecl(sub_0007B980);
}

void PadTest::Plug(int port) {
  g_pads[port] = input::Pad{};
  g_pads[port].connected = 1;
  guest::Write32(xapi::kPresentNow, guest::Read32(xapi::kPresentNow) | 1u << port);
  guest::Write32(xapi::kChanged, guest::Read32(xapi::kChanged) | 1u << port);
}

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

uint32_t PadTest::Word(uint32_t player, uint32_t offset) {
  return guest::Read32(pads::PlayerState(player) + offset);
}

}  // namespace padtest
