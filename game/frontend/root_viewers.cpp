// The two root viewers of the front end's own loop: browsers that step a
// selection with two buttons and show the selected item, either one of the
// game's name texts over a full-screen picture or one of the save dialogs'
// message screens. They never end the loop; any message ends them.
#include <array>

#include "game/frontend/neighbours.h"
#include "game/overlay/overlay.h"
#include "game/save_dialogs/save_dialogs.h"
#include "game/tasks/tasks.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/image_table.h"

namespace frontend {
namespace {

// ViewerRecord, the root task's 16 bytes (32-bit fields).
constexpr uint32_t kState = 0, kSelection = 8, kKind = 12;
constexpr uint32_t kRunning = 1, kEnding = 240, kEnded = 241, kDeleted = 0xFFFFFFFF;

constexpr uint32_t kStepForward = 0x100, kStepBack = 0x200;  // newly pressed (combined)

enum StateCase { kStart, kRun, kEndNow, kDelete, kNothing };

struct Viewer {
  uint32_t state_bytes;
  guest::JumpTable states;
  uint32_t entries;
  // False when an entry of someone else's code ran in place of the rest of
  // the handler (it has returned to the handler's caller itself).
  bool (*run)(X86Context& ctx, uint32_t data, uint32_t selection);
};

// The list viewer's entries: a name text of the image and its kind.
struct NameEntry {
  uint32_t body, name, kind;
};
constexpr NameEntry kNames[] = {
    {0x8B210, 0x1483DC, 0}, {0x8B21A, 0x1454C0, 1}, {0x8B22B, 0x1483AC, 0}, {0x8B235, 0x145488, 1},
    {0x8B246, 0x14837C, 0}, {0x8B250, 0x14546C, 1}, {0x8B261, 0x14834C, 0}, {0x8B26B, 0x145434, 1},
    {0x8B27C, 0x1482F8, 0}, {0x8B286, 0x1482C4, 0}, {0x8B290, 0x1453D0, 1}, {0x8B2A1, 0x1482A0, 0},
    {0x8B2AB, 0x1453AC, 1}, {0x8B2BC, 0x148238, 0}, {0x8B2C6, 0x145374, 1}, {0x8B2D7, 0x1481E8, 0},
    {0x8B2E1, 0x14533C, 1}, {0x8B2F2, 0x148198, 0}, {0x8B2FC, 0x145304, 1}, {0x8B30D, 0x148140, 0},
    {0x8B317, 0x1452C0, 1}, {0x8B328, 0x1480F0, 0}, {0x8B332, 0x1480AC, 1}, {0x8B343, 0x148058, 0},
    {0x8B34D, 0x14523C, 1}, {0x8B35E, 0x147FF8, 0}, {0x8B368, 0x1451F8, 1}, {0x8B379, 0x147FA0, 0},
    {0x8B383, 0x1451B8, 1}, {0x8B394, 0x147F50, 0}, {0x8B39B, 0x145178, 1}, {0x8B3A9, 0x147EF8, 0},
    {0x8B3B0, 0x147EB0, 1}, {0x8B3BE, 0x147E50, 0}, {0x8B3C5, 0x1450D8, 1}, {0x8B3D3, 0x147DF8, 0},
    {0x8B3DA, 0x147DBC, 1}, {0x8B3E8, 0x147D68, 0}, {0x8B3EF, 0x147D34, 1}, {0x8B3FD, 0x147CE0, 0},
    {0x8B404, 0x147C98, 1}, {0x8B412, 0x147BF8, 0},
};
constexpr auto kNameBodies = [] {
  std::array<uint32_t, std::size(kNames)> bodies{};
  for (size_t i = 0; i < bodies.size(); ++i) bodies[i] = kNames[i].body;
  return bodies;
}();
constexpr guest::JumpTable kNameCases{"list viewer entries", 0x8B60C, kNameBodies};

constexpr uint32_t kKindTexts[2] = {0x147BDC, 0x145008};
constexpr int16_t kKindTextY[2] = {372, 300};
constexpr uint32_t kPictureTexture = 105, kPictureLayer = 4, kPictureColour = 0x841F00FF;

bool RunList(X86Context& ctx, uint32_t data, uint32_t selection) {
  const int c = kNameCases.Case(selection);
  if (c == guest::JumpTable::kUnknown) {
    kNameCases.Jump(ctx, selection);
    return false;
  }
  const NameEntry& e = kNames[c];
  guest::Write32(data + kKind, e.kind);
  guest::Call(ctx, sub_000B3DE0, {0xFFFFFFFF});
  guest::Call(ctx, sub_000B4230, {19});
  guest::Call(ctx, sub_000B3CA0, {24, 24});
  guest::Call(ctx, sub_000B3FA0, {16, 150});
  if (e.name != 0) guest::Call(ctx, sub_000B3AB0, {e.name});
  guest::Call(ctx, sub_000B3CA0, {24, 24});
  const uint32_t kind = guest::Read32(data + kKind) == 0 ? 0 : 1;
  guest::Call(ctx, sub_000B3FA0, {16, static_cast<uint32_t>(kKindTextY[kind])});
  guest::Call(ctx, sub_000B3AB0, {kKindTexts[kind]});
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-4)});
  guest::Call(ctx, sub_000B41D0, {static_cast<uint32_t>(-49)});
  guest::Call(ctx, sub_000B3330, {kPictureTexture, kPictureLayer});
  guest::Call(ctx, sub_000B3360, {0, 0, 0});
  guest::Call(ctx, sub_000B3400, {320, 240});
  guest::Call(ctx, sub_000B3460, {kPictureColour});
  guest::Call(ctx, sub_000B3440, {640, 480});
  guest::Call(ctx, sub_000B3590);
  return true;
}

// The message-screen viewer's 63 case bodies in address order and the
// message id each builds; the body at 0x8B963 builds nothing.
struct MessageEntry {
  uint32_t body;
  int32_t id;  // -1: none
};
constexpr auto kMessages = [] {
  std::array<MessageEntry, 63> m{};
  size_t n = 0;
  for (int32_t id = 0; id < 3; ++id) m[n++] = {0x8B772 + 8u * id, id};
  constexpr int32_t kNineByteIds[] = {3, 4, 7, 8};
  uint32_t body = 0x8B78B;
  for (int32_t id : kNineByteIds) m[n++] = {body, id}, body += 9;
  for (int32_t id = 15; id <= 46; ++id) m[n++] = {body, id}, body += 9;
  for (int32_t id : {48, 49}) m[n++] = {body, id}, body += 9;
  body = 0x8B8DE;
  for (int32_t id : {50, 51, 52, 53, 55}) m[n++] = {body, id}, body += 6;
  for (int32_t id = 57; id <= 71; ++id) m[n++] = {body, id}, body += 6;
  m[n++] = {0x8B956, 73};
  m[n++] = {0x8B963, -1};
  return m;
}();
static_assert(kMessages[40].body == 0x8B8D8 && kMessages[60].body == 0x8B950);
constexpr auto kMessageBodies = [] {
  std::array<uint32_t, kMessages.size()> bodies{};
  for (size_t i = 0; i < bodies.size(); ++i) bodies[i] = kMessages[i].body;
  return bodies;
}();
constexpr guest::JumpTable kMessageCases{"message viewer entries", 0x8BA94, kMessageBodies};
constexpr uint32_t kMessageBytes = 0x8BB90;
constexpr uint32_t kVariantFlag = 0x9C0EA8;  // the builder's choice of text variant
constexpr uint32_t kMessageFlags = 8;

bool RunMessages(X86Context& ctx, uint32_t, uint32_t selection) {
  const uint32_t saved = guest::Read32(kVariantFlag);
  guest::Write32(kVariantFlag, selection & 1);
  const uint32_t entry = guest::ByteTableEntry(kMessageBytes, selection);
  const int c = kMessageCases.Case(entry);
  if (c == guest::JumpTable::kUnknown) {
    kMessageCases.Jump(ctx, entry);
    return false;
  }
  if (kMessages[c].id >= 0) {
    guest::Call(ctx, sub_000BA990, {0, static_cast<uint32_t>(kMessages[c].id), kMessageFlags});
  }
  guest::Write32(kVariantFlag, saved);
  return true;
}

constexpr uint32_t kListStateBodies[] = {0x8B1B8, 0x8B1C7, 0x8B4E1, 0x8B4ED, 0x8B4FC};
constexpr uint32_t kMessageStateBodies[] = {0x8B6F4, 0x8B700, 0x8B96E, 0x8B977, 0x8B986};
constexpr Viewer kListViewer{
    0x8B518, {"list viewer states", 0x8B504, kListStateBodies}, 42, RunList};
constexpr Viewer kMessageViewer{
    0x8B9A0, {"message viewer states", 0x8B98C, kMessageStateBodies}, 126, RunMessages};

// Forward, then backward: both buttons in one frame cancel out.
uint32_t StepSelection(uint32_t selection, uint32_t entries) {
  if ((guest::Read32(kPadPressed) & kStepForward) != 0) {
    selection =
        static_cast<int32_t>(selection) >= static_cast<int32_t>(entries - 1) ? 0 : selection + 1;
  }
  if ((guest::Read32(kPadPressed) & kStepBack) != 0) {
    selection = static_cast<int32_t>(selection) <= 0 ? entries - 1 : selection - 1;
  }
  return selection;
}

void Handle(X86Context& ctx, const Viewer& viewer) {
  const uint32_t data = guest::Arg(ctx, 0);
  if (guest::Arg(ctx, 1) != 0) guest::Write32(data + kState, kEnding);
  const uint32_t state = guest::Read32(data + kState);
  ctx.eax = 0;
  if (state > kEnded) return guest::Return(ctx);
  const uint32_t entry = guest::ByteTableEntry(viewer.state_bytes, state);
  switch (viewer.states.Case(entry)) {
    case kStart:
      guest::Write32(data + kSelection, 0);
      guest::Write32(data + kState, kRunning);
      break;
    case kRun: {
      const uint32_t selection = StepSelection(guest::Read32(data + kSelection), viewer.entries);
      guest::Write32(data + kSelection, selection);
      if (!viewer.run(ctx, data, selection)) return;
      break;
    }
    case kEndNow:
      guest::Write32(data + kState, kEnded);
      break;
    case kDelete:
      guest::Write32(data + kState, kDeleted);
      guest::Call(ctx, sub_0007C010, {data});
      break;
    case kNothing:
      break;
    default:
      return viewer.states.Jump(ctx, entry);
  }
  ctx.eax = 0;
  guest::Return(ctx);
}

}  // namespace
}  // namespace frontend

// (task data, message): the list viewer over 42 name texts.
GUEST_FUNCTION(0008B180) {
  frontend::Handle(ctx, frontend::kListViewer);
}

// (task data, message): the viewer of the save dialogs' message screens.
GUEST_FUNCTION(0008B6C0) {
  frontend::Handle(ctx, frontend::kMessageViewer);
}
