#include "tests/game-frontend-options/options_fixture.h"

#include <string>
#include <utility>

#include "game/match_setup/setup_block.h"
#include "game/sound/sound_layer.h"

namespace options_test {

void Table(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    guest::Write32(address, w);
    address += 4;
  }
}

void Bounds(uint32_t table, uint32_t item, uint16_t low, uint16_t high) {
  guest::Write16(table + 4 * item, low);
  guest::Write16(table + 4 * item + 2, high);
}

namespace {

void String(uint32_t address, const std::string& text) {
  guest::WriteBytes(address, text.c_str(), text.size() + 1);
}

void WorkingCopyTables() {
  Table(0x7DC7C, {0x7DC53, 0x7DC58, 0x7DC5D, 0x7DC62, 0x7DC67, 0x7DC6C, 0x7DC71});
  Table(0x7DFFC, {0x7DCB1, 0x7DD1F, 0x7DDB5, 0x7DE16, 0x7DE77, 0x7DFF8, 0x7DFF8, 0x7DE88, 0x7DE94});
  Table(0x7E430, {0x7E031, 0x7E0A7, 0x7E30D, 0x7E42C, 0x7E335, 0x7E42C, 0x7E42C, 0x7E42C, 0x7E344});
  Table(0x7EFC0, {0x7EE51, 0x7EE90, 0x7EEE7, 0x7EF62, 0x7EF76, 0x7EFBC, 0x7EFBC, 0x7EFBC, 0x7EF82});
  // The value stepper's bounds (low, high exclusive) of the loaded items.
  Bounds(0x1461BC, 1, 0, 7);
  Bounds(0x1461BC, 2, 0, 6);
  Bounds(0x1461BC, 3, 0, 5);
  Bounds(0x1461BC, 4, 0, 5);
  Bounds(0x1461BC, 5, 0, 2);
  Bounds(0x1461DC, 10, 0, 2);
  Bounds(0x146220, 1, 0, 2);
}

void PageTables() {
  Table(0x7EE14,
        {0x7E55B, 0x7E5E9, 0x7E76F, 0x7E8EC, 0x7E9B8, 0x7EA88, 0x7EE08, 0x7EE08, 0x7EB7A, 0x7EC20});
  // Help lines: shown by page; hidden on pages 0, 1, 3 and 5.
  Table(0x7F920,
        {0x7F416, 0x7F4C8, 0x7F558, 0x7F66E, 0x7F8E1, 0x7F6FE, 0x7F8E1, 0x7F8E1, 0x7F78E, 0x7F81E});
  Table(0x7F948, {0x7F400, 0x7F8E1});
  // Help rows' values: rows 2..8 read button words 0..6, the others 0; the
  // bodies lie in that order in the routine.
  Table(0x7F8EC, {0x7F8C0, 0x7F8C0, 0x7F880, 0x7F888, 0x7F890, 0x7F898, 0x7F8A0, 0x7F8A8, 0x7F8B0,
                  0x7F8C0, 0x7F8C0, 0x7F8C0, 0x7F8C0});
  const uint8_t hiding[] = {0, 0, 1, 0, 1, 0};
  guest::WriteBytes(0x7F950, hiding, sizeof(hiding));
  Table(0x7FE34, {0x7F9E5, 0x7FCA3, 0x7FC39, 0x7FCC0, 0x7FD27, 0x7FD87});
  Table(0x7FE4C,
        {0x7F9F5, 0x7FA1A, 0x7FA45, 0x7FAE2, 0x7FB53, 0x7FB7E, 0x7FE2B, 0x7FE2B, 0x7FBA9, 0x7FBF1});
  // Row ranges (first, end) by page.
  const int16_t ranges[] = {1, 7, 1, 8, 0, 13, 1, 9, 1, 4, 1, 2, 0, 0, 0, 0, 1, 2, 1, 10};
  guest::WriteBytes(0x1462E0, ranges, sizeof(ranges));

  // The action hub: every page's value-row actions 2..5 and other-row
  // actions 1..4 (action 2 sounds and hides, the rest only hide).
  Table(0x808B0,
        {0x7FECA, 0x7FEF3, 0x7FF9C, 0x80143, 0x8049F, 0x80556, 0x808A8, 0x808A8, 0x80601, 0x8074A});
  for (uint32_t t : {0x808D8u, 0x808F8u, 0x80948u, 0x80978u, 0x80998u, 0x809C8u})
    Table(t, {0x7FF10, 0x7FF20, 0x7FF30, 0x7FF40});
  for (uint32_t t : {0x808E8u, 0x80938u, 0x80958u, 0x80968u, 0x80988u, 0x809D8u})
    Table(t, {0x7FF60, 0x7FF50, 0x7FF60, 0x7FF60});
  Table(0x80908, {0x8010A, 0x800F4, 0x8010A, 0x8010A});
  Table(0x80928, {0x80170, 0x80239, 0x80352, 0x80467});
  Table(0x80918, {0x8015D, 0x8048C});
  // Rows 1..6 only: the byte of row 0 would be the last byte of the table.
  const uint8_t sound_rows[] = {0, 0, 0, 0, 1, 1};
  guest::WriteBytes(0x8091F + 1, sound_rows, sizeof(sound_rows));
  // Unlock rows 1..8 enter the chain at its entries 7..0.
  Table(0x809A8, {0x80800, 0x807F0, 0x807E0, 0x807D0, 0x807C0, 0x807B0, 0x807A0, 0x80790});

  // Sound-test loader: state 0 releases, 1 loads, 240 finishes.
  Table(0x8158C, {0x812CF, 0x812FB, 0x81561, 0x81588});
  guest::Fill(0x8159C, 3, 242);
  guest::Write8(0x8159C + 0, 0);
  guest::Write8(0x8159C + 1, 1);
  guest::Write8(0x8159C + 240, 2);
  const uint32_t banks[] = {0x8130E, 0x8131B, 0x8134F, 0x81361, 0x81373, 0x81385, 0x81397, 0x813A9,
                            0x813BE, 0x813D3, 0x813E8, 0x813FB, 0x81410, 0x81425, 0x8143A, 0x8144F,
                            0x81464, 0x81479, 0x8148E, 0x814A3, 0x814B8, 0x814CD, 0x814E2, 0x814F7,
                            0x8150C, 0x81521, 0x81536, 0x8154B, 0x8130E, 0x8130E};
  guest::WriteBytes(0x81690, banks, sizeof(banks));
}

void RecordsTables() {
  Table(0x82D50, {0x8293A, 0x82A76, 0x82BF4, 0x82CF6, 0x82D0E, 0x82D2E});
  Table(0x5A9AC, {0x5A960, 0x5A970, 0x5A980, 0x5A990});
  const std::pair<uint32_t, const char*> formats[] = {{0x147958, "%d|%s|%d|%d:%d.%d"},
                                                      {0x147920, "%d|%s|%d|one %d"},
                                                      {0x14793C, "%d|%s|%d|%d"},
                                                      {0x1478B4, "USAGE"},
                                                      {0x147890, "ID SHARE"},
                                                      {0x147880, "%s %d.%d"},
                                                      {0x147874, "%d.%d"},
                                                      {0x1478FC, "VERSUS"},
                                                      {0x1478D8, "%s %d.%d %d-%d"},
                                                      {0x147864, "TABLE"},
                                                      {0x147858, "-"},
                                                      {0x14785C, "%d"},
                                                      {0x14784C, "%s=%d"}};
  for (const auto& [address, text] : formats) String(address, text);
  // Id names "N0".."N17" and the per-id arguments 100 + id.
  for (uint32_t id = 0; id < 18; ++id) {
    const uint32_t name = 0x950000 + 8 * id;
    String(name, "N" + std::to_string(id));
    guest::Write32(0x95EF58 + 4 * id, name);
    guest::Write32(0x14D8A0 + 4 * id, 100 + id);
    guest::Write8(0x146308 + id, static_cast<uint8_t>(0x40 + id));
    guest::Write8(0x14631C + id, static_cast<uint8_t>(0x60 + id));
  }
  for (uint32_t r = 0; r < 10; ++r) guest::Write32(0x95EEE8 + 4 * r, r + 1);
  // Column slots: 30 pixels apart, faint from slot 10, hidden from slot 8.
  for (uint32_t k = 0; k < 18; ++k) {
    guest::Write32(0x146330 + 4 * k, (100 + 30 * k) << 16);
    guest::Write32(0x146378 + 4 * k, k < 10 ? 0xFF : 0x40);
    guest::Write8(0x1463C0 + k, k < 8 ? 1 : 0);
  }
  guest::WriteF32(0x142AE4, 0.3f);
}

}  // namespace

void OptionsTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  Recorded() = Calls{};
  // The image range lives as long as the process: the options' working copy
  // and snapshot, the game options, the set-up block with its save image and
  // the sound layer's bank count start each test as a fresh process has them.
  guest::Fill(work::kPage8Value, 0,
              snapshot::kScalars + (work::kScalarsEnd - work::kGeneral) - work::kPage8Value);
  guest::Fill(match_setup::kOptionsA, 0,
              match_setup::kOptionsB + match_setup::kOptionsBSize - match_setup::kOptionsA);
  guest::Fill(match_setup::kBlock, 0,
              match_setup::kSaveImage + match_setup::kSaveImageSize - match_setup::kBlock);
  guest::Write32(game::sound::kReleasable, 0);
  next_ = Scratch() + 0x1000;
  WorkingCopyTables();
  PageTables();
  RecordsTables();
}

uint32_t OptionsTest::Take(uint32_t bytes) {
  const uint32_t a = next_;
  next_ += (bytes + 15) & ~15u;
  guest::Fill(a, 0, bytes);
  return a;
}

uint32_t OptionsTest::Element() {
  return Take(frontend::ui_anim::kDataSize);
}

uint32_t OptionsTest::Screen(uint32_t page_number, uint32_t row) {
  const uint32_t r = Take(1800);
  for (uint32_t o = page::kMenuRows; o < page::kFlags; o += 4) guest::Write32(r + o, Element());
  for (uint32_t o = page::kCells; o < page::kCells + 4 * 324; o += 4)
    guest::Write32(r + o, Element());
  guest::Write32(r + page::kPage, page_number);
  guest::Write32(r + page::kCursorRow, row);
  return r;
}

uint32_t OptionsTest::PortMenu(uint32_t row0, uint32_t row1) {
  const uint32_t r = Take(320);
  for (uint32_t o = 0; o < port_menu::kPage; o += 4) guest::Write32(r + o, Element());
  guest::Write32(r + port_menu::kPage, 2);
  guest::Write32(r + port_menu::kCursorRow, row0);
  guest::Write32(r + port_menu::kCursorRow + 4, row1);
  return r;
}

std::string OptionsTest::Text(uint32_t address) {
  std::string s;
  for (char c; (c = static_cast<char>(guest::Read8(address))) != 0; ++address) s += c;
  return s;
}

}  // namespace options_test
