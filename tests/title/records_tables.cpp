// The records page's tables: which body draws each view, the page's rows and
// their bounds, the ranking lines' arguments and glyphs, the matchup table's
// column slots, the names of the ids and every format the views print with.
// Views 1 and 2 are the lists of two ranking kinds (the best times, which
// the page opens on, and the wins), 3 the usage, 4 the breakdown of one id
// and 5 its matchups; the value stepper shows the subject row from view 4
// on, and redraws the breakdown and matchups when the subject changes.
// View 0, which the stepper passes over, is the list of the fourth kind.
#include <string>

#include "tests/title/menus.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kIds = 18, kLines = 10;

// The ranking lists' entry lookup: kind k is the case of rank k in its
// routine's code.
void WriteRankingKinds() {
  constexpr uint32_t kEntryKinds = 0x5A9AC, kEntryCode = 0x5A950;
  PutRanked(kEntryKinds, kEntryCode, {0, 1, 2, 3});
}

void WriteViews() {
  const uint32_t bodies[6] = {0x82A76, 0x8293A, 0x82BF4, 0x82CF6, 0x82D0E, 0x82D2E};
  for (uint32_t v = 0; v < 6; ++v) Put32(0x82D50 + 4 * v, bodies[v]);
  // Bounds of the view (1..5; 0 is passed over) and of the subject (1..17).
  Put16(0x146214, 0);
  Put16(0x146216, 6);
  Put16(0x146218, 0);
  Put16(0x14621A, kIds);
}

// Page rows: the title, the view, the subject, the leave item; 18 texts a row.
// A value row is its label in eleven columns and then the value, so the
// value sits clear between the page's arrows: its characters are 18 pixels
// wide from x 32, the left arrow ends at 207 and the right one starts at 558.
std::string ValueRow(const std::string& label, const std::string& value) {
  constexpr size_t kLabelColumns = 11;
  return label + std::string(kLabelColumns - label.size(), ' ') + value;
}

void WriteRows() {
  constexpr uint32_t kRows = 0x95DBC0, kStride = 72;
  Put32(kRows, MenuText("RECORDS"));
  const char* const kViews[6] = {"TIMES B", "TIMES A", "WINS", "USAGE", "BREAKDOWN", "MATCHUPS"};
  for (uint32_t v = 0; v < 6; ++v)
    Put32(kRows + kStride + 4 * v, MenuText(ValueRow("VIEW", kViews[v])));
  for (uint32_t id = 0; id < kIds; ++id)
    Put32(kRows + 2 * kStride + 4 * id, MenuText(ValueRow("SUBJECT", "ID" + std::to_string(id))));
  Put32(kRows + 3 * kStride, MenuText("EXIT"));
}

void WriteLists() {
  for (uint32_t r = 0; r < kLines; ++r) Put32(0x95EEE8 + 4 * r, r + 1);
  for (uint32_t id = 0; id < kIds; ++id) {
    Put32(0x95EF58 + 4 * id, MenuText("ID" + std::to_string(id)));
    PutBytes(0x146308 + id, {static_cast<uint8_t>('A' + id)});
    PutBytes(0x14631C + id, {static_cast<uint8_t>('A' + id)});
  }
  // Column slots of the matchups: twelve shown 30 pixels apart, the last two
  // of them fading; the rest hidden. The fade stops where a cell with
  // nothing counted (grey 128) still reads on black.
  for (uint32_t k = 0; k < kIds; ++k) {
    Put32(0x146330 + 4 * k, (176 + 30 * k) << 16);
    Put32(0x146378 + 4 * k, k < 10 ? 0xFF : k == 10 ? 0xE0 : 0xC0);
    PutBytes(0x1463C0 + k, {static_cast<uint8_t>(k < 12 ? 1 : 0)});
  }
  PutFloat(0x142AE4, 0.001f);
}

void WriteFormats() {
  PutText(0x14784C, 12, "%s %d");
  PutText(0x147858, 4, "-");
  PutText(0x14785C, 8, "%d");
  PutText(0x147864, 16, "MATCHUPS");
  PutText(0x147874, 12, "%d.%d%%");
  PutText(0x147880, 16, "%s %d.%d%%");
  PutText(0x147890, 36, "ID USE WINS KOS");
  PutText(0x1478B4, 36, "USAGE");
  // A breakdown line: the name in four columns, then the share and the
  // counts past the bar, which starts at x 160 and runs up to 200 pixels
  // (characters are 16 wide from x 32, so columns 8 to 20 are the bar's).
  PutText(0x1478D8, 36, "%-4s" + std::string(17, ' ') + "%3d.%d%% %d %d");
  PutText(0x1478FC, 36, "BREAKDOWN");
  PutText(0x147920, 28, "%d %s %s %d WIN");
  PutText(0x14793C, 28, "%d %s %s %d WINS");
  PutText(0x147958, 32, "%d %s %s %02d:%02d.%02d");
}

}  // namespace

void WriteRecordsTables() {
  WriteRankingKinds();
  WriteViews();
  WriteRows();
  WriteLists();
  WriteFormats();
}

}  // namespace title
