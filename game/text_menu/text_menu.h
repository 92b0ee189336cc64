// The text menu: inspection pages that script commands open on the values
// they are about to use. All pages share one state at fixed guest addresses
// (which port's character is watched, the mode bits, the visited list and
// its edit marks, the frame delay and the collect-mode text cursor).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/display_record/display_record.h"
#include "game/match_setup/setup_block.h"
#include "game/pads/pad_words.h"
#include "game/script/operands.h"
#include "game/sound/sound_layer.h"
#include "game/system/frame.h"
#include "game/text_list/text_list.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/hle/crt/float_to_int.h"
#include "runtime/hle/crt/printf.h"

GUEST_DECLARE(00041B80);  // arm the state
GUEST_DECLARE(00041BF0);  // wait out the start delay
GUEST_DECLARE(00041C20);  // (text) collect append
GUEST_DECLARE(00041C80);  // (key) lookup
GUEST_DECLARE(00041CD0);  // (key) insert
GUEST_DECLARE(000375B0);  // (bit) name text of a bit of the actor's +300 field
// The pages script commands open, each (environment, bank, instruction).
GUEST_DECLARE(00041D60);  // page 1: a part's raw and scaled value
GUEST_DECLARE(000420E0);  // page 2: a vector's raw and scaled values
GUEST_DECLARE(00042640);  // page 3: a turn
GUEST_DECLARE(000429C0);  // page 4: two inline values by kind
GUEST_DECLARE(00042F60);  // camera eye
GUEST_DECLARE(000432C0);  // camera target
GUEST_DECLARE(00043620);  // camera eye timing
GUEST_DECLARE(000439A0);  // camera target timing
GUEST_DECLARE(00043D20);  // a gauge
GUEST_DECLARE(00044040);  // (env, bank, ip): the actor state-test trace
GUEST_DECLARE(00044430);  // (env, bank, ip): the actor sound trace
GUEST_DECLARE(000448A0);  // (env, bank, ip): the actor parameter trace
GUEST_DECLARE(000451F0);  // the watch of the 32-bit moves and bit operations

namespace text_menu {

// TextMenuState.
constexpr uint32_t kSubjectPort = 0x9C13A8;
constexpr uint32_t kMode = 0x9C13AC;
constexpr uint32_t kCached560 = 0x9C13B0;
constexpr uint32_t kCached540 = 0x9C13B4;
constexpr uint32_t kVisitedCount = 0x9C13B8;
constexpr uint32_t kVisited = 0x9C13C0;
constexpr uint32_t kEditMarks = 0x9C17C0;
constexpr uint32_t kDelay = 0x9C18C0;
constexpr uint32_t kTextCursor = 0x9C18C4;
constexpr int32_t kVisitedCapacity = 256;
// What the collect-mode buffer may hold, terminating zero included: whoever
// sets the text cursor hands over a buffer of at least this size.
constexpr uint32_t kCollectCapacity = 4096;

// Mode bits.
constexpr uint32_t kValuePages = 0x01, kListMode = 0x02, kLookedUp = 0x04, kCollect = 0x10,
                   kFollow560 = 0x20, kArmed = 0x40, kRecordPages = 0x80;

constexpr uint32_t kListSwitch = 0x14D394;  // image word: list mode only while not negative
constexpr uint32_t kActorTable = match_setup::kActorTable;

// ActorRecord fields.
constexpr uint32_t kActorPort = 4, kActorSubState = 32, kActorOpponent = 56, kActorBits = 300,
                   kActor540 = 540, kActor560 = 560;

// ScriptEnvironment / bank / instruction.
constexpr uint32_t kEnvironmentBank0 = 16, kBankActor = 56;
constexpr uint32_t kSubOp = 1, kKind = 2, kInline = 4;

// Combined pad words and the buttons the pages use.
constexpr uint32_t kRepeat = pads::combined::kRepeat, kHeld = pads::combined::kHeld,
                   kPressed = pads::combined::kPressed;
constexpr uint32_t kLeft = 0x04, kRight = 0x08, kUp = 0x01, kDown = 0x02, kModifier = 0x100,
                   kClose = 0x200, kRestore = 0x800;

constexpr uint32_t kDelayAfterClose = 10, kArmDelay = static_cast<uint32_t>(-10);

// Page colours.
constexpr uint8_t kWhite[4] = {255, 255, 255, 255}, kHighlight[4] = {255, 255, 0, 255};

inline uint32_t Mode() {
  return guest::Read32(kMode);
}
inline bool Collecting() {
  return (Mode() & (kCollect | kFollow560)) != 0;
}
inline uint32_t Actor(uint32_t environment) {
  return guest::Read32(guest::Read32(environment + kEnvironmentBank0) + kBankActor);
}
inline uint32_t MarkAt(int32_t position) {
  return kEditMarks + static_cast<uint32_t>(position);
}
inline bool Marked(int32_t position) {
  return (guest::Read8(MarkAt(position)) & 1) != 0;
}
void SetMark(int32_t position, bool on);

// The pages' entry test on the calling script's environment: their switch
// bit (tested first, so that a page that is off reads nothing), an actor of
// the subject port, and (with `test560`) the cached +560 word unless +560 is
// followed.
bool PageOn(uint32_t environment, uint32_t switch_bit, bool test560);

// Calls a cdecl routine with a run of stack arguments of any length (the
// formatted prints) and removes them; result eax.
uint32_t CallWith(X86Context& ctx, X86Function fn, const std::vector<uint32_t>& args);

// Pushes a float as the two words of the double a variadic print takes.
void AddDouble(std::vector<uint32_t>& args, double v);

// The text list's colour, scale and page cursor steps every page loop uses.
void Colour(X86Context& ctx, const uint8_t (&rgba)[4]);
void PageBegin(X86Context& ctx);
void PageEnd(X86Context& ctx);
// One whole frame drawn from inside a page: the frame, the stub, the pads.
void RunWholeFrame(X86Context& ctx);
// The close test of a page loop; true when the page closes this frame.
bool CloseRequested();

}  // namespace text_menu
