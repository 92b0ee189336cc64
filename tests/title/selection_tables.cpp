// The set-up's selection data: the column screen's two lists, their names,
// the confirmation voices, the remembered stage's first value and the
// screen's texts; and the code arrays the join routines build a port's run
// of stages from, which give the computer's fighter and the stage of modes
// without a stage choice.
#include <string>

#include "tests/title/choices.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kHidden = 0x1000;

// Lists (32-bit items) and names (pointers by code).
constexpr uint32_t kStageList = 0x14D800, kStageCount = 11;
constexpr uint32_t kFighterList = 0x14D830, kFighterCount = 18;
constexpr uint32_t kFighterNames = 0x14D8A0, kStageNames = 0x14D8E8;
constexpr uint32_t kRememberedStage = 0x14D914;
// Confirmation voices: one fixed, then one per code (16-bit).
constexpr uint32_t kFixedVoice = 0x14D876, kVoices = 0x14D878;
// The common sound bank's entry 6 is the confirmation tone.
constexpr uint16_t kVoiceSound = 6;

// Code arrays (16-bit) of the join routines: first codes are stages,
// second codes and group codes fighters.
struct CodeArray {
  uint32_t address, count;
  bool stages;
};
constexpr CodeArray kCodeArrays[] = {
    {0x14D610, 7, true},   {0x14D620, 8, true},   {0x14D630, 12, false},
    {0x14D648, 14, false}, {0x14D664, 16, false}, {0x14D684, 11, false},
    {0x14D69C, 11, false}, {0x14D6B4, 11, false}, {0x14D6CC, 11, false}};
// Level rows: the first row of the option-selected table and the one row of
// the other; entry i of a run climbs one level every two stages.
constexpr uint32_t kLevelRows = 0x14D700, kLevelRow = 0x14D780, kLevelEntries = 16;

// The screen's texts. Item lines end their own line; the column marks are
// followed by the line end.
struct Text {
  uint32_t address;
  const char* text;
};
constexpr Text kTexts[] = {
    {0x144154, "%d ?\n"},                          // random slot, by item index
    {0x14415C, "%d\n"},                            // hidden item, by item index
    {0x144160, "CHARACTER"},                       // list B heading
    {0x144174, "%d-%d"},                           // a port's pick number
    {0x14417C, "<%d>"},                            // a multi-pick port choosing
    {0x144184, "(-)"},                             // a port chosen for, choosing
    {0x14418C, "(+)"},                             // a port chosen for, confirmed
    {0x144190, "P%d?"},                            // a port choosing
    {0x144198, "P%d"},                             // a port (or the stage's leader) confirmed
    {0x14419C, "STAGE"},                           // list A heading
    {0x1441AC, "P%d?"},                            // the leader choosing the stage
    {0x1441B4, "BACK: CANCEL"}, {0x141AF0, "\n"},  // line end
};

uint32_t Name(const std::string& text) {
  const uint32_t at = Room(static_cast<uint32_t>(text.size()) + 1);
  PutString(at, text);
  return at;
}

bool IsFighter(uint32_t code) {
  for (int32_t identity : kFighterIdentities)
    if (code == static_cast<uint32_t>(identity)) return true;
  return false;
}

// Item i carries code i; code 0 is the random slot.
void WriteLists() {
  for (uint32_t code = 0; code < kFighterCount; ++code) {
    const bool shown = code == 0 || IsFighter(code);
    Put32(kFighterList + 4 * code, code | (shown ? 0 : kHidden));
    Put32(kFighterNames + 4 * code, Name("FIGHTER " + std::to_string(code)));
    Put16(kVoices + 2 * code, kVoiceSound);
  }
  for (uint32_t code = 0; code < kStageCount; ++code) {
    const bool shown = code == 0 || code == static_cast<uint32_t>(kStageScene) ||
                       code == static_cast<uint32_t>(kSecondStageScene);
    Put32(kStageList + 4 * code, code | (shown ? 0 : kHidden));
    Put32(kStageNames + 4 * code, Name("STAGE " + std::to_string(code)));
  }
  Put16(kFixedVoice, kVoiceSound);
  // Negative: the first set-up writes the remembered choices' first values.
  Put32(kRememberedStage, 0xFFFFFFFF);
}

void WriteCodeArrays() {
  for (const CodeArray& a : kCodeArrays) {
    const uint16_t code = static_cast<uint16_t>(a.stages ? kStageScene : kFighterIdentities[1]);
    for (uint32_t i = 0; i < a.count; ++i) Put16(a.address + 2 * i, code);
  }
  for (uint32_t i = 0; i < kLevelEntries; ++i) {
    Put16(kLevelRows + 2 * i, static_cast<uint16_t>(1 + i / 2));
    Put16(kLevelRow + 2 * i, static_cast<uint16_t>(1 + i / 2));
  }
}

}  // namespace

void WriteSelectionTables() {
  WriteLists();
  WriteCodeArrays();
  for (const Text& t : kTexts) PutString(t.address, t.text);
}

}  // namespace title
