// The ring selection screen's task: its camera and lights, the message
// record the screen's other routines talk through, the screen's script
// program, and per taking-part port a small machine that follows the port's cursor and,
// one step a frame, announces a change, releases the old item's resources,
// loads the new item's data and creates the object that shows it.
//
// Without a message record (the heap was full) 0x9C1F44 stays 0 and the
// announce step writes and broadcasts nothing. The clean-up clears 0x9C1F44
// when it still holds the record it frees, so no later writer writes into
// freed heap.
#include <atomic>

#include "game/entries/entry_lists.h"
#include "game/heap/game_heap.h"
#include "game/lights/lights.h"
#include "game/match_setup/neighbours.h"
#include "game/match_setup/stage_sequences.h"
#include "game/render_device/camera_view.h"
#include "game/render_device/locals.h"
#include "game/resources/resource_cache.h"
#include "game/script/runner.h"
#include "game/script/script.h"
#include "runtime/app/log.h"
#include "runtime/cpu/image_table.h"

// Runs the ring screen's task from one handler that is called with a message of 0 each frame. The
// first such call builds the camera, lights, message record and script program and resets the
// per-port words; later calls move each eligible port through at most one of eight steps. The
// steps share no locals: a port's code, variant and step number live in the task's data, while
// cursors come from the screen record and the changing and held-back bits from the geometry
// record. A stop message only marks the state, and the next frame's call does the clean-up.
GUEST_DECLARE(000723B0);  // () -> the pooled light entries deleted

using namespace match_setup;
namespace rs = ring_menu::state;
namespace gr = game::render_device;

namespace {

// Task data.
namespace data {
constexpr uint32_t kState = 8, kScreen = 12, kGeometry = 16;
// Each name is the start of a row of four words indexed by port, so port 3's step is at 68 + 12 =
// 80 and its object at 112, the last word of the 116-byte task.
constexpr uint32_t kCode = 20, kVariant = 36, kChange = 52, kStep = 68, kObject = 100;
}  // namespace data
constexpr int32_t kStart = 0, kRunning = 1, kStopping = 240, kStopped = 241;

// Geometry record words.
namespace geometry {
constexpr uint32_t kFlags = 328, kFollowed = 340, kCountdown = 348;
}
// Indexed by followed slot (0 or 1), not by port number; take the index from Followed.
constexpr uint32_t kChanging[] = {0x400, 0x800}, kHeldBack[] = {0x1000000, 0x2000000};

// The message record.
constexpr uint32_t kMessageSize = 328, kMessageCode = 52, kMessagePort = 56;
constexpr int32_t kPortChanged = 23;
constexpr uint32_t kMessageFilled = 0x100;

constexpr uint32_t kProgram = 0x144738, kProgramPriority = 12, kHandedRegister = 2;
constexpr uint32_t kPlayingPorts = 0x9C18F8;
constexpr uint32_t kLoadedCodes = 0x9A5DA4;
constexpr uint32_t kObjectFlags = 296, kObjectChanging = 0x02;
constexpr uint32_t kHeldKind = 0x20, kMadeFor = 0x02;
constexpr int32_t kFixedCode = 5, kLastItem = 18;
constexpr uint32_t kReleaseKept = 0x30000, kLoadQueued = 1, kObjectKind = 2;
constexpr uint32_t kPoolClass = 0x6000;

// Mode filter, step bodies and the per-port release groups.
constexpr uint32_t kFilterBodies[] = {0x68D84, 0x68D8D};
constexpr guest::JumpTable kFilter{"ring ports filter", 0x691E0, kFilterBodies};
// The base is biased by the lowest filtered mode: mode 2 reads 0x691E8, just past the two-entry
// table at 0x691E0, and mode 9 reads 0x691EF, just before the step table. Modes outside 2 to 9
// must not be looked up here.
constexpr uint32_t kFilterBytes = 0x691E6;
constexpr uint32_t kStepBodies[] = {0x68DA1, 0x68EA8, 0x68ED8, 0x68EE5,
                                    0x68FCF, 0x6900A, 0x69046, 0x69050};
constexpr guest::JumpTable kSteps{"ring port steps", 0x691F0, kStepBodies};
constexpr uint32_t kReleaseBodies[] = {0x68EF1, 0x68EFD, 0x68F09, 0x68F15};
constexpr uint32_t kReleaseGroups[] = {0x4000000, 0x8000000, 0x10000000, 0x20000000};
constexpr guest::JumpTable kReleases{"ring port releases", 0x69210, kReleaseBodies};

// The camera entry and its view.
constexpr uint32_t kCameraList = 0, kCameraPriority = 128, kCameraOrder = 10;
constexpr uint32_t kCameraHandler = 0x6D810, kCameraTag = 0x9C3B59;
constexpr uint32_t kCameraBits = 0x40100401;
constexpr uint32_t kLightsId = 0x6000, kLightsList = 10, kLightsTag = 0x9C3B5A;
constexpr uint32_t kLightsHandler = 0x72700, kLights = 0x14DBC4;

// Gives an address, not a value: Word32(t, data::kStep, 2) is t + 76.
uint32_t Word32(uint32_t t, uint32_t field, uint32_t u) {
  return t + field + 4 * u;
}
// Reads the cursor as it stands now, which may have moved since the port's code was saved. The
// mask drops the flag bits that share the list word, so the result can be compared with Code().
int32_t CodeAtCursor(uint32_t r, uint32_t u) {
  const uint32_t list = guest::Read32(r + rs::kEntryArray);
  return static_cast<int32_t>(
      guest::Read32(list + 4 * static_cast<uint32_t>(ScreenWord(r, rs::kCursor, u))) & kCodeMask);
}
bool HiddenAtCursor(uint32_t r, uint32_t u) {
  const uint32_t list = guest::Read32(r + rs::kEntryArray);
  return (guest::Read32(list + 4 * static_cast<uint32_t>(ScreenWord(r, rs::kCursor, u))) &
          kHidden) != 0;
}
// Goes through the actor table rather than the task's own object word, and does nothing while the
// port has no actor.
void ClearObjectChanging(uint32_t u) {
  const uint32_t object = guest::Read32(kActorTable + 4 * u);
  if (object != 0)
    guest::Write32(object + kObjectFlags, guest::Read32(object + kObjectFlags) & ~kObjectChanging);
}
// Which of the geometry's two followed ports u is (0, 1), or -1.
int Followed(uint32_t m, uint32_t u) {
  // Slot 0 wins when both words name the same port. With both words 0, port 0 gets slot 0 and port
  // 1 gets -1.
  for (int s = 0; s < 2; ++s)
    if (Word(m + geometry::kFollowed + 4 * static_cast<uint32_t>(s)) == static_cast<int32_t>(u))
      return s;
  return -1;
}
// Clears before it sets, so a bit given in both arguments ends up set.
void SetGeometryFlags(uint32_t m, uint32_t set, uint32_t clear) {
  guest::Write32(m + geometry::kFlags, (guest::Read32(m + geometry::kFlags) & ~clear) | set);
}

// A view of one port made of guest addresses and an index. Nothing is cached, so a step changed by
// a guest call is seen by the next Step().
struct Port {
  uint32_t t, r, m, u;
  uint32_t StepAt() const { return Word32(t, data::kStep, u); }
  int32_t Step() const { return Word(StepAt()); }
  void SetStep(int32_t s) const { SetWord(StepAt(), s); }
  void Next() const { SetStep(Step() + 1); }
  int32_t Code() const { return Word(Word32(t, data::kCode, u)); }
};

// Step 0: compares the cursor's item and variant with the saved pair and starts a pass when either
// differs. The pair is saved here, so the later steps work on one fixed choice even if the cursor
// moves on meanwhile.
void Watch(const Port& p) {
  const int s = Followed(p.m, p.u);
  if (s >= 0) {
    const uint32_t countdown = p.m + geometry::kCountdown + 4 * static_cast<uint32_t>(s);
    // A followed port waits out its countdown first; a value of 3 costs three frames, and the
    // fourth compares the cursor.
    if (Word(countdown) != 0) {
      SetWord(countdown, Word(countdown) - 1);
      return;
    }
    // A held-back port is sent through the announce and release steps with code 0. Release finds
    // nothing to load and parks it at step -1.
    if ((guest::Read32(p.m + geometry::kFlags) & kHeldBack[s]) != 0) {
      SetWord(Word32(p.t, data::kCode, p.u), 0);
      p.SetStep(1);
      return;
    }
  }
  const int32_t c = CodeAtCursor(p.r, p.u);
  const int32_t v = ScreenWord(p.r, rs::kToggle, p.u);
  // Tested after the countdown and held-back checks, so those still act on a port of this kind;
  // only the cursor comparison is skipped.
  if ((ScreenWord(p.r, rs::kParticipation, p.u) & static_cast<int32_t>(kHeldKind)) != 0) return;
  if (c == p.Code() && v == Word(Word32(p.t, data::kVariant, p.u))) {
    ClearObjectChanging(p.u);
    return;
  }
  if (s >= 0) SetGeometryFlags(p.m, kChanging[s], 0);
  SetWord(Word32(p.t, data::kVariant, p.u), v);
  SetWord(Word32(p.t, data::kChange, p.u), 0);
  SetWord(Word32(p.t, data::kCode, p.u), c);
  // Written when the change is noticed, several frames before Load asks for the data.
  SetWord(kLoadedCodes + 4 * p.u, c);
  p.Next();
}

// Step 1: the record must be filled before the broadcast, because receivers get only the message
// bits and read the details from the record. The step advances even without a record, so the port
// does not stall.
void Announce(X86Context& ctx, const Port& p) {
  const uint32_t message = guest::Read32(kMatchRecord);
  if (message != 0) {
    SetWord(message + kMessageCode, kPortChanged);
    SetWord(message + kMessagePort, static_cast<int32_t>(p.u));
    guest::Call(ctx, sub_0007BF50, {kMessageFilled});
  }
  p.Next();
}

// False when a table entry ran someone else's code in place of the rest.
bool Release(X86Context& ctx, const Port& p) {
  // The group follows from which body the table entry names, not directly from u. With the
  // expected entries, port 2 releases group 0x10000000.
  const int c = kReleases.Case(p.u);
  if (c == guest::JumpTable::kUnknown) {
    kReleases.Jump(ctx, p.u);
    return false;
  }
  guest::Call(ctx, sub_000751D0, {kReleaseGroups[c], kReleaseKept});
  p.Next();
  SetWord(Word32(p.t, data::kObject, p.u), 0);
  const int32_t code = p.Code();
  // Code 0, code 18 and hidden items have nothing to load; code 5 is the exception that goes on
  // even when hidden. A hidden item of code 7 therefore ends its pass here, while a hidden code 5
  // goes on to Load.
  if (code != 0 && code != kLastItem && (code == kFixedCode || !HiddenAtCursor(p.r, p.u)))
    return true;
  // Replaces the step 4 set by Next above. Finish will not run for this pass, so the changing bit
  // has to be cleared here, or it would stay set.
  p.SetStep(0);
  const int s = Followed(p.m, p.u);
  if (s >= 0) {
    SetGeometryFlags(p.m, 0, kChanging[s]);
    if ((guest::Read32(p.m + geometry::kFlags) & kHeldBack[s]) != 0) p.SetStep(-1);
  }
  return true;
}

// Step 4: one call has a code and variant pair for each of ports 0 and 1, and the pair not meant
// is passed as -1. Ports 2 and 3 request nothing but still advance.
void Load(X86Context& ctx, const Port& p) {
  const uint32_t none = static_cast<uint32_t>(-1);
  const uint32_t code = guest::Read32(Word32(p.t, data::kCode, p.u));
  const uint32_t variant = guest::Read32(Word32(p.t, data::kVariant, p.u));
  if (p.u == 0) guest::Call(ctx, sub_0003FFB0, {none, code, variant, none, none, kLoadQueued});
  if (p.u == 1) guest::Call(ctx, sub_0003FFB0, {none, none, none, code, variant, kLoadQueued});
  p.Next();
}

void Create(X86Context& ctx, const Port& p) {
  // Runs before Finish, so for a followed port the geometry flags passed here normally still carry
  // its changing bit.
  const uint32_t object = guest::Call(ctx, sub_00059CA0,
                                      {p.u, 0, guest::Read32(Word32(p.t, data::kCode, p.u)),
                                       guest::Read32(Word32(p.t, data::kVariant, p.u)),
                                       guest::Read32(PortRecord(p.u) + port::kOptions),
                                       guest::Read32(p.m + geometry::kFlags), kObjectKind});
  guest::Write32(Word32(p.t, data::kObject, p.u), object);
  p.Next();
}

void Finish(const Port& p) {
  // If the cursor moved to another code during the pass, the object's changing bit is left alone;
  // the next Watch sees the difference and starts a new pass. A changed variant alone does not
  // keep the bit.
  if (p.Code() == CodeAtCursor(p.r, p.u)) ClearObjectChanging(p.u);
  const int s = Followed(p.m, p.u);
  if (s >= 0) SetGeometryFlags(p.m, 0, kChanging[s]);
  p.SetStep(0);
}

// One step of port u; false when a table entry ran someone else's code.
bool StepPort(X86Context& ctx, const Port& p) {
  const int32_t step = p.Step();
  // Negative steps are parked ports. Returning true keeps the loop going for the other ports, and
  // the check keeps the index within the eight-entry table.
  if (step < 0 || step > 7) return true;
  const int body = kSteps.Case(static_cast<uint32_t>(step));
  switch (body) {
    case 0:
      Watch(p);
      break;
    case 1:
      Announce(ctx, p);
      break;
    case 2:
      // Only spends a frame, so the release comes two frames after the announcement.
      p.SetStep(3);
      break;
    case 3:
      return Release(ctx, p);
    case 4:
      Load(ctx, p);
      break;
    case 5:
      Create(ctx, p);
      break;
    case 6:
      p.SetStep(7);
      break;
    case 7:
      Finish(p);
      break;
    default:
      kSteps.Jump(ctx, static_cast<uint32_t>(step));
      return false;
  }
  return true;
}

// False when a table entry ran someone else's code in place of the rest.
bool StepPorts(X86Context& ctx, uint32_t t) {
  const uint32_t r = guest::Read32(t + data::kScreen), m = guest::Read32(t + data::kGeometry);
  // Busy is set first so that the early return below leaves it set: while an event or a game phase
  // is pending, the ports stand still and the screen reads as busy.
  guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kBusy);
  if (Word(kEventId) != 0 || Word(kGamePhase) != 0) return true;
  guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) & ~screen_flag::kBusy);
  const int32_t playing = Word(kPlayingPorts);
  if (playing == 1) guest::Call(ctx, sub_0007AD70, {1});
  if (playing == 2) guest::Call(ctx, sub_0007AD70, {3});
  const int32_t mode = Word(kMode), ports = PortCount();
  for (int32_t i = 0; i < ports; ++i) {
    const uint32_t u = static_cast<uint32_t>(i);
    const int32_t kind = ScreenWord(r, rs::kParticipation, u);
    // Ports not taking part, or with a negative hold word, keep their step and do not make the
    // screen busy.
    if (kind == 0 || ScreenWord(r, rs::kHold, u) < 0) continue;
    if (mode >= 2 && mode <= 9) {
      const uint32_t index = guest::ByteTableEntry(kFilterBytes, static_cast<uint32_t>(mode));
      const int filter = kFilter.Case(index);
      if (filter == guest::JumpTable::kUnknown) {
        kFilter.Jump(ctx, index);
        return false;
      }
      // Tests a single bit, so the combined kinds 0x06 and 0x0A are skipped as well as plain 0x02.
      if (filter == 0 && (kind & static_cast<int32_t>(kMadeFor)) != 0) continue;
    }
    const Port p{t, r, m, u};
    if (!StepPort(ctx, p)) return false;
    // Read after the step has run: a port that has just noticed a change counts as busy at once,
    // while one at 0 or parked at -1 does not.
    if (p.Step() > 0)
      guest::Write32(r + rs::kFlags, guest::Read32(r + rs::kFlags) | screen_flag::kBusy);
  }
  return true;
}

void Start(X86Context& ctx, uint32_t t) {
  guest::Call(ctx, sub_00068C60);
  const uint32_t lights = guest::Call(ctx, sub_00027E60, {kLightsId, kLightsList, kCameraPriority});
  const uint32_t made = guest::Call(ctx, sub_000196E0, {kLights});
  guest::Call(ctx, sub_00027CF0, {lights, guest::Read8(kLightsTag), made});
  guest::Call(ctx, sub_00027710, {lights, kLightsHandler, 0, kCameraPriority});

  const uint32_t message = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kMessageSize});
  // Stored even when 0, since Announce takes 0 to mean that there is no record.
  guest::Write32(kMatchRecord, message);
  if (message != 0) {
    guest::Fill(message, 0, kMessageSize);
  } else {
    static std::atomic<uint32_t> s_logged{0};
    if (logx::FirstFew(s_logged, 1))
      logx::Write(logx::kError, "ring selection: no heap for the message record");
  }
  const uint32_t program = guest::Call(ctx, sub_000DC4C0, {kProgram, kProgramPriority, 0});
  if (program != 0) {
    namespace gs = game::script;
    // Hands the script the record's address in register 2 of bank 1; this is 0 when the allocation
    // failed.
    gs::R(gs::BankOf(program + gs::task::kEnvironment, 1), kHandedRegister) = message;
  }
  const int32_t ports = PortCount();
  for (int32_t i = 0; i < ports; ++i) {
    const uint32_t u = static_cast<uint32_t>(i);
    // Code and variant start at -1 so that the first Watch finds the cursor's item different and
    // shows it without any cursor movement.
    SetWord(Word32(t, data::kCode, u), -1);
    SetWord(Word32(t, data::kVariant, u), -1);
    SetWord(Word32(t, data::kChange, u), 0);
    SetWord(Word32(t, data::kStep, u), 0);
    SetWord(Word32(t, data::kObject, u), 0);
  }
  SetWord(t + data::kState, kRunning);
}

void CleanUp(X86Context& ctx, uint32_t t) {
  // The camera entry's address is not kept in the task's data, so it has to be looked up again
  // here.
  if (const uint32_t camera = guest::Call(ctx, sub_000284C0, {0}); camera != 0)
    guest::Call(ctx, sub_00028000, {camera});
  guest::Call(ctx, sub_000723B0);
  const uint32_t message = guest::Read32(kMatchRecord);
  if (message != 0) {
    guest::Call(ctx, sub_00079FA0, {game::heap::kGameHeap, message});
    // Compared again after the free, so that a different record stored there in the meantime is
    // not wiped.
    if (guest::Read32(kMatchRecord) == message) guest::Write32(kMatchRecord, 0);
  }
  guest::Call(ctx, sub_0007C010, {t});
}

}  // namespace

// (T, message) -> 1 when a stop message was taken, else 0.
GUEST_FUNCTION(00068CB0) {
  const uint32_t t = guest::Arg(ctx, 0), message = guest::Arg(ctx, 1);
  ctx.eax = 0;
  // Messages never step the ports. The task's own 0x100 broadcast has bit 0 clear, so it falls
  // through to a plain return of 0.
  if (message != 0) {
    if ((message & 1) != 0) {
      SetWord(t + data::kState, kStopping);
      ctx.eax = 1;
    }
    return guest::Return(ctx);
  }
  const int32_t state = Word(t + data::kState);
  if (state == kStart) {
    Start(ctx, t);
  } else if (state == kRunning || state == kStopping) {
    // The code that ran instead has already done the rest of the routine, including its return, so
    // neither the clean-up nor guest::Return may follow.
    if (!StepPorts(ctx, t)) return;
  }
  // Read again because the state may have changed during the calls above. A stopping task still
  // steps its ports once more before it is cleaned up.
  const int32_t now = Word(t + data::kState);
  if (now == kStopping || now == kStopped) CleanUp(ctx, t);
  ctx.eax = 0;
  guest::Return(ctx);
}

// (): the camera's entry, drawn with the screen's view.
GUEST_FUNCTION(00068C60) {
  const uint32_t entry = guest::Call(ctx, sub_00027E60, {0, kCameraList, kCameraPriority});
  const uint32_t view = guest::Call(ctx, sub_00068B70);
  guest::Call(ctx, sub_00027CF0, {entry, guest::Read8(kCameraTag), view});
  guest::Call(ctx, sub_000277B0, {entry, kCameraHandler, kCameraOrder});
  guest::Write32(entry + 32, kCameraBits);
  guest::Write32(entry + 36, 0);
  guest::Return(ctx);
}

// () -> a CameraView looking down the screen's ring from in front.
GUEST_FUNCTION(00068B70) {
  using guest::F;
  // The 48 bytes are split into 16 for the viewport, 8 for the clip pair and 12 each for the eye
  // and target vectors; a larger member needs the later offsets moved.
  gr::Locals locals(ctx, 48);
  const uint32_t viewport = locals.at(0), clip = locals.at(16), eye = locals.at(24),
                 target = locals.at(36);
  const uint32_t view = guest::Call(ctx, sub_000135E0);
  guest::Call(ctx, sub_000135B0, {view, 0});
  guest::Call(ctx, sub_00013550, {view, 1});
  guest::Call(ctx, sub_000134A0, {view, viewport});
  guest::Call(ctx, sub_00013430, {view, clip});
  guest::Call(ctx, sub_00013520, {view, F(0), F(640.0f), F(0), F(480.0f)});
  guest::Call(ctx, sub_00013470, {view, 0, 640, 0, 480});
  guest::WriteF32(eye, 0);
  guest::WriteF32(eye + 4, 10.0f);
  guest::WriteF32(eye + 8, 40.0f);
  guest::Call(ctx, sub_00013360, {view, eye});
  // The target shares the eye's x and y and lies 5 units nearer the origin in z (35 against 40),
  // so the view is level and points along negative z.
  guest::WriteF32(target, 0);
  guest::WriteF32(target + 4, 10.0f);
  guest::WriteF32(target + 8, 35.0f);
  guest::Call(ctx, sub_00013340, {view, target});
  guest::Call(ctx, sub_00014070, {view, 0});
  guest::Call(ctx, sub_000133F0, {view, F(0.1f)});
  guest::Call(ctx, sub_00013420, {view, F(32768.0f)});
  // Takes the 480 pair before the 640 pair, the reverse of the two screen-size calls above.
  guest::Call(ctx, sub_00013580, {view, F(0), F(480.0f), F(0), F(640.0f)});
  guest::Call(ctx, sub_00013560, {view, F(25.0f), F(1.27f)});
  ctx.eax = view;
  guest::Return(ctx);
}
