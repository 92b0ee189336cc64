// The model viewer as a game mode: start the services it needs, build its
// scene and menu, run frames with catch-up logic steps until the leave word
// turns negative, then tear everything down again.
#include "game/scene/viewer/viewer.h"
#include "game/system/frame.h"
#include "runtime/cpu/guest_call.h"

using namespace game::scene::viewer;

namespace {

constexpr uint32_t kLeaveWord = 0x9BFB8C, kLoopWord = 0x9BFB90;
constexpr uint32_t kListHeads = 0x9C3ACC;
constexpr uint32_t kPadRecord = 0x9C11E0;
constexpr uint32_t kLightsDescription = 0x9607FC, kLightsEntryKind = 0x9C3B5A;
constexpr uint32_t kBrowserSize = 720;
constexpr uint32_t kBrowserUpdate = 0x9FB60, kModelPicker = 0x9ED90, kViewerSetup = 0x9FF30;

// Services of the frame, the pads and the tasks.
constexpr uint32_t kObjectScriptsStart = 0x8FF80, kObjectScriptsStop = 0x8FDF0,
                   kRecorderStart = 0x7BA80, kRecorderStep = 0x7BB10, kRecorderStop = 0x7BAE0,
                   kLayerStart = 0x79440, kLayerStop = 0x79480, kModeStep = 0x791B0,
                   kFrame = 0x79220, kPadFrameUpdate = 0x7B7E0, kTaskBroadcast = 0x7BF50,
                   kTaskRun = 0x7BE80, kTaskFinalPass = 0x7BE50, kResourcesRelease = 0x751D0;

int32_t Signed(uint32_t address) {
  return static_cast<int32_t>(guest::Read32(address));
}

void LogicStep(X86Context& ctx) {
  guest::CallAddress(ctx, kPadFrameUpdate);
  if (static_cast<int32_t>(guest::CallAddress(ctx, kRecorderStep, {kPadRecord})) < 0) {
    guest::CallAddress(ctx, kTaskBroadcast, {1});
    guest::Write32(kLeaveWord, 0xFFFFFFFF);
  }
  guest::CallAddress(ctx, kTaskRun, {0, 5});
  guest::CallAddress(ctx, kEntryWalk);
  guest::CallAddress(ctx, kTaskRun, {5, 25});
}

uint32_t Head(uint32_t list) {
  return guest::Read32(guest::Read32(kListHeads) + 4 * list);
}

void DestroyAll(X86Context& ctx, uint32_t list) {
  while (const uint32_t entry = Head(list)) guest::CallAddress(ctx, kEntryDestroy, {entry});
}

// The tear-down from one of its loops on: 10, 11, 12, 13, 14, 16. The camera
// list first lets the current-view holder go of the camera's view.
void Teardown(X86Context& ctx, uint32_t from) {
  if (from <= kMenuList) DestroyAll(ctx, kMenuList);
  if (from <= kCameraList) {
    while (const uint32_t entry = Head(kCameraList)) {
      guest::CallAddress(ctx, kHoldView, {0});
      guest::Write8(entry + 6, 0xFF);
      guest::CallAddress(ctx, kEntryDestroy, {entry});
    }
  }
  for (const uint32_t list : {12u, 13u, 14u, 16u}) {
    if (from <= list) DestroyAll(ctx, list);
  }
  guest::Return(ctx);
}

}  // namespace

GUEST_FUNCTION(0009FF30) {
  guest::Call(ctx, sub_000A0390);
  guest::Call(ctx, sub_0009EF70);

  const uint32_t lights_entry =
      guest::CallAddress(ctx, kEntryCreate, {kLightsEntryId, kLightsList, 0});
  const uint32_t lights = guest::CallAddress(ctx, kLightsCreate, {kLightsDescription});
  guest::CallAddress(ctx, kEntrySetRelease, {lights_entry, guest::Read8(kLightsEntryKind), lights});
  guest::CallAddress(ctx, kOrderLink, {lights_entry, kLightHandler, 10, 0});
  guest::CallAddress(ctx, kLightsUpdate, {lights});

  const uint32_t grid = guest::CallAddress(ctx, kEntryCreate, {kModelEntryId, kModelList, 0});
  guest::CallAddress(ctx, kOrderLink, {grid, 0x9EA90, 11, 0});

  const uint32_t browser = guest::CallAddress(ctx, kHeapAlloc, {kGameHeap, kBrowserSize});
  guest::Call(ctx, sub_000A0130, {0, kBrowserName, browser, kBrowserUpdate, kHeapRelease});
  if (browser != 0) guest::Fill(browser, 0, kBrowserSize);
  guest::Call(ctx, sub_000A0130, {0, kPickerName, 0, kModelPicker, 0});
  guest::Return(ctx);
}

GUEST_FUNCTION(0009E520) {
  Teardown(ctx, kMenuList);
}
GUEST_FUNCTION(0009E53A) {
  Teardown(ctx, kCameraList);
}
GUEST_FUNCTION(0009E57C) {
  Teardown(ctx, kModelList);
}
GUEST_FUNCTION(0009E597) {
  Teardown(ctx, kResourceList);
}
GUEST_FUNCTION(0009E599) {
  Teardown(ctx, kResourceList);
}
GUEST_FUNCTION(0009E5B8) {
  Teardown(ctx, 16);
}
GUEST_FUNCTION(0009E5BA) {
  Teardown(ctx, 16);
}

GUEST_FUNCTION(0009FFA0) {
  guest::CallAddress(ctx, kObjectScriptsStart);
  guest::CallAddress(ctx, kRecorderStart, {0});
  guest::CallAddress(ctx, kLayerStart, {0});
  guest::CallAddress(ctx, kModeStep);
  guest::CallAddress(ctx, kViewerSetup);
  guest::Write32(kLeaveWord, 0);
  guest::Write32(kLoopWord, 0);
  do {
    int32_t c = static_cast<int32_t>(guest::CallAddress(ctx, kCatchUpRead));
    guest::Write32(game::system::kSuppressDisplayList, static_cast<uint32_t>(c));
    while (c > 0) {
      LogicStep(ctx);
      c = Signed(game::system::kSuppressDisplayList) - 1;
      guest::Write32(game::system::kSuppressDisplayList, static_cast<uint32_t>(c));
    }
    guest::CallAddress(ctx, kReturnsOne);
    guest::Write32(game::system::kSuppressDisplayList, 0);
    LogicStep(ctx);
    guest::CallAddress(ctx, kFrame);
  } while (Signed(kLeaveWord) >= 0);

  guest::Call(ctx, sub_0009E520);
  guest::CallAddress(ctx, kTaskFinalPass);
  guest::CallAddress(ctx, game::kEmptyRoutine);
  guest::CallAddress(ctx, kLayerStop);
  guest::CallAddress(ctx, kRecorderStop);
  guest::CallAddress(ctx, kObjectScriptsStop);
  guest::CallAddress(ctx, kResourcesRelease, {0xFF, 0x10000});
  ctx.eax = guest::Read32(kLeaveWord);
  guest::Return(ctx);
}
