/*
 * Prepares guest memory for the option page tests by writing the jump tables, value bounds and
 * number formats that the routines read. It also holds the one record into which the replaced
 * guest routines write their calls.
 */
#include "tests/game-frontend-option-pages/pages_fixture.h"

namespace pages_test {

PageCalls& Seen() {
  static PageCalls s_calls;
  return s_calls;
}

void PagesTest::SetUp() {
  OptionsTest::SetUp();
  // The record is a static shared by the whole program, so calls from an earlier test would remain
  // without this.
  Seen() = PageCalls{};
  Table(0x86474,
        {0x857DD, 0x857E5, 0x8596C, 0x85CAC, 0x85FB2, 0x8610B, 0x86100, 0x86100, 0x8616A, 0x861D9});
  Table(0x8649C, {0x85804, 0x85852, 0x858A0, 0x858DF, 0x8592D});
  Table(0x864B0, {0x8598F, 0x859EB, 0x85A47, 0x85AA3, 0x85AFF, 0x85B5B, 0x85BB7, 0x857DD, 0x85C13});
  Table(0x864D4, {0x85CCF, 0x85D2F, 0x85D8F, 0x85E3F, 0x85F0D, 0x857DD});
  Table(0x864EC, {0x86201, 0x8625B, 0x862CB, 0x8631E, 0x86370, 0x863AB, 0x863E6, 0x86421});
  // Unlock tests: index i tests body i (0 always, 15 never), then 16..19 never.
  Table(0x853DC,
        {0x85340, 0x85346, 0x8534F, 0x85358, 0x85361, 0x8536A, 0x85373, 0x8537E, 0x85389, 0x85394,
         0x8539F, 0x853AA, 0x853B5, 0x853C0, 0x853CB, 0x853D6, 0x853D6, 0x853D6, 0x853D6, 0x853D6});
  // The last argument is one past the highest value: 101 lets a volume reach 100.
  Bounds(0x95E344, 1, 0, 101);
  Bounds(0x95E344, 2, 0, 101);
  Bounds(0x95E344, 3, 0, 30);
  Bounds(0x95E344, 4, 0, 30);
  Bounds(0x146210, 1, 0, 6);
  Bounds(0x146210, 2, 0, 18);
  Bounds(0x146234, 1, 0, 20);
  for (uint32_t item = 1; item <= 8; ++item) Bounds(0x1462B8, item, 0, 4);
  const char volume_format[] = "V%d";
  // sizeof counts the closing 0, which the guest's formatting needs.
  guest::WriteBytes(0x1475C0, volume_format, sizeof(volume_format));
  guest::WriteBytes(0x1475A4, volume_format, sizeof(volume_format));
  const char number_format[] = "#%d";
  guest::WriteBytes(0x147588, number_format, sizeof(number_format));
}

uint32_t PagesTest::MenuScreen(uint32_t page_number, uint32_t row) {
  // The loop runs through both panel groups in one go, which relies on the second directly
  // following the first.
  const uint32_t r = Screen(page_number, row);
  for (uint32_t o = frontend::options::kPanelsA; o < frontend::options::kPanelsB + 16; o += 4)
    guest::Write32(r + o, Element());
  return r;
}

}  // namespace pages_test
