#include "tests/title/match_panels.h"

#include <stdexcept>
#include <string>

#include "tests/title/menus.h"
#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
// The display's histories (pad input and commands), its statistics panels
// and the prompt line.
constexpr uint32_t kPadHistory = 0xD259A, kCommandHistory = 0xD25CA, kStatistics = 0xD25FA,
                   kPromptLine = 0xD2B04;
// The lights-and-items family: the n-th scene item with a kind, a view of
// an item for an instance's slot, and the marks (the instance's whole tree,
// a model node's subtree, a model node's own items; each on, then off).
constexpr uint32_t kItemFamily = 0xCB320, kFindItem = 0xCB7B4, kItemView = 0xCB732;
constexpr uint32_t kMarkTree = 0xCB7F5, kUnmarkTree = 0xCB824, kMarkSubtree = 0xCB853,
                   kUnmarkSubtree = 0xCB88E, kMarkOwn = 0xCB8C9, kUnmarkOwn = 0xCB904;
constexpr uint32_t kRootNode = 0, kFirstItem = 0, kFirstSlot = 0;

}  // namespace

MatchPanels NewMatchPanels(ScriptImage& img) {
  return {img.NewLabel(), img.NewLabel(), img.NewLabel(), img.NewLabel()};
}

void MatchPanelsCode(ScriptImage& img, const MatchPanels& panels, const Operand& display,
                     const Operand& stage) {
  img.MoveTo(kMatchPanelsOffset);
  img.Bind(panels.set_up);
  // Every mark is taken back: the stage draws as it did.
  img.Op(kItemFamily, kMarkTree, stage);
  img.Op(kItemFamily, kUnmarkTree, stage);
  img.Op(kItemFamily, kMarkSubtree, stage, Imm(kRootNode));
  img.Op(kItemFamily, kUnmarkSubtree, stage, Imm(kRootNode));
  img.Op(kItemFamily, kMarkOwn, stage, Imm(kRootNode));
  img.Op(kItemFamily, kUnmarkOwn, stage, Imm(kRootNode));
  // The second stage's lights are scene items with a kind; the first
  // stage has none, and gets no view.
  img.Op(kItemFamily, kFindItem, Imm(kFirstItem), Imm(0));
  const Label found = img.NewLabel();
  img.Op(kWordFamily, kAssign, R(kTestRegister), R(kResultRegister));
  Branch(img, panels.set_up_done, found);
  img.Bind(found);
  img.Op(kItemFamily, kItemView, stage, R(kResultRegister));
  img.Word(kFirstSlot);  // the slot (16 bits), then the value passed on
  Jump(img, panels.set_up_done);

  img.Bind(panels.frame);
  img.Op(kUiFamily, kPadHistory, display);
  img.Op(kUiFamily, kCommandHistory, display);
  img.Op(kUiFamily, kStatistics, display);
  img.Op(kUiFamily, kPromptLine, Imm(0), Imm(0));
  Jump(img, panels.frame_done);
  if (img.Cursor() > kAssembly + kMatchPanelsEnd)
    throw std::runtime_error("the match panels' code outgrows its room");
}

void WriteMatchPanelTexts() {
  if (!Chosen().match_panels) return;
  const char* const kLabels[5] = {"HIT", "COMBO", "BEST", "TOTAL", "HITS"};
  for (uint32_t i = 0; i < 10; ++i) Put32(0x14D3E0 + 4 * i, MenuText(kLabels[i % 5]));
  // The prompt line's texts, each in the room before the next.
  PutText(0x142930, 8, "SEL");
  PutText(0x142938, 4, "A");
  PutText(0x14293C, 4, "GO");
  PutText(0x1414B0, 4, "OK");
  PutText(0x141398, 4, "B");
}

}  // namespace title
