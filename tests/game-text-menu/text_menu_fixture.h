// The text menu pages over the real sprintf and bit-name table; the frame
// services, the text list and the operand resolvers are fakes in
// text_menu_fakes.cpp: frames are counted and each sets the pad words from a
// script, text list calls are traced, operands resolve to chosen addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/text_menu/text_menu.h"
#include "tests/harness/guest_test.h"

GUEST_DECLARE(00041D60);  // page 1
GUEST_DECLARE(000420E0);  // page 2
GUEST_DECLARE(00042640);  // page 3
GUEST_DECLARE(000429C0);  // page 4
GUEST_DECLARE(00042F60);  // page 5
GUEST_DECLARE(000432C0);  // page 6
GUEST_DECLARE(00043620);  // page 7
GUEST_DECLARE(00043D20);  // page 9
GUEST_DECLARE(00044040);  // page 10
GUEST_DECLARE(00044430);  // page 11
GUEST_DECLARE(000448A0);  // page 12
GUEST_DECLARE(000451F0);  // watch hook
GUEST_DECLARE(000449A0);  // watch page

namespace text_menu_test {

// One frame's combined pad words: repeat, held, pressed.
struct Pads {
  uint32_t repeat = 0, held = 0, pressed = 0;
};

extern std::vector<std::string> g_trace;  // text list calls
extern int g_frames;                      // whole frames run
// What the resolvers answer: the operands' addresses and the operand end
// (their result, where the command's inline words begin).
extern uint32_t g_operand_a, g_operand_b, g_operand_end;

class TextMenuTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // The pad words of the first frame now, then one entry per frame run;
  // after the script every frame presses the close button.
  static void Script(const std::vector<Pads>& frames);
  // Mode bits with the state already armed and no delay, so that a page
  // opens at once.
  static void Armed(uint32_t mode);
  uint32_t Page(X86Function page) { return CallCdecl(page, {environment_, bank_, instruction_}); }
  void Inline(std::initializer_list<int16_t> words, int8_t kind = 0, uint8_t sub_op = 0);
  static std::string Collected();
  uint32_t Take(uint32_t bytes);
  uint32_t Text(const std::string& s);

  uint32_t actor_ = 0, environment_ = 0, bank_ = 0, instruction_ = 0, buffer_ = 0;

 private:
  uint32_t next_ = 0;
};

}  // namespace text_menu_test
