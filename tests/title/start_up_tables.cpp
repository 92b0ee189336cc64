// The main's mode tables, the seed source and the start-up loader's state
// tables.
#include "tests/title/choices.h"
#include "tests/title/title.h"
#include "tests/title/viewer_options.h"

namespace title {

namespace {

constexpr uint32_t kModeTable = 0x7D5A4;
constexpr uint32_t kSubModeTable = 0x7D5CC;
// The system library keeps its seed source behind this pointer.
constexpr uint32_t kSeedPointer = 0x13FDFC;
constexpr uint32_t kSeed = 0x2F6B1D35;

// The start-up loader: a byte per state (0..241) into twelve bodies.
constexpr uint32_t kLoaderStateBytes = 0x7D950;
constexpr uint32_t kLoaderBodies = 0x7D920;
constexpr uint32_t kLoaderBodyList[12] = {0x7D704, 0x7D713, 0x7D7C0, 0x7D7F7, 0x7D82E, 0x7D865,
                                          0x7D89C, 0x7D8CF, 0x7D8DD, 0x7D8EB, 0x7DA03, 0x7DA18};
constexpr uint32_t kLastLoaderState = 241;
constexpr uint32_t kLoaderBankSteps = 0x7DA44, kBankStepBodies = 0x7D720;

// A title built with front-end viewers gives their sub-modes the front
// end's viewer loop.
uint32_t SubModeCase(uint32_t s) {
  if (Chosen().front_end_viewers)
    for (uint32_t viewer : kFrontEndViewerSubModes)
      if (s == viewer) return kFrontEndViewerCase;
  if (Chosen().viewer_options && s == kViewerOptionsSubMode) return kViewerArgumentZeroCase;
  return kSubModeCases[s];
}

uint8_t LoaderBody(uint32_t body) {
  for (uint8_t i = 0; i < 12; ++i)
    if (kLoaderBodyList[i] == body) return i;
  return 11;
}

}  // namespace

void WriteStartUpTables() {
  for (const ModeCase& m : kModeCases) Put32(kModeTable + 4 * m.mode, m.body);
  for (uint32_t s = 0; s < 11; ++s) Put32(kSubModeTable + 4 * s, SubModeCase(s));

  const uint32_t seed = Room(4);
  Put32(seed, kSeed);
  Put32(kSeedPointer, seed);

  for (uint32_t i = 0; i < 12; ++i) Put32(kLoaderBodies + 4 * i, kLoaderBodyList[i]);
  // The bank steps' bodies inside the bank state's body, in their order:
  // the three banks, then the finish.
  for (uint32_t i = 0; i < 4; ++i) Put32(kLoaderBankSteps + 4 * i, kBankStepBodies + 0x10 * i);
  Bytes states(kLastLoaderState + 1, LoaderBody(kLoaderIdleBody));
  for (const LoaderState& s : kLoaderStates) states[s.state] = LoaderBody(s.body);
  PutBytes(kLoaderStateBytes, states);
}

}  // namespace title
