// The save-data dialogs' tables: the state and step tables of the flows and
// their step groups, the word tables of the error screens, the storage
// wrappers' status switches, the storage units' result switches and the
// message screen's text, size and label tables, with the texts the title's
// run shows, and the names the save storage works with.
//
// The step tables follow the states the game lists for each body. Which
// status, result or message word selects which case, and which message id
// shows which text, the game leaves to its image: the title chooses, here,
// by what each case does.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// A step group's byte table of `steps` entries over its jump table.
void WriteStepTable(const char* group, uint32_t jump_table, uint32_t byte_table, uint32_t steps,
                    std::initializer_list<uint32_t> bodies,
                    std::initializer_list<std::pair<uint32_t, uint32_t>> step_bodies,
                    uint32_t idle_body) {
  WriteStateTable({group, jump_table, byte_table, bodies, step_bodies, idle_body, steps - 1});
}

// A jump table indexed by step directly: entry i holds the body of step i.
void WriteDirectTable(uint32_t jump_table,
                      std::initializer_list<std::pair<uint32_t, uint32_t>> step_bodies) {
  for (const auto& [step, body] : step_bodies) Put32(jump_table + 4 * step, body);
}

// A switch over the values [first, last] through a byte table whose entry for
// value v lies at `byte_base` + v: each value takes the case `chosen` gives,
// every other value `otherwise`. Cases are positions in the jump table.
void WriteValueSwitch(uint32_t jump_table, std::initializer_list<uint32_t> cases,
                      uint32_t byte_base, int32_t first, int32_t last,
                      std::initializer_list<std::pair<int32_t, uint8_t>> chosen,
                      uint8_t otherwise) {
  uint32_t i = 0;
  for (uint32_t body : cases) Put32(jump_table + 4 * i++, body);
  Bytes bytes(static_cast<size_t>(last - first + 1), otherwise);
  for (const auto& [value, entry] : chosen) {
    if (value < first || value > last || entry >= cases.size())
      throw std::runtime_error("a save dialog switch chooses outside its table");
    bytes[static_cast<size_t>(value - first)] = entry;
  }
  PutBytes(byte_base + static_cast<uint32_t>(first), bytes);
}

void WriteFlowTables() {
  // The start-up load: states 0..7, the closing states, the range step.
  WriteStateTable({"start-up load",
                   0xBDAA4,
                   0xBDAD0,
                   {0xBD65F, 0xBD6BE, 0xBD706, 0xBD740, 0xBD750, 0xBD7AC, 0xBD82E, 0xBD8BC, 0xBD8ED,
                    0xBD909, 0xBD948},
                   {{0, 0xBD65F},
                    {1, 0xBD6BE},
                    {2, 0xBD706},
                    {3, 0xBD740},
                    {4, 0xBD750},
                    {5, 0xBD7AC},
                    {6, 0xBD82E},
                    {7, 0xBD8BC},
                    {0xF0, 0xBD8ED},
                    {0xF1, 0xBD909}},
                   0xBD948});
  // The load task: states 0..8, the closing states, the range step.
  WriteStateTable({"load task",
                   0xBDFC0,
                   0xBDFF0,
                   {0xBDC03, 0xBDC6B, 0xBDCE5, 0xBDD23, 0xBDD51, 0xBDD61, 0xBDDB4, 0xBDE10, 0xBDE8E,
                    0xBDEC1, 0xBDF19, 0xBDF28},
                   {{0, 0xBDC03},
                    {1, 0xBDC6B},
                    {2, 0xBDCE5},
                    {3, 0xBDD23},
                    {4, 0xBDD51},
                    {5, 0xBDD61},
                    {6, 0xBDDB4},
                    {7, 0xBDE10},
                    {8, 0xBDE8E},
                    {0xF0, 0xBDEC1},
                    {0xF1, 0xBDF19}},
                   0xBDF28});
  // The save flow: states 0..7, 9 and 0x11, the closing states, the range
  // step (also for 8 and 15, which no body names).
  WriteStateTable({"save flow",
                   0xBE788,
                   0xBE7BC,
                   {0xBE1A7, 0xBE1F8, 0xBE240, 0xBE281, 0xBE291, 0xBE2EB, 0xBE365, 0xBE3FE, 0xBE4DF,
                    0xBE58D, 0xBE5BD, 0xBE615, 0xBE62A},
                   {{0, 0xBE1A7},
                    {1, 0xBE1F8},
                    {2, 0xBE240},
                    {3, 0xBE281},
                    {4, 0xBE291},
                    {5, 0xBE2EB},
                    {6, 0xBE365},
                    {7, 0xBE3FE},
                    {9, 0xBE4DF},
                    {0x11, 0xBE58D},
                    {0xF0, 0xBE5BD},
                    {0xF1, 0xBE615}},
                   0xBE62A});
}

void WriteStepGroupTables() {
  // Load and save steps: 0..3 and 8 by the game's list, 4..7 return at once.
  WriteDirectTable(0xBBBD0, {{0, 0xBB89C},
                             {1, 0xBB8F6},
                             {2, 0xBB903},
                             {3, 0xBB9DC},
                             {4, 0xBBBC7},
                             {5, 0xBBBC7},
                             {6, 0xBBBC7},
                             {7, 0xBBBC7},
                             {8, 0xBBB9A}});
  WriteDirectTable(0xBBF18, {{0, 0xBBC19},
                             {1, 0xBBD0D},
                             {2, 0xBBD1A},
                             {3, 0xBBDD3},
                             {4, 0xBBF11},
                             {5, 0xBBF11},
                             {6, 0xBBF11},
                             {7, 0xBBF11},
                             {8, 0xBBEE4}});
  // The fallback save names no body for steps 4..7, which nothing reaches.
  WriteDirectTable(
      0xBC438,
      {{0, 0xBBF5C}, {1, 0xBC00F}, {2, 0xBC1BE}, {3, 0xBC2D1}, {8, 0xBC3CD}, {9, 0xBC402}});
  WriteDirectTable(0xBCABC, {{0, 0xBC47A},
                             {1, 0xBC554},
                             {2, 0xBC5E6},
                             {3, 0xBC621},
                             {4, 0xBC62E},
                             {5, 0xBC6AD},
                             {6, 0xBC6FD},
                             {7, 0xBC791},
                             {8, 0xBC8D3},
                             {9, 0xBC9BA},
                             {10, 0xBCA48},
                             {11, 0xBCAB5},
                             {12, 0xBCA77},
                             {13, 0xBCA7F}});
  WriteStepTable("unit operation steps", 0xBB84C, 0xBB864, 13,
                 {0xBB6BC, 0xBB6F9, 0xBB706, 0xBB790, 0xBB7E5, 0xBB6F5},
                 {{0, 0xBB6BC}, {1, 0xBB6F9}, {2, 0xBB706}, {8, 0xBB790}, {12, 0xBB7E5}}, 0xBB6F5);
}

void WriteErrorScreenTables() {
  WriteStepTable("start-up error screens", 0xBCF68, 0xBCF80, 16,
                 {0xBCB32, 0xBCB91, 0xBCD83, 0xBCE63, 0xBCED4, 0xBCF5A},
                 {{0, 0xBCB32}, {1, 0xBCB91}, {8, 0xBCD83}, {13, 0xBCE63}, {15, 0xBCED4}}, 0xBCF5A);
  WriteStepTable("load error screens", 0xBD150, 0xBD168, 16,
                 {0xBD00A, 0xBD03B, 0xBD069, 0xBD0C1, 0xBD0DB, 0xBD14B},
                 {{0, 0xBD00A}, {1, 0xBD03B}, {13, 0xBD069}, {14, 0xBD0C1}, {15, 0xBD0DB}},
                 0xBD14B);
  WriteStepTable("save error screens", 0xBD568, 0xBD580, 16,
                 {0xBD1B1, 0xBD203, 0xBD2EB, 0xBD3C3, 0xBD432, 0xBD55E},
                 {{0, 0xBD1B1}, {1, 0xBD203}, {8, 0xBD2EB}, {14, 0xBD3C3}, {15, 0xBD432}}, 0xBD55E);

  // Start-up, a failed wrapper by its word: a unit that is not formatted or
  // damaged is offered the repair; a unit taken out says so; a full unit
  // points to the storage management's line; the rest ask whether to repair
  // or go on without saving (a general failure first says that one
  // happened).
  enum { kManage, kPlain, kRepair, kGeneral, kRepairOrGoOn };
  WriteValueSwitch(0xBCF90, {0xBCBEF, 0xBCC30, 0xBCC71, 0xBCCEB, 0xBCCF9}, 0xBCF75, 47, 72,
                   {{69, kManage}, {70, kPlain}, {71, kRepair}, {72, kRepair}, {67, kGeneral}},
                   kRepairOrGoOn);
  // Start-up timed screens: a failed create, an unformatted or a damaged
  // unit add the line that the game goes on without saving, as the load
  // task's timed screen does for the same words.
  WriteValueSwitch(0xBCFC0, {0xBCF2A, 0xBCF38}, 0xBCF8F, 57, 72, {{68, 0}, {71, 0}, {72, 0}}, 1);

  // Save, a failed wrapper by its word: a general or free-space failure
  // becomes the timed notice, a failed create is told as not saved, the
  // rest offer the repair.
  enum { kTimed, kNotSaved, kOfferRepair };
  WriteValueSwitch(0xBD590, {0xBD1E5, 0xBD2DB, 0xBD24D}, 0xBD571, 47, 69,
                   {{57, kTimed}, {59, kTimed}, {65, kTimed}, {67, kTimed}, {68, kNotSaved}},
                   kOfferRepair);
  // Save timed screens: no room leads to the storage management; an
  // unformatted or damaged unit stays told until it is taken out; the rest
  // wait for the confirmation.
  enum { kUntilRemoved, kStorage, kConfirm };
  WriteValueSwitch(0xBD5B8, {0xBD48B, 0xBD4A3, 0xBD537}, 0xBD58B, 57, 72,
                   {{57, kStorage}, {59, kStorage}, {71, kUntilRemoved}, {72, kUntilRemoved}},
                   kConfirm);
}

void WriteWrapperTables() {
  // The open's status: success; a step that failed is explained by its
  // result; the queries after opening settle again (both after the first
  // failed, the second alone after it failed); the alternative path is a
  // damaged unit; everything else is a general failure.
  enum { kOk, kFailed, kSettleBoth, kSettleSecond, kDamaged, kByResult };
  WriteValueSwitch(0xBA5EC, {0xBA54E, 0xBA553, 0xBA55B, 0xBA57A, 0xBA5A4, 0xBA5AC}, 0xBA604, 0, 12,
                   {{0, kOk},
                    {1, kByResult},
                    {8, kSettleBoth},
                    {9, kSettleSecond},
                    {10, kSettleSecond},
                    {11, kDamaged},
                    {12, kDamaged}},
                   kFailed);
  // The unit operation's status, by the prepare step's outcomes.
  enum { kDone, kPrepareBoth, kPrepareSecond, kPrepareDamaged, kPrepareFailed };
  WriteValueSwitch(0xBA6D0, {0xBA65E, 0xBA663, 0xBA687, 0xBA6B4, 0xBA6BC}, 0xBA6E4, 0, 15,
                   {{0, kDone}, {13, kPrepareBoth}, {14, kPrepareSecond}, {15, kPrepareDamaged}},
                   kPrepareFailed);
  // A refused create by its result (-128..-3), its table indexed by the
  // result + 128: the unit's error code is an unformatted unit, the rest a
  // general failure.
  enum { kGeneralFailure, kNoSpace, kNoBlock, kUnformatted, kItself };
  Put32(0xBA810, 0xBA7DE);
  Put32(0xBA814, 0xBA7E8);
  Put32(0xBA818, 0xBA7F2);
  Put32(0xBA81C, 0xBA7FC);
  Put32(0xBA820, 0xBA808);
  Bytes create(126, kGeneralFailure);
  create[-5 + 128] = kUnformatted;
  PutBytes(0xBA8A4, create);
}

// The storage units' switches over the save storage's results (-15..0, the
// open sequence -13..0): the cases are known by their order in each routine,
// the byte table follows its jump table, the byte for result r at r - lowest.
void WriteUnitTables() {
  // The save storage answers 0, -4 (no save), -15 (unusable save), -128
  // (a system call failed) and -5 or -6 (the unit's own error codes); -1 is
  // busy.
  auto results = [](uint32_t jump_table, uint32_t routine, std::initializer_list<uint32_t> ranks,
                    int32_t lowest, std::initializer_list<std::pair<int32_t, uint8_t>> chosen,
                    uint8_t otherwise) {
    WriteRankedTable(jump_table, routine, ranks);
    Bytes bytes(static_cast<size_t>(1 - lowest), otherwise);
    for (const auto& [r, c] : chosen) bytes.at(static_cast<size_t>(r - lowest)) = c;
    PutBytes(jump_table + 4 * static_cast<uint32_t>(ranks.size()), bytes);
  };
  // Open-file: busy, status 16 (no save), success, status 26 (unusable),
  // the unit's error, failed.
  results(0xBF518, 0xBF440, {0, 1, 2, 3, 4, 5}, -15,
          {{0, 2}, {-1, 0}, {-4, 1}, {-15, 3}, {-5, 4}, {-6, 4}}, 5);
  // Read: success, busy, status 26 (unusable), the unit's error, failed.
  results(0xBF904, 0xBF7F0, {0, 1, 2, 3, 4}, -15, {{0, 0}, {-1, 1}, {-15, 2}, {-5, 3}, {-6, 3}}, 4);
  // Open sequence: success, busy, the alternative path after the unit's
  // error and without it, failed, failed with the unit's error.
  results(0xBFCE0, 0xBFB30, {0, 1, 2, 3, 4, 5}, -13, {{0, 0}, {-1, 1}, {-6, 2}, {-13, 3}, {-5, 5}},
          4);
}

// The message screen's text bodies, in the game's order, with the addresses
// of their first-variant formats (the variant the game starts with).
struct TextBody {
  uint32_t body, line1, line2;
};
constexpr TextBody kTextBodies[] = {
    {0xBAA09, 0x149CA0, 0},
    {0xBAA26, 0x149C8C, 0x149C88},
    {0xBAA7C, 0x149BF0, 0},
    {0xBAAD2, 0x149BA8, 0x149B90},
    {0xBAB31, 0x149B30, 0},
    {0xBAB71, 0x149AF8, 0x149AE0},
    {0xBABD9, 0x149AD8, 0x149AD0},
    {0xBAC35, 0x149AC4, 0},
    {0xBAC52, 0x149AA4, 0},
    {0xBAC6F, 0x149A50, 0},
    {0xBACC5, 0x1499D4, 0},
    {0xBACDB, 0, 0},
    {0xBAD31, 0x149988, 0},
    {0xBAD53, 0, 0},
    {0xBAD6A, 0x14996C, 0},
    {0xBAD87, 0x14993C, 0},
    {0xBADA9, 0x149914, 0},
    {0xBADC6, 0x1498E0, 0},
    {0xBADE3, 0x1498C4, 0},
    {0xBAE05, 0x149894, 0},
    {0xBAE22, 0x14986C, 0},
    {0xBAE3F, 0x14983C, 0},
    {0xBAE61, 0x1497B8, 0},
    {0xBAE7E, 0x14974C, 0},
    {0xBAE9B, 0x1496F8, 0},
    {0xBAEBD, 0x1496B0, 0},
    {0xBAEDA, 0x149668, 0},
    {0xBAEF7, 0x149630, 0},
    {0xBAF19, 0x1495FC, 0},
    {0xBAF36, 0x149588, 0},
    {0xBAF53, 0x149668, 0},
    {0xBAF75, 0x14952C, 0},
    {0xBAF92, 0x149480, 0},
    {0xBAFAF, 0x149448, 0},
    {0xBB006, 0, 0},
    {0xBB01D, 0x149348, 0},
    {0xBB04E, 0x1492CC, 0},
    {0xBB070, 0x1491E0, 0},
    {0xBB0D1, 0x149174, 0},
    {0xBB0F3, 0x14912C, 0},
    {0xBB110, 0, 0},
    {0xBB127, 0x1490E4, 0},
    {0xBB146, 0x1490E4, 0},
    {0xBB15D, 0x1490A0, 0},
    {0xBB174, 0x149038, 0},
    {0xBB190, 0x148FD4, 0},
    {0xBB1A7, 0x148F74, 0},
    {0xBB1C9, 0, 0},
};
constexpr uint32_t kNoText = 0xBB1C9;

// Where the next format of either variant begins after `at`: a text must end
// before it.
uint32_t NextFormat(uint32_t at) {
  static constexpr uint32_t kFormats[] = {
      0x148F74, 0x148FA4, 0x148FD4, 0x149004, 0x149038, 0x149068, 0x1490A0, 0x1490E4, 0x149100,
      0x14912C, 0x149148, 0x149174, 0x1491A4, 0x1491E0, 0x149250, 0x1492CC, 0x1492F8, 0x149348,
      0x1493A8, 0x149448, 0x149460, 0x149480, 0x1494E0, 0x14952C, 0x149564, 0x149588, 0x1495C4,
      0x1495FC, 0x149614, 0x149630, 0x149658, 0x149668, 0x149688, 0x1496B0, 0x1496D8, 0x1496F8,
      0x149730, 0x14974C, 0x149784, 0x1497B8, 0x1497FC, 0x14983C, 0x149858, 0x14986C, 0x14987C,
      0x149894, 0x1498A8, 0x1498C4, 0x1498D0, 0x1498E0, 0x149900, 0x149914, 0x149924, 0x14993C,
      0x149950, 0x14996C, 0x149978, 0x149988, 0x149994, 0x14999C, 0x1499D4, 0x1499FC, 0x149A2C,
      0x149A50, 0x149A80, 0x149AA4, 0x149AB0, 0x149AC4, 0x149AC8, 0x149AD0, 0x149AD8, 0x149AE0,
      0x149AF8, 0x149B10, 0x149B24, 0x149B30, 0x149B58, 0x149B90, 0x149BA8, 0x149BB8, 0x149BD8,
      0x149BF0, 0x149C30, 0x149C88, 0x149C8C, 0x149C90, 0x149C98, 0x149CA0, 0x149CA8, 0x149CB0};
  const uint32_t* next = std::upper_bound(std::begin(kFormats), std::end(kFormats), at);
  if (next == std::end(kFormats)) throw std::runtime_error("a save message text has no room");
  return *next;
}

// Which text each message id shows, and what it says. Ids that no flow shows
// have no text. Questions' answers are label pairs: the first of each pair of
// ids highlights the first label, the second the other.
struct Message {
  std::initializer_list<uint32_t> ids;
  uint32_t body;
  const char* line1;
  const char* line2 = nullptr;
};
const Message kMessages[] = {
    {{2, 3}, 0xBAA26, "Yes", "No"},
    {{9, 10}, 0xBAAD2, "Repair", "Cancel"},
    {{11, 12}, 0xBAB71, "Repair", "Go on"},
    {{5}, 0xBAB31, "The game goes on without saving."},
    {{6}, 0xBAE3F, "Press Y to free space."},
    {{13}, 0xBAC52, "Press A."},
    {{15}, 0xBAF92, "Checking the hard disk. Please wait."},
    {{17}, 0xBB0D1, "The hard disk cannot be found."},
    {{22}, 0xBB15D, "Do not switch off the console."},
    {{23}, 0xBAC35, "..."},
    {{24}, 0xBAF36, "Loading the save data."},
    {{26}, 0xBAF75, "The save data is loaded."},
    {{27}, 0xBB174, "The save data could not be read."},
    {{28}, 0xBAA7C, "Load the save data?"},
    {{29}, 0xBAE7E, "Saving."},
    {{31}, 0xBAE9B, "The game is saved."},
    {{32}, 0xBB190, "The save data could not be written."},
    {{34}, 0xBAEBD, "Overwrite the save data?"},
    {{35}, 0xBAEF7, "This is not the last disk used."},
    {{36}, 0xBAE61, "Creating the save data."},
    {{37}, 0xBB01D, "There is no save data. Create it?"},
    {{41}, 0xBADC6, "Repairing the disk."},
    {{43}, 0xBAEDA, "The disk is repaired."},
    {{47}, 0xBAD31, "Disk error."},
    {{48}, 0xBAF19, "An error happened."},
    {{52}, 0xBB127, "Repair the disk?"},
    {{54}, 0xBB0F3, "The save is not used."},
    {{55}, 0xBAD87, "Cannot use disk."},
    {{56}, 0xBADA9, "Check the disk."},
    {{57}, 0xBAA09, "No room"},
    {{59}, 0xBB070, "%d more blocks are needed to save."},
    {{62}, 0xBAE05, "No save data."},
    {{64}, 0xBB1A7, "The save data is damaged."},
    {{65}, 0xBAE22, "Not saved."},
    {{67}, 0xBB04E, "The disk could not be used."},
    {{68}, 0xBAD6A, "No access."},
    {{69}, 0xBAC6F, "The disk is full: %d blocks free."},
    {{70}, 0xBADE3, "Taken out."},
    {{71}, 0xBACC5, "The disk is not formatted."},
    {{72}, 0xBAFAF, "Disk damaged."},
};

void PutText(uint32_t at, const std::string& text) {
  if (at + text.size() >= NextFormat(at))
    throw std::runtime_error(std::string("the save message text \"") + text + "\" has no room");
  PutString(at, text);
}

void WriteMessageTables() {
  // Text bodies: the jump table in the game's order, the byte table by id.
  uint8_t index = 0;
  for (const TextBody& b : kTextBodies) Put32(0xBB52C + 4 * index++, b.body);
  auto entry_of = [](uint32_t body) {
    for (uint8_t i = 0; i < std::size(kTextBodies); ++i)
      if (kTextBodies[i].body == body) return i;
    throw std::runtime_error("a save message names no text body");
  };
  Bytes texts(72, entry_of(kNoText));
  for (const Message& m : kMessages) {
    const TextBody& b = kTextBodies[entry_of(m.body)];
    for (uint32_t id : m.ids) texts.at(id - 1) = entry_of(m.body);
    // A message of one line ends with a line break where its room allows
    // (four short ones fill theirs), so that a second message the same
    // frame goes on below it rather than over it.
    const std::string line1 = m.line1;
    const bool room = b.line1 + line1.size() + 1 < NextFormat(b.line1);
    PutText(b.line1, m.line2 || !room ? line1 : line1 + "\n");
    if (m.line2) PutText(b.line2, m.line2);
  }
  PutBytes(0xBB5EC, texts);

  // Character sizes 16, 20, 24 and 32 for the size bits 0..3.
  const uint32_t sizes[] = {0xBB251, 0xBB258, 0xBB25F, 0xBB266};
  for (uint32_t i = 0; i < 4; ++i) Put32(0xBB634 + 4 * i, sizes[i]);

  // Label layouts for ids 2..54: the answers' pairs blink on the chosen
  // label; questions carry the orange mark; the rest are plain.
  enum { kBlinkFirst, kGreyPair, kBlinkSecond, kOrangePair, kMarked, kPlain };
  const uint32_t layouts[] = {0xBB2B2, 0xBB34F, 0xBB3BE, 0xBB45B, 0xBB4C7, 0xBB4F1};
  for (uint32_t i = 0; i < 6; ++i) Put32(0xBB644 + 4 * i, layouts[i]);
  Bytes labels(53, kPlain);
  for (uint32_t id : {2, 9, 11}) labels.at(id - 2) = kBlinkFirst;
  for (uint32_t id : {3, 10, 12}) labels.at(id - 2) = kBlinkSecond;
  for (uint32_t id : {28, 34, 37, 52}) labels.at(id - 2) = kMarked;
  PutBytes(0xBB65C, labels);

  // The answers' labels: the first ends at column 308, the second begins at
  // 332; each pair starts on a line of its own.
  PutFloat(0x148F6C, 320.0f);
  PutFloat(0x148F70, 12.0f);
  PutString(0x1417F0, "\n");
}

// The save's names: the root of the save games, the save game's name (in
// wide characters), the save file's name (also the name block the dialogs
// hand to the find, create and delete), the folder walk's pattern,
// separator and the names of a folder's own and parent entries. The storage
// management's launch takes its drive from the root. The image starts with a
// search to close, so that the dialogs' first reset of the units resets the
// save storage too, which records the volume's cluster size.
void WriteSaveNames() {
  PutString(0x1411F4, "U:\\");
  Bytes wide;
  for (char c : std::string("Tarnwick")) wide.insert(wide.end(), {static_cast<uint8_t>(c), 0});
  PutBytes(0x1411F8, wide);
  constexpr char kSaveFile[] = "tarnwick_save00.dat";
  static_assert(sizeof kSaveFile == 20, "the save file's name is compared as 20 bytes");
  PutString(0x141234, kSaveFile);
  PutString(0x9916B8, kSaveFile);
  PutString(0x14122C, "*.*");
  PutString(0x141230, "\\");
  PutString(0x141228, ".");
  PutString(0x141224, "..");
  Put32(0x1411F0, 0x1411F4);
  Put32(0x9919E0, 1);
}

}  // namespace

void WriteSaveDialogTables() {
  WriteFlowTables();
  WriteStepGroupTables();
  WriteErrorScreenTables();
  WriteWrapperTables();
  WriteUnitTables();
  WriteMessageTables();
  WriteSaveNames();
}

}  // namespace title
