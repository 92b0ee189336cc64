/*
 * Stands in for the guest routines that the menu pages call, so that a page runs without a real
 * frame loop or text list. A frame adds to a counter, and the pad routine loads the next script
 * entry into the pad words the page reads. Text list calls become lines in a trace, and the
 * operand resolvers return addresses the test has chosen. All of this sits in globals shared by
 * every test, so the fixture's SetUp must reset them.
 */
#include <cstdio>

#include "runtime/cpu/guest_call.h"
#include "tests/game-text-menu/text_menu_fixture.h"

namespace text_menu_test {

std::vector<std::string> g_trace;
int g_frames = 0;
uint32_t g_operand_a = 0, g_operand_b = 0, g_operand_end = 0;
std::vector<Pads> g_script;
size_t g_next = 0;

void ApplyNext() {
  // Past the end of the script the close button is pressed, so a page ends even when its test
  // scripts no close.
  const Pads p = g_next < g_script.size() ? g_script[g_next] : Pads{0, 0, text_menu::kClose};
  ++g_next;
  guest::Write32(text_menu::kRepeat, p.repeat);
  guest::Write32(text_menu::kHeld, p.held);
  guest::Write32(text_menu::kPressed, p.pressed);
}

namespace {

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

}  // namespace
}  // namespace text_menu_test

using namespace text_menu_test;

extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  ++g_frames;
  if (g_frames > 1000) std::abort();  // a page that never closes
  guest::Return(ctx);
}
extern "C" void sub_000C20E0(X86Context& ctx, uint8_t*) {
  ctx.eax = 1;
  guest::Return(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  ApplyNext();
  guest::Return(ctx);
}
extern "C" void sub_000762D0(X86Context& ctx, uint8_t*) {
  g_trace.push_back("cursor " + std::to_string(guest::Arg(ctx, 0)) + "," +
                    std::to_string(guest::Arg(ctx, 1)) + "," + std::to_string(guest::Arg(ctx, 2)));
  guest::Return(ctx);
}
// %g drops trailing zeros: 9.0 and 12.0 are traced as "scale 9,12".
extern "C" void sub_00075EB0(X86Context& ctx, uint8_t*) {
  char b[64];
  std::snprintf(b, sizeof b, "scale %g,%g", guest::ArgF32(ctx, 0), guest::ArgF32(ctx, 1));
  g_trace.push_back(b);
  guest::Return(ctx);
}
extern "C" void sub_00075E80(X86Context& ctx, uint8_t*) {
  // Only the third colour argument is looked at: 0 is traced as yellow, any other value as white.
  g_trace.push_back(guest::Arg(ctx, 2) == 0 ? "yellow" : "white");
  guest::Return(ctx);
}
// The format's address, and its first value word when the format (as the
// test wrote it) takes one.
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  const uint32_t format = guest::Arg(ctx, 0);
  std::string line = "print " + Hex(format);
  std::string text;
  for (uint32_t at = format; guest::Read8(at) != 0; ++at)
    text.push_back(static_cast<char>(guest::Read8(at)));
  // Checked before the plain '%', which would match "%s" as well and print the string's address as
  // a number.
  if (text.find("%s") != std::string::npos) {
    line += " ";
    for (uint32_t at = guest::Arg(ctx, 1); guest::Read8(at) != 0; ++at)
      line.push_back(static_cast<char>(guest::Read8(at)));
  } else if (text.find('%') != std::string::npos) {
    // One value only, even for a format with several: "%d %d %d %d %d" is traced with its first
    // number.
    line += " " + std::to_string(static_cast<int32_t>(guest::Arg(ctx, 1)));
  }
  g_trace.push_back(line);
  guest::Return(ctx);
}
extern "C" void sub_000DBDF0(X86Context& ctx, uint8_t*) {
  guest::Write32(guest::Arg(ctx, 2), g_operand_a);
  guest::Write32(guest::Arg(ctx, 3), g_operand_b);
  ctx.eax = g_operand_end;
  guest::Return(ctx);
}
// The resolver for a single operand: it fills one result word, with the address the test chose for
// operand B.
extern "C" void sub_000DBCC0(X86Context& ctx, uint8_t*) {
  guest::Write32(guest::Arg(ctx, 2), g_operand_b);
  ctx.eax = g_operand_end;
  guest::Return(ctx);
}
