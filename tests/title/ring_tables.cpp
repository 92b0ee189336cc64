// The ring selection screen's tables: its entry and page lists, the
// remembered choices' seeds, the ring layout's constants, the picture bytes
// and ids its items take, the option lines by mode, the step machines of the
// menu and of its task, and the program the task starts.
//
// The entries: the random entry, the two fighters three times over (the
// identity is the low byte; the bits above keep the entries apart), entry 5
// hidden (its identity is gated by the options), entry 18 last, the rest
// hidden. So eight slots make the ring.
#include <array>

#include "tests/title/choices.h"
#include "tests/title/ring_script.h"
#include "tests/title/state_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

constexpr uint32_t kHidden = 0x1000;
constexpr uint32_t kEntries[19] = {0,           1,           2,           0x101,       0x102,
                                   kHidden | 5, 0x201,       0x202,       kHidden | 3, kHidden | 3,
                                   kHidden | 3, kHidden | 3, kHidden | 3, kHidden | 3, kHidden | 3,
                                   kHidden | 3, kHidden | 3, kHidden | 3, 18};
constexpr uint32_t kEntryArray = 0x14D948, kPageArray = 0x14D918, kPageCount = 11;
constexpr uint32_t kEntrySounds = 0x14D994;
constexpr uint16_t kEntrySound = 1;
constexpr uint32_t kRememberedPage = 0x14D9BC, kBalanceLevel = 0x14D9C0;
// Seeds of the remembered choices: every port's picks start on fighter 1.
constexpr uint32_t kSeedItems = 0x144208, kSeedVariants = 0x144298;

// Picture bytes per entry (entry, pick and marker items), per page and per
// flashing kind.
constexpr uint32_t kEntryBytes = 0x1441C8, kPickBytes = 0x1441DC, kMarkerBytes = 0x1441F0;
constexpr uint32_t kPageBytes = 0x144340, kKindBytes = 0x14434C;
// Picture ids (kept in the items, drawn by nothing in the title): the option
// lines' and the panel's.
constexpr uint32_t kLinePictures = 0x14D9C4, kLinePicturesEnd = 0x14DA50;
constexpr uint32_t kPanelPictures = 0x14DBE0, kPanelPicturesEnd = 0x14DC48;
// Option lines offered, by table (six of five lines), and the pick row.
constexpr uint32_t kLineTables = 0x1442A0, kPickRowX = 0x144314, kPickRowY = 0x144328;

// The ring layout's constants: a ring in the floor's plane (radius 6 across,
// the image's constant six, and 4 in depth),
// centred 6 to the side at depth -5, its first slot nearest the camera;
// the confirmation rings have radius 3. Angles are degrees (the image's
// full turn is 360).
struct Constant {
  uint32_t address;
  float value;
};
constexpr Constant kLayout[] = {
    {0x141AB4, 0.0f},  {0x144730, 0.0f}, {0x14125C, 270.0f}, {0x144720, 0.0f}, {0x14471C, 180.0f},
    {0x14472C, 0.0f},  {0x144728, 4.0f}, {0x144724, 6.0f},   {0x142688, 0.0f}, {0x144718, 5.0f},
    {0x142AAC, 4.0f},  {0x144714, 4.0f}, {0x144710, 6.0f},   {0x14470C, 6.0f}, {0x144708, 5.0f},
    {0x144704, 3.0f},  {0x144700, 0.0f}, {0x1446FC, 3.0f},   {0x1446F8, 0.0f}, {0x1446F4, 0.0f},
    {0x1446F0, 0.0f},  {0x1446EC, 3.0f}, {0x1446E8, 3.0f},   {0x1446E4, 0.0f}, {0x1446E0, 0.0f},
    {0x142AA0, 1.5f},   // the markers' spread
    {0x142B2C, 0.75f},  // pick items' scale on the forward layout
};

// The program the screen's task starts (its name in the image).
constexpr uint32_t kProgramName = 0x144738;

void WriteLists() {
  for (uint32_t e = 0; e < 19; ++e) {
    Put32(kEntryArray + 4 * e, kEntries[e]);
    Put16(kEntrySounds + 2 * e, kEntrySound);
    PutBytes(kEntryBytes + e, {static_cast<uint8_t>(e)});
    PutBytes(kPickBytes + e, {static_cast<uint8_t>(e)});
    PutBytes(kMarkerBytes + e, {static_cast<uint8_t>(e)});
  }
  // Page 0 is the random page, page 1 the one stage; the rest are hidden.
  Put32(kPageArray, 0);
  Put32(kPageArray + 4, static_cast<uint32_t>(kStageScene));
  for (uint32_t p = 2; p < kPageCount; ++p)
    Put32(kPageArray + 4 * p, kHidden | static_cast<uint32_t>(kStageScene));
  for (uint32_t p = 0; p < kPageCount; ++p) PutBytes(kPageBytes + p, {static_cast<uint8_t>(p)});
  for (uint32_t k = 0; k < 5; ++k) PutBytes(kKindBytes + k, {static_cast<uint8_t>(20 + k)});
  // Negative: the first set-up seeds the remembered choices.
  Put32(kRememberedPage, 0xFFFFFFFF);
  Put32(kBalanceLevel, 4);
  for (uint32_t port = 0; port < 4; ++port) {
    for (uint32_t k = 0; k < 9; ++k)
      Put32(kSeedItems + 36 * port + 4 * k, static_cast<uint32_t>(kFighterIdentities[0]));
    Put16(kSeedVariants + 2 * port, 0);
  }
  for (uint32_t at = kLinePictures; at < kLinePicturesEnd; at += 4)
    Put32(at, 1 + (at - kLinePictures) / 4);
  for (uint32_t at = kPanelPictures; at < kPanelPicturesEnd; at += 4)
    Put32(at, 1 + (at - kPanelPictures) / 4);
  // Every line is offered in every mode; the pick row runs left from the
  // centre, one 40-pixel step a pick, at y 440. The last table's last line
  // is the pick row's first offset (nonzero, so offered too).
  for (uint32_t at = kLineTables; at < kPickRowX; at += 4) Put32(at, 1);
  for (uint32_t k = 0; k < 5; ++k) {
    Put32(kPickRowX + 4 * k, 40 * (k + 1));
    Put32(kPickRowY + 4 * k, 440u << 16);
  }
  for (const Constant& c : kLayout) PutFloat(c.address, c.value);
  PutString(kProgramName, kRingProgram);
}

// The menu's step states: 0 the cursors, 1 the settling, 2 the wait for a
// locked side, 3 the side messages, 5 the option page, 6 the last
// countdown, 240 the end; every other state does nothing.
void WriteStepMachine() {
  constexpr std::array<uint32_t, 8> kBlocks = {0x6881F, 0x688A4, 0x688AF, 0x688D5,
                                               0x68904, 0x689F2, 0x68A23, 0x68A51};
  for (uint32_t i = 0; i < kBlocks.size(); ++i) Put32(0x68A5C + 4 * i, kBlocks[i]);
  Bytes states(241, 1);
  states[0] = 0;
  states[1] = 2;
  states[2] = 3;
  states[3] = 4;
  states[5] = 5;
  states[6] = 6;
  states[240] = 7;
  PutBytes(0x68A7C, states);
}

// By set-up mode: which modes end in the option page (the ring mode does),
// which line table each reads, which ring each lays out (the ring mode the
// forward ring), the mode pictures, and which ports the task follows.
void WriteModeTables() {
  // The per-mode query's outcomes ranked 0..3 answer 0, 1, 0, 1.
  WriteRankedTable(0x5E708, 0x5E6D0, {0, 1, 2, 3});
  Bytes query(14, 0);
  query[kRingMode] = 1;
  PutBytes(0x5E718, query);
  constexpr uint32_t kOfferBlocks[7] = {0x5EFE4, 0x5EFF9, 0x5F001, 0x5F009,
                                        0x5F011, 0x5F019, 0x5F021};
  for (uint32_t m = 2; m <= 13; ++m)
    Put32(0x5F024 + 4 * (m - 2), m == kRingMode ? kOfferBlocks[0] : kOfferBlocks[6]);
  // Display items: 1..4 renew the pictures of lines 1..4, 5 highlights line
  // 0, 10..14 lay out lines 0..4; the rest do nothing.
  constexpr uint32_t kLineBlocks[11] = {0x5F103, 0x5F1F3, 0x5F221, 0x5F2AD, 0x5F2D1, 0x5F510,
                                        0x5F55B, 0x5F5F1, 0x5F614, 0x5F6A6, 0x5F6BE};
  for (uint32_t i = 0; i < 11; ++i) Put32(0x5F6C8 + 4 * i, kLineBlocks[i]);
  Bytes items(20, 10);
  const uint8_t by_item[][2] = {{1, 3},  {2, 5},  {3, 7},  {4, 9},  {5, 1},
                                {10, 0}, {11, 2}, {12, 4}, {13, 6}, {14, 8}};
  for (const auto& [item, block] : by_item) items[item - 1] = block;
  PutBytes(0x5F6F4, items);
  WriteRankedTable(0x5F708, 0x5F2D1, {0, 1, 2, 3, 4, 5, 6});
  constexpr uint32_t kValueBlocks[4] = {0x6837D, 0x683DD, 0x6852D, 0x68570};
  for (uint32_t i = 0; i < 4; ++i) Put32(0x685D0 + 4 * i, kValueBlocks[i]);
  constexpr uint32_t kBalanceBlocks[7] = {0x6842B, 0x68450, 0x68475, 0x6849A,
                                          0x684BE, 0x684E3, 0x68508};
  for (uint32_t i = 0; i < 7; ++i) Put32(0x685E0 + 4 * i, kBalanceBlocks[i]);
  // The ring by mode 2..9: the ring mode always the forward ring, the rest
  // by the number of playing ports.
  for (uint32_t m = 2; m <= 9; ++m)
    Put32(0x61E18 + 4 * (m - 2), m == kRingMode ? 0x60BCE : 0x60BA4);
  WriteRankedTable(0x61E38, 0x60B80, {0, 1, 2, 3, 4, 5, 6, 7});
  constexpr uint32_t kFlashBlocks[4] = {0x67D82, 0x67D9D, 0x67E29, 0x67E42};
  for (uint32_t i = 0; i < 4; ++i) Put32(0x67E88 + 4 * i, kFlashBlocks[i]);
  // The task follows every port in every mode; its steps and releases in
  // the order the game lists them.
  Put32(0x691E0, 0x68D84);
  Put32(0x691E4, 0x68D8D);
  PutBytes(0x691E8, Bytes(8, 1));
  constexpr uint32_t kSteps[8] = {0x68DA1, 0x68EA8, 0x68ED8, 0x68EE5,
                                  0x68FCF, 0x6900A, 0x69046, 0x69050};
  for (uint32_t i = 0; i < 8; ++i) Put32(0x691F0 + 4 * i, kSteps[i]);
  constexpr uint32_t kReleases[4] = {0x68EF1, 0x68EFD, 0x68F09, 0x68F15};
  for (uint32_t i = 0; i < 4; ++i) Put32(0x69210 + 4 * i, kReleases[i]);
}

// The screen's lights: one template, an ambient light (type 0).
constexpr uint32_t kLights = 0x14DBC4, kLightFlags = 8, kLightColour = 12;
constexpr uint16_t kAmbient = 0;
void WriteLights() {
  Put16(kLights + kLightFlags, kAmbient);
  Put32(kLights + kLightColour, 0xFFFFFFFF);
}

// The ring's entries are textured quads of the overlay's primitive group:
// its item kinds 1..7 take the sizes the game lists (line, polyline, quad,
// strip, fan, circle, and the disc the circle's size) and their drawers in
// kind order.
void WritePrimitiveTables() {
  constexpr uint32_t kSizeBodies[7] = {0xB4D8C, 0xB4D92, 0xB4D98, 0xB4D9E,
                                       0xB4DA4, 0xB4DAA, 0xB4DAA};
  for (uint32_t i = 0; i < 7; ++i) Put32(0xB4DD0 + 4 * i, kSizeBodies[i]);
  constexpr uint32_t kKindBodies[7] = {0xB8417, 0xB842B, 0xB843F, 0xB8466,
                                       0xB8497, 0xB84C8, 0xB84D9};
  for (uint32_t i = 0; i < 7; ++i) Put32(0xB8590 + 4 * i, kKindBodies[i]);
}

}  // namespace

void WriteRingTables() {
  // The controller alert panel the screen brings up when it asks the pad
  // layer for a partner is the controller settings' (controller_tables.cpp).
  WriteLights();
  WritePrimitiveTables();
  WriteLists();
  WriteStepMachine();
  WriteModeTables();
}

void AddRingContent(DiscFiles& files) {
  files[kRingProgram] = RingTaskScript();
}

}  // namespace title
