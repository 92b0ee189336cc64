// The ring selection screen's part of the selection program:
//
//   r6 := r5 + 424                                 the RingMenuView
//   create the view's items: the 38 entry items and six markers as shapes
//     (quads at the ring's positions), every other item as a sprite
//   ring set-up (r5, r6)
//   frame:  ring step (r5, r6) -> r21; r7 := r21; footer (r5, r6);
//           r21 := r7; wait a frame
//           r21 > 0: frame
//           r21 = 0: ask the set-up to go on, r21 < 0: to end; end the thread
//
// Both ends also tell every task that the screen is gone (message 1), as the
// front end's loop does at its end: the items end, the screen's task stops
// and releases what it made, and the objects its fighters showed are let go.
//
// The three commands take the word on top of the thread's stack as a third
// argument and pop it: a word is pushed before each.
#include "tests/title/ring_script.h"

#include <cstring>
#include <utility>

#include "tests/title/script_tables.h"

namespace title {

namespace {

using namespace scriptbuild;

constexpr uint32_t kUiFamily = 0xD1C10;
constexpr uint32_t kRingSetUp = 0xD287C, kRingStep = 0xD28CD, kRingFooter = 0xD2904;
constexpr uint32_t kThreeWay = 0xD9AFC;  // core family
constexpr uint32_t kStackRegister = 23;  // a thread's stack pointer

constexpr uint32_t kScreenGone = 1;

// The view follows the 424-byte selection record.
constexpr uint32_t kViewOffset = 424;
// RingMenuView items: the entry items and markers (shapes) up to +172, the
// panels, pick items, captions, option items and indicators (sprites) from
// +176 to +324.
constexpr uint32_t kLastShape = 172, kFirstSprite = 176, kLastSprite = 324;

// Data offsets inside the ring data.
constexpr uint32_t kHold = 0, kShape = 0x10, kSprite = 0x50, kDataSize = 0xA0;
constexpr uint32_t kShapeKind = 4, kSpriteKind = 3;
constexpr uint32_t kRingTexture = 107, kSpriteLayer = 4;
constexpr float kQuadSize = 3.0f;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint32_t s_data = 0;

void Push(ScriptImage& img) {
  img.Op(kWordFamily, kAdd, R(kStackRegister), Imm(0xFFFFFFFCu));
}

}  // namespace

uint32_t WriteRingElementData(ScriptImage& img, uint32_t offset) {
  s_data = offset;
  WriteHoldTrack(img, offset + kHold);
  // A textured quad of the ring's picture, white, at the origin until the
  // ring places it.
  img.MoveTo(offset + kShape);
  for (uint32_t w : {kShapeKind, 0u, 0u, 0u, 0u, 0u, Bits(kQuadSize), Bits(kQuadSize), 0xFFFFFFFFu,
                     kRingTexture, 0u, 0u, 0u})
    img.Word(w);
  // A 32 x 32 sprite of the ring's picture, white, scale 1.
  img.MoveTo(offset + kSprite);
  for (uint32_t w : {kSpriteKind, 0u, kRingTexture, kSpriteLayer, 0u, 0u, 0u, 0u, 0u, 32u, 32u,
                     0xFFFFFFFFu, Bits(1.0f), 0u, 0u, 0u, 0u})
    img.Word(w);
  return kDataSize;
}

void RingScreen(ScriptImage& img, Label start, const Operand& record, const Operand& view,
                uint32_t finished, uint32_t cancelled) {
  img.Bind(start);
  img.Op(kWordFamily, kAssign, view, record);
  img.Op(kWordFamily, kAdd, view, Imm(kViewOffset));
  for (uint32_t at = 0; at <= kLastShape; at += 4)
    CreateElement(img, At(view, at), s_data + kShape, s_data + kHold);
  for (uint32_t at = kFirstSprite; at <= kLastSprite; at += 4)
    CreateElement(img, At(view, at), s_data + kSprite, s_data + kHold);
  Push(img);
  img.Op(kUiFamily, kRingSetUp, record, view);

  const Operand result = R(7);
  const Label frame = img.Here();
  Push(img);
  img.Op(kUiFamily, kRingStep, record, view);
  img.Op(kWordFamily, kAssign, result, R(kTestRegister));
  Push(img);
  img.Op(kUiFamily, kRingFooter, record, view);
  img.Op(kWordFamily, kAssign, R(kTestRegister), result);
  img.Imm16(kCoreFamily, kWait, 1);
  img.Op(kCoreFamily, kThreeWay);
  const Label done = img.NewLabel(), given_up = img.NewLabel();
  img.Target(frame);
  img.Target(done);
  img.Target(given_up);
  for (const auto& [end, request] : {std::pair{done, finished}, std::pair{given_up, cancelled}}) {
    img.Bind(end);
    img.Op(kSetupFamily, kPostRequest, Imm(request));
    img.Op(kProgramFamily, kBroadcast, Imm(kScreenGone));
    img.Op(kThreadFamily, kEndThread);
  }
}

Bytes RingTaskScript() {
  PrepareAssembly();
  ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, 16, 16);
  img.Op(kThreadFamily, kEndThread);
  img.Finish();
  return AssembledProgram(img.Cursor() - kAssembly);
}

}  // namespace title
