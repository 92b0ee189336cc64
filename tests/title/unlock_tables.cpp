// A completed game and what it earns: the scenes of a run's closing
// stages, the results step's and the result step's movies after its last
// match, the playback task that plays them (and, as no movie here can be
// opened, moves the set-up on at once), the unlock announcement that
// follows the set-up's end, with its texts, and the unlocks page of the
// main menu, where what was earned is chosen.
#include <array>
#include <string>

#include "tests/title/choices.h"
#include "tests/title/fighters.h"
#include "tests/title/menus.h"
#include "tests/title/round_names.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

// The announcement's routine, whose case bodies the game knows by order.
constexpr uint32_t kAnnouncement = 0x7CB00;

void WriteEndingMovieTables() {
  // The results step, by the finishing port's identity 1..17: every
  // identity goes on to the result movie with the step's own flags.
  constexpr uint32_t kWithItsFlags = 2;
  PutTable(0x41584, {0x41550, 0x41567, 0x41576});
  PutBytes(0x4158F + 1, Bytes(17, kWithItsFlags));
  // The result movie, by identity: played at once, without the marks.
  constexpr uint32_t kAtOnce = 1;
  PutTable(0x41368, {0x41317, 0x41350});
  PutBytes(0x4136F + 1, Bytes(17, kAtOnce));
}

void WritePlaybackTables() {
  // The playback task's states -1..241: 0 starts, 11 sets up, 12 counts
  // the pre-roll, 13 plays, 240 stops and 241 finishes; -1 and the rest do
  // nothing.
  constexpr uint8_t kStart = 0, kSetUp = 1, kPreRoll = 2, kPlaying = 3, kStop = 4, kFinish = 5,
                    kNothing = 6;
  PutTable(0xC4574, {0xC431E, 0xC435C, 0xC43AA, 0xC43C1, 0xC4500, 0xC4518, 0xC456D});
  Bytes states(243, kNothing);  // state -1 first
  states[0 + 1] = kStart;
  states[11 + 1] = kSetUp;
  states[12 + 1] = kPreRoll;
  states[13 + 1] = kPlaying;
  states[240 + 1] = kStop;
  states[241 + 1] = kFinish;
  PutBytes(0xC4590, states);
  // Skip rules by the option's low byte 1..17: every movie ends on the
  // confirm button.
  PutTable(0xC4684, {0xC444B, 0xC4473, 0xC447D, 0xC44B3, 0xC44C8, 0xC44CF, 0xC44E6});
  PutBytes(0xC469F + 1, Bytes(17, 0));
  // The frame-count task: it starts, counts, and at the end stops and goes.
  WriteStateTable({"movie frame count",
                   0xC41C4,
                   0xC41D8,
                   {0xC4178, 0xC4185, 0xC41AF, 0xC41B5, 0xC41BE},
                   {{0, 0xC4178}, {1, 0xC4185}, {240, 0xC41AF}, {241, 0xC41B5}},
                   0xC41BE});
}

void WriteAnnouncementTables() {
  // The screen's states: a new character's message (0, 1) fades out (2)
  // and waits for the fade (6 takes it to 11); the further unlock's message
  // (11) fades out (12) to the end (240). Every other state only draws.
  WriteStateTable(
      {"unlock announcement",
       0x7D140,
       0x7D164,
       {0x7CD58, 0x7CD60, 0x7CD68, 0x7CE29, 0x7CE77, 0x7CEC5, 0x7CFCB, 0x7D0A7, 0x7D0F2},
       {{0, 0x7CD58},
        {1, 0x7CD60},
        {2, 0x7CE29},
        {6, 0x7CD68},
        {11, 0x7CEC5},
        {12, 0x7D0A7},
        {240, 0x7D0F2}},
       0x7CFCB});
  // The further unlocks in the order they are earned: the first word's
  // bits first (the first one opens the unlocks page), the second word's
  // two bits last.
  WriteRankedTable(0x7D100, kAnnouncement, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1});
  WriteRankedTable(0x7D258, kAnnouncement, {0, 1, 2, 3, 4});
  WriteRankedTable(0x7D26C, kAnnouncement, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});

  // The texts, each within the room before the next one.
  PutText(0x145008, 24, "PRESS A");
  const std::array<uint32_t, 17> further = {
      0x145020, 0x14505C, 0x14509C, 0x1450D8, 0x145130, 0x145178, 0x1451B8, 0x1451F8, 0x14523C,
      0x14527C, 0x1452C0, 0x145304, 0x14533C, 0x145374, 0x1453AC, 0x1453D0, 0x1453F4};
  // Listed from the sixteenth unlock's text up to the first's.
  for (uint32_t i = 0; i < 16; ++i)
    PutText(further[i], further[i + 1] - further[i], "UNLOCK " + std::to_string(16 - i) + " OPEN");
  const std::array<uint32_t, 6> characters = {0x1453F4, 0x145434, 0x14546C,
                                              0x145488, 0x1454C0, 0x145524};
  // From the fifth character's text up to the first's.
  for (uint32_t i = 0; i < 5; ++i)
    PutText(characters[i], characters[i + 1] - characters[i],
            "FIGHTER " + std::to_string(5 - i) + " JOINS");
}

// The unlocks page over the main menu: its title, the switch, the seven
// unlockable rows and the leave row, four value texts a row, and a help
// line pair for each row.
void WriteUnlocksPage() {
  const char* const kRows[10] = {"UNLOCKS", "SWITCH",  "EXTRA 1", "EXTRA 2", "EXTRA 3",
                                 "EXTRA 4", "EXTRA 5", "EXTRA 6", "EXTRA 7", "LEAVE"};
  for (uint32_t row = 0; row < 10; ++row) {
    for (uint32_t v = 0; v < 4; ++v) {
      const std::string text =
          row == 0 || row == 9 ? kRows[row] : std::string(kRows[row]) + " " + std::to_string(v);
      Put32(0x95DE08 + 16 * row + 4 * v, MenuText(text));
    }
    Put32(0x95E2F0 + 8 * row, MenuText(std::string(kRows[row]) + " HELP"));
    Put32(0x95E2F4 + 8 * row, MenuText("UP DOWN B"));
  }
  // A row's place among the unlocked rows counts the locked groups from
  // its own down: rows 1..8 start the count at steps 7 .. 0.
  PutRanked(0x809A8, 0x7FE80, {7, 6, 5, 4, 3, 2, 1, 0});
}

}  // namespace

void AddRunEndContent(DiscFiles& files) {
  // A run of stages closes on the scenes the join routines fix for its last
  // two entries (8, 9 or 10): each is the first stage's scene again.
  const Bytes stage = files.at(RoundFileName(kSceneKind, kStageScene, 0));
  for (int32_t scene : {8, 9, 10}) files.try_emplace(RoundFileName(kSceneKind, scene, 0), stage);
}

void WriteUnlockTables() {
  WriteEndingMovieTables();
  WritePlaybackTables();
  WriteAnnouncementTables();
  WriteUnlocksPage();
}

}  // namespace title
