// The library stand-ins the start-up and the file services call: the console
// setting queries, the graphics flag and the run-time library's searches.
#include <gtest/gtest.h>

#include "runtime/hle/crt/strings.h"
#include "runtime/hle/xapi/settings.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(000F0440);

namespace {

class LibraryCalls : public harness::GuestTest {};

TEST_F(LibraryCalls, SettingQueriesAnswerFromTheConsoleSettings) {
  EXPECT_EQ(CallStdcall(sub_000DF691), 0x01u);  // setting 259 is 0x00400100
  EXPECT_EQ(CallStdcall(sub_000DF648) & 0x00080000u, 0x00080000u);
  EXPECT_EQ(CallStdcall(sub_000F0440, {0}), 1u);
}

TEST_F(LibraryCalls, StringSearchesFindTheFirstOccurrence) {
  const uint32_t text = Scratch();
  WriteString(text, "data/stage.01.bin");
  const struct {
    uint32_t character;
    uint32_t at;
  } chars[] = {{'.', 10}, {'d', 0}, {'z', 0xFFFFFFFF}, {0, 17}, {0x12E, 10}};
  for (const auto& c : chars)
    EXPECT_EQ(CallCdecl(sub_000E34C0, {text, c.character}), c.at == 0xFFFFFFFF ? 0u : text + c.at)
        << c.character;
  const struct {
    const char* sub;
    uint32_t at;
  } subs[] = {{".01", 10}, {"data", 0}, {"bin", 14}, {"", 0}, {"bins", 0xFFFFFFFF}};
  for (const auto& s : subs) {
    WriteString(Scratch() + 0x100, s.sub);
    EXPECT_EQ(CallCdecl(sub_000E3C60, {text, Scratch() + 0x100}),
              s.at == 0xFFFFFFFF ? 0u : text + s.at)
        << s.sub;
  }
}

}  // namespace
