// The attract sequence's demo match: the demo task's state tables, its
// program and the files of every fighter and stage it may draw.
//
// The demo's program (started beside the demo task) runs one thread:
//
//   clear the shared area
//   wait until the file cache reads no request (the demo's fighters and
//   stage, asked for in the frame the task set the match up)
//   wait a frame: the round's program has begun the round
//   let the player end the demo: clear the set-up flags that say a round is
//   being set up (0x01) and its program is starting (0x80), which hold the
//   demo task's button check
//   end
#include <iterator>

#include "game/match_setup/setup_block.h"
#include "tests/title/choices.h"
#include "tests/title/fighters.h"
#include "tests/title/round_names.h"
#include "tests/title/script_tables.h"
#include "tests/title/title.h"

namespace title {

namespace {

using namespace scriptbuild;

// The demo task: a byte per state (0..241) into twelve bodies.
constexpr uint32_t kDemoStateBytes = 0x7C7B0, kDemoBodies = 0x7C780;
constexpr uint32_t kDemoBodyList[12] = {0x7C387, 0x7C63B, 0x7C6CF, 0x7C6E6, 0x7C6FE, 0x7C70C,
                                        0x7C71A, 0x7C728, 0x7C736, 0x7C744, 0x7C752, 0x7C778};
constexpr uint32_t kLastDemoState = 241;

uint8_t DemoBody(uint32_t body) {
  for (uint8_t i = 0; i < 12; ++i)
    if (kDemoBodyList[i] == body) return i;
  return 11;
}

// The 32-bit family's A := A & ~B.
constexpr uint32_t kClearBits = 0xC5AD1;
constexpr uint32_t kDemoDwords = 64, kDemoStackDwords = 64;

Bytes DemoScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, kDemoDwords, kDemoStackDwords);
  ClearSharedArea(img);
  WaitForFiles(img);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kInt32Family, kClearBits, At(Block(match_setup::kBlock), 0),
         Imm(match_setup::flag::kRoundUnderWay | match_setup::flag::kScriptStarted));
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  return AssembledProgram(img.Cursor() - kAssembly);
}

}  // namespace

void WriteDemoTables() {
  for (uint32_t i = 0; i < 12; ++i) Put32(kDemoBodies + 4 * i, kDemoBodyList[i]);
  Bytes states(kLastDemoState + 1, DemoBody(kDemoIdleBody));
  for (const DemoState& s : kDemoStates) states[s.state] = DemoBody(s.body);
  PutBytes(kDemoStateBytes, states);
}

void AddDemoContent(DiscFiles& files) {
  files[kDemoProgram] = DemoScript();
  // Every stage the demo draws is the first stage's scene, and every
  // fighter but the title's first is its second (the fighters' program
  // takes the second figure for every identity but the first).
  const Bytes stage = files.at(RoundFileName(kSceneKind, kStageScene, 0));
  for (int32_t scene : kDemoStages) files.try_emplace(RoundFileName(kSceneKind, scene, 0), stage);
  const int32_t model = kFighterIdentities[std::size(kFighterIdentities) - 1];
  for (int32_t identity : kDemoIdentities)
    for (int32_t number : {kBaseNumber, kExtraNumber, kFighterVariants[0], kFighterVariants[1]})
      files.try_emplace(RoundFileName(kFighterKind, identity, number),
                        files.at(RoundFileName(kFighterKind, model, number)));
}

}  // namespace title
