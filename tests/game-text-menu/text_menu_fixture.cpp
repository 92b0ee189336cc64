/*
 * Builds the guest data that a menu page needs and drives its input. The environment points to the
 * bank and the bank to the actor, and the actor's port equals the subject port, so a page finds
 * its character and may open. All blocks come from Take, which hands out scratch memory in rising
 * order and starts over in each SetUp. Script and Armed then set the pads and the mode before a
 * test calls a page.
 */
#include "tests/game-text-menu/text_menu_fixture.h"

namespace text_menu_test {

extern std::vector<Pads> g_script;
extern size_t g_next;
void ApplyNext();

void TextMenuTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  // The image range lives as long as the process: the menu's state (mode,
  // visited keys, edit marks, delay) and the actor table start each test as
  // a fresh process has them.
  guest::Fill(text_menu::kSubjectPort, 0, text_menu::kTextCursor + 4 - text_menu::kSubjectPort);
  guest::Fill(text_menu::kActorTable, 0, 4 * 4);
  next_ = Scratch();
  g_trace.clear();
  g_frames = 0;
  g_operand_a = g_operand_b = g_operand_end = 0;
  Script({});
  actor_ = Take(1024);
  guest::Write32(actor_ + text_menu::kActorPort, 1);
  guest::Write32(text_menu::kSubjectPort, 1);
  guest::Write32(text_menu::kActorTable + 4, actor_);
  bank_ = Take(96);
  guest::Write32(bank_ + text_menu::kBankActor, actor_);
  environment_ = Take(32);
  guest::Write32(environment_ + text_menu::kEnvironmentBank0, bank_);
  instruction_ = Take(32);
  buffer_ = Take(text_menu::kCollectCapacity + 64);
  guest::Write32(text_menu::kTextCursor, buffer_);
}

void TextMenuTest::Script(const std::vector<Pads>& frames) {
  g_script = frames;
  g_next = 0;
  // Loads the first entry at once, because a page reads the pads before it has run a frame.
  ApplyNext();
}

void TextMenuTest::Armed(uint32_t mode) {
  // Replaces the whole mode, so switches set earlier are lost.
  guest::Write32(text_menu::kMode, mode | text_menu::kArmed);
  guest::Write32(text_menu::kDelay, 0);
}

void TextMenuTest::Inline(std::initializer_list<int16_t> words, int8_t kind, uint8_t sub_op) {
  guest::Write8(instruction_ + text_menu::kSubOp, sub_op);
  guest::Write8(instruction_ + text_menu::kKind, static_cast<uint8_t>(kind));
  uint32_t at = instruction_ + text_menu::kInline;
  for (int16_t w : words) {
    guest::Write16(at, static_cast<uint16_t>(w));
    at += 2;
  }
}

std::string TextMenuTest::Collected() {
  std::string s;
  for (uint32_t at = guest::Read32(text_menu::kTextCursor); guest::Read8(at) != 0; ++at)
    s.push_back(static_cast<char>(guest::Read8(at)));
  return s;
}

uint32_t TextMenuTest::Take(uint32_t bytes) {
  const uint32_t at = next_;
  // Rounds up to 16 bytes: a request for 4 moves on by 16, one for 96 by 96. Only the requested
  // bytes are zeroed.
  next_ += (bytes + 15) & ~15u;
  guest::Fill(at, 0, bytes);
  return at;
}

uint32_t TextMenuTest::Text(const std::string& s) {
  const uint32_t at = Take(static_cast<uint32_t>(s.size()) + 1);
  WriteString(at, s);
  return at;
}

}  // namespace text_menu_test
