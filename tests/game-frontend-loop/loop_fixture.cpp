#include "tests/game-frontend-loop/loop_fixture.h"
#include "game/pads/pad_words.h"

#include <array>

namespace loop_test {
namespace {

constexpr uint32_t kRecorder = 0x8B17C;  // a code address with no routine of its own

// Each tick appends "p<priority>:<message>"; the priority is the data's +0.
void RecordTick(X86Context& ctx, uint8_t*) {
  const uint32_t data = guest::Arg(ctx, 0);
  g_trace.push_back("p" + std::to_string(guest::Read32(data)) + ":" +
                    std::to_string(guest::Arg(ctx, 1)));
  ctx.eax = 0;
  guest::Return(ctx);
}

// A state table that sends 0 to the start body, 1 to the run body, 240 to
// the end-now body, 241 to the delete body and everything else to nothing.
void StateTables(uint32_t bytes, uint32_t jumps, std::array<uint32_t, 5> bodies) {
  guest::Fill(bytes, 4, 242);
  guest::Write8(bytes + 0, 0);
  guest::Write8(bytes + 1, 1);
  guest::Write8(bytes + 240, 2);
  guest::Write8(bytes + 241, 3);
  for (uint32_t i = 0; i < 5; ++i) guest::Write32(jumps + 4 * i, bodies[i]);
}

}  // namespace

void LoopTest::SetUp() {
  OverlayTest::SetUp();
  CallCdecl(sub_0007BE30);
  MakePool();
  list_ = MakeList(0x4000);
  RegisterGuest(kRecorder, RecordTick);
  guest::Write32(pads::combined::kHeld, 0);  // no button held at the start
  g_trace.clear();
  g_frames.clear();
  g_frame = 0;
  g_leave_value = -1;
  g_picture_data = 0x300000;
  StateTables(0x8B518, 0x8B504, {0x8B1B8, 0x8B1C7, 0x8B4E1, 0x8B4ED, 0x8B4FC});
  StateTables(0x8B9A0, 0x8B98C, {0x8B6F4, 0x8B700, 0x8B96E, 0x8B977, 0x8B986});
  // The list viewer's 42 entries and the message viewer's 63 bodies in
  // address order; message selection s reaches body s mod 63.
  for (uint32_t i = 0; i < 42; ++i) guest::Write32(0x8B60C + 4 * i, ListBody(i));
  for (uint32_t s = 0; s < 126; ++s) guest::Write8(0x8BB90 + s, static_cast<uint8_t>(s % 63));
  for (uint32_t i = 0; i < 63; ++i) guest::Write32(0x8BA94 + 4 * i, MessageBody(i));
}

uint32_t ListBody(uint32_t i) {
  static constexpr uint32_t kBodies[42] = {
      0x8B210, 0x8B21A, 0x8B22B, 0x8B235, 0x8B246, 0x8B250, 0x8B261, 0x8B26B, 0x8B27C,
      0x8B286, 0x8B290, 0x8B2A1, 0x8B2AB, 0x8B2BC, 0x8B2C6, 0x8B2D7, 0x8B2E1, 0x8B2F2,
      0x8B2FC, 0x8B30D, 0x8B317, 0x8B328, 0x8B332, 0x8B343, 0x8B34D, 0x8B35E, 0x8B368,
      0x8B379, 0x8B383, 0x8B394, 0x8B39B, 0x8B3A9, 0x8B3B0, 0x8B3BE, 0x8B3C5, 0x8B3D3,
      0x8B3DA, 0x8B3E8, 0x8B3EF, 0x8B3FD, 0x8B404, 0x8B412};
  return kBodies[i];
}

uint32_t MessageBody(uint32_t i) {
  if (i < 3) return 0x8B772 + 8 * i;
  if (i < 41) return 0x8B78B + 9 * (i - 3);
  if (i < 61) return 0x8B8DE + 6 * (i - 41);
  return i == 61 ? 0x8B956 : 0x8B963;
}

void LoopTest::Recorder(int32_t priority) {
  const uint32_t data = CallCdecl(sub_0007BD30, {static_cast<uint32_t>(priority), kRecorder, 16});
  guest::Write32(data, static_cast<uint32_t>(priority));
}

std::vector<uint32_t> LoopTest::Tasks(int32_t priority) {
  std::vector<uint32_t> handlers;
  const uint32_t s = tasks::Sentinel(priority);
  for (uint32_t n = tasks::Next(s); n != s && tasks::Handler(n) != 0; n = tasks::Next(n))
    handlers.push_back(tasks::Handler(n));
  return handlers;
}

std::vector<std::string> LoopTest::Only(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : g_trace)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

}  // namespace loop_test
