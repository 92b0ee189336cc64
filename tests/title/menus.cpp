/*
 * Writes the menus' tables and texts into the title's memory and gathers their disc content; the
 * small writers lay words four bytes apart from a start address.
 */
#include "tests/title/menus.h"

#include <stdexcept>

namespace title {

void PutTable(uint32_t address, std::initializer_list<uint32_t> entries) {
  uint32_t at = address;
  for (uint32_t e : entries) {
    Put32(at, e);
    at += 4;
  }
}

// Each word stored is code + 1 + case: code 0x100 with cases 0 and 2 gives 0x101, 0x103.
void PutRanked(uint32_t address, uint32_t code, std::initializer_list<uint32_t> cases) {
  uint32_t at = address;
  for (uint32_t c : cases) {
    Put32(at, code + 1 + c);
    at += 4;
  }
}

uint32_t MenuText(const std::string& text) {
  const uint32_t at = Room(static_cast<uint32_t>(text.size()) + 1);
  PutString(at, text);
  return at;
}

// The extra byte is the terminator's: a room of 8 takes 7 characters, and 8 throw before anything
// is written.
void PutText(uint32_t address, uint32_t room, const std::string& text) {
  if (text.size() + 1 > room) throw std::runtime_error("\"" + text + "\" outgrows its room");
  PutString(address, text);
}

void WriteMenuTables() {
  WriteOptionsTables();
  WritePauseTables();
  WriteRecordsTables();
  WriteControllerTables();
  WriteMusicPageTables();
  WriteMatchPanelTexts();
  WriteFrontEndViewerTables();
}

void AddMenuContent(DiscFiles& files) {
  files["pads.seq"] = ControllerScript();
  AddMusicPageContent(files);
}

}  // namespace title
