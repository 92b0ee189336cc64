// The object scripts' control family: ending threads and groups, waits,
// jumps (plain, on register 22, counted, through a table, at random, to an
// operand's address), repeated blocks, starting threads, the per-frame script
// and the drawing order of the attached models.
//
// Branch offsets are signed words relative to their own address. The runner
// stores ip in +80 before each call, so a case that returns 0 without writing
// +80 runs again next frame.
#include <algorithm>

#include "game/entries/entry_lists.h"
#include "game/floatcmds/float_family.h"
#include "game/model/model_instance.h"
#include "game/pads/pause.h"
#include "game/random/lcg_random.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"

namespace game::floatcmds {
namespace {

constexpr uint32_t kAttachedDraw = 0x6DB70;  // the attached instance's order handler

constexpr uint32_t kBodies[] = {0x928A3, 0x928E6, 0x9292D, 0x92943, 0x9296E, 0x9298A,
                                0x92A29, 0x92A84, 0x92A9D, 0x92AD4, 0x92AEF, 0x92B07,
                                0x92B25, 0x92B41, 0x92B62, 0x92B87, 0x92BAC, 0x92BD1,
                                0x92BF6, 0x92C1B, 0x92C56, 0x92CA3, 0x92CE5, 0x92D60};
constexpr guest::JumpTable kCases{"object-script control", 0x92D8C, kBodies};
constexpr Family kFamily{"object-script control", 0x92880, 26, &kCases};

guest::Ref<uint32_t> T(const Command& c, uint32_t offset) {
  return guest::At<uint32_t>(c.bank + offset);
}
uint32_t G(const Command& c, uint32_t offset) {
  return guest::Read32(c.env + offset);
}
// The sum wraps in 32 bits, so a negative offset moves backwards: a word at 0x1000 holding
// 0xFFFFFFF8 gives 0xFF8.
uint32_t Relative(uint32_t word_address) {
  return word_address + guest::Read32(word_address);
}

// A pc of 0 is what marks a thread as not running; the end-thread case scans for it. Clearing the
// repeat origin also makes a Repeat still on the call stack give up its remaining passes.
void StopThread(uint32_t t) {
  guest::Write32(t + thread::kPc, 0);
  guest::Write32(t + thread::kFrameScript, 0);
  guest::Write32(t + thread::kRepeatOrigin, 0);
}

void Refuse(const char* what, uint32_t number, uint32_t ip) {
  logx::Write(logx::kError, "float commands: %s %d at %08X names nothing; ignored", what,
              static_cast<int32_t>(number), ip);
}

// One instruction of a repeated block, through the runner's op table.
uint32_t RunNested(const Command& c, uint32_t pos) {
  // The instruction's first byte picks its family's handler. The result is the address of the next
  // instruction, or 0 when the instruction ends the thread's turn.
  const uint32_t family = guest::Read32(kOpTable + 4 * guest::Read8(pos));
  return guest::CallAddress(c.ctx, family, {c.env, c.bank, pos});
}

// Runs the next count instructions as a block, either with every pass in this call or with one
// pass per call and a wait between. The thread's fields carry the progress across frames, since
// nothing local survives the return.
uint32_t Repeat(Command& c) {
  OperandList o(c);
  if (!o.Pair()) return BadOperand(kFamily, c);
  T(c, thread::kRepeatOrigin) = c.ip;
  const uint32_t count = o.Inline(0);
  const uint32_t start = o.end() + 4;
  // A counter that is not 0 means a later frame has come back to this same instruction, so loading
  // the operand again would start the repeat over. The frames operand, in contrast, is read afresh
  // on each entry.
  if (T(c, thread::kRepeatsLeft) == 0) T(c, thread::kRepeatsLeft) = Load(o[0]);
  const uint32_t frames = Load(o[1]);
  auto left = [&] { return static_cast<int32_t>(T(c, thread::kRepeatsLeft)); };

  if (frames == 0) {  // every pass now
    // With no passes to make, control goes on at the block's first instruction, not behind the
    // block.
    if (left() <= 0) return start;
    uint32_t pos = start;
    while (left() > 0) {
      // Each pass starts again at the top; after the last one pos is the address just behind the
      // block, which becomes the next instruction.
      pos = start;
      for (uint32_t i = 0; i < count; ++i) {
        pos = RunNested(c, pos);
        // An instruction that ends the turn inside the block has no next
        // instruction to run; the thread resumes where it left itself.
        if (pos == 0) return 0;
      }
      T(c, thread::kRepeatsLeft) = T(c, thread::kRepeatsLeft) - 1;
    }
    return pos;
  }

  // One pass per frame.
  uint32_t pos = start;
  for (uint32_t i = 0; i < count; ++i) {
    pos = RunNested(c, pos);
    // Jumps, the leave-repeat command and StopThread clear the origin. This test must come before
    // the one for pos 0, so that a thread stopped inside the block also drops its leftover count.
    if (T(c, thread::kRepeatOrigin) == 0) {  // the instruction left the repeat
      T(c, thread::kRepeatsLeft) = 0;
      return pos;
    }
    // The turn ended with the repeat still open: this pass is not counted, and the pc stays as the
    // nested instruction left it.
    if (pos == 0) return 0;
  }
  T(c, thread::kRepeatsLeft) = T(c, thread::kRepeatsLeft) - 1;
  // Going back to the origin runs this command again. With 3 repeats and 2 frames, the first two
  // passes leave 2 and 1 and return to the origin; the third leaves 0 and goes on behind the
  // block. The wait is set after the last pass too.
  T(c, thread::kPc) = T(c, thread::kRepeatsLeft) == 0 ? pos : T(c, thread::kRepeatOrigin);
  T(c, thread::kWait) = frames;
  return 0;
}

// Links attachment k's instance into the drawing order.
void LinkAttachment(const Command& c, uint32_t k, uint32_t layer, uint32_t priority) {
  // A null at any link of the chain from slot to attachment to instance to record carries through
  // as 0, so one test covers them all.
  const uint32_t e = G(c, group::kAttachments + 4 * k);
  const uint32_t instance = e ? guest::Read32(e + attachment::kInstance) : 0;
  const uint32_t record = instance ? guest::Read32(instance + model::kInstanceOwnerEntry) : 0;
  if (record == 0) return Refuse("attachment without an entry record", k, c.ip);
  guest::Call(c.ctx, sub_00027710, {record, kAttachedDraw, layer, priority});
}

uint32_t DrawingOrder(Command& c) {
  OperandList o(c);
  if (!o.Single()) return BadOperand(kFamily, c);
  const int32_t k = static_cast<int32_t>(Load(o[0]));
  const uint32_t layer = guest::Read8(o.end()), priority = guest::Read8(o.end() + 2);
  // The clamp keeps slot reads inside the attachment array, whatever count the group holds.
  const uint32_t count = std::min(G(c, group::kAttachmentCount), group::kMaxAttachments);
  // A negative index selects every attachment.
  if (k < 0) {
    for (uint32_t i = 0; i < count; ++i) LinkAttachment(c, i, layer, priority);
  } else if (static_cast<uint32_t>(k) < count) {
    LinkAttachment(c, static_cast<uint32_t>(k), layer, priority);
  } else {
    Refuse("attachment", static_cast<uint32_t>(k), c.ip);
  }
  // The inline word with layer and priority is stepped over even when the index was refused, so
  // the script carries on.
  return o.end() + 4;
}

uint32_t StartThread(Command& c) {
  OperandList o(c);
  if (!o.Single()) return BadOperand(kFamily, c);
  const uint32_t n = Load(o[0]);
  // The comparison is unsigned, so a negative thread number is out of range as well and gets
  // refused.
  const uint32_t t = n < G(c, group::kThreadCount) ? G(c, group::kThreads + 4 * n) : 0;
  if (t == 0) {
    Refuse("thread", n, c.ip);
  } else {
    // Only the pc changes: a thread already running is moved to the new address and keeps its wait
    // and repeat fields.
    guest::Write32(t + thread::kPc, Relative(o.end()));
  }
  return o.end() + 4;
}

// Clearing the origin tells a Repeat running this instruction that the block was left; without it
// the pass would go on from the jump's target.
uint32_t Jump(const Command& c) {
  T(c, thread::kRepeatOrigin) = 0;
  return Relative(c.ip + 4);
}

// A jump not taken leaves the repeat origin alone and steps over the opcode and its offset word.
uint32_t JumpIf(const Command& c, bool taken) {
  return taken ? Jump(c) : c.ip + 8;
}

uint32_t JumpTable(Command& c) {
  OperandList o(c);
  if (!o.Single()) return BadOperand(kFamily, c);
  const int32_t v = static_cast<int32_t>(Load(o[0]));
  const int32_t entries = static_cast<int32_t>(o.Inline(0));
  const uint32_t table = o.end() + 4;
  // An offset of 0 marks an entry without a target. With 3 entries, a value of 1 follows the word
  // at table + 4, while -1, 3 or an empty entry continues at table + 12, behind the table.
  if (v >= 0 && v < entries && guest::Read32(table + 4 * v) != 0) return Relative(table + 4 * v);
  return table + 4 * static_cast<uint32_t>(entries);
}

uint32_t RandomJump(Command& c) {
  const uint32_t n = guest::Read32(c.ip + 4);
  // The draw comes before the test for an empty table, so the random sequence advances either way.
  const uint32_t r = guest::Call(c.ctx, sub_0001D8D0);
  // An empty table has no entry 0: the word there is the next instruction.
  if (n == 0) return c.ip + 8;
  // Scales the draw to an index: r = 49152 with n = 4 gives 196608 / 65536 = 3, the last entry.
  const int32_t i = static_cast<int32_t>(r * n) / 65536;
  const uint32_t entry = c.ip + 8 + 4 * static_cast<uint32_t>(i);
  return guest::Read32(entry) != 0 ? Relative(entry) : c.ip + 8 + 4 * n;
}

// Returns the address of the next instruction, or 0 to end the turn. A case that returns 0 must
// first set the pc if the thread is to move on.
uint32_t Body(Command& c, uint32_t body) {
  const int32_t r22 = static_cast<int32_t>(T(c, thread::kResult));
  switch (body) {
    case 0x928A3: {  // end the group
      guest::Write32(c.env + group::kState, group::kEnded);
      for (uint32_t i = 0; i < G(c, group::kThreadCount); ++i) {
        if (const uint32_t t = G(c, group::kThreads + 4 * i)) StopThread(t);
      }
      return 0;
    }
    case 0x928E6: {  // end this thread; the group ends with its last one
      // This thread is stopped before the scan, so it does not count itself as still running.
      StopThread(c.bank);
      bool running = false;
      for (uint32_t i = 0; i < G(c, group::kThreadCount) && !running; ++i) {
        const uint32_t t = G(c, group::kThreads + 4 * i);
        running = t != 0 && guest::Read32(t + thread::kPc) != 0;
      }
      if (!running) guest::Write32(c.env + group::kState, group::kEnded);
      return 0;
    }
    case 0x9292D:
      // Ends the turn with the pc already on the next instruction, so the thread resumes there.
      T(c, thread::kPc) = c.ip + 4;
      return 0;
    case 0x92943: {
      OperandList o(c);
      if (!o.Single()) return BadOperand(kFamily, c);
      T(c, thread::kWait) = Load(o[0]);
      T(c, thread::kPc) = o.end();
      return 0;
    }
    case 0x9296E:
      T(c, thread::kWait) = guest::Read32(c.ip + 4);
      T(c, thread::kPc) = c.ip + 8;
      return 0;
    case 0x9298A:
      return Repeat(c);
    case 0x92A29:
      // The pc still points at this instruction, so the thread stays here until something else,
      // such as a thread start, changes it.
      return 0;
    case 0x92A84:
      // Both fields go: the cleared origin ends a surrounding Repeat, and the cleared counter lets
      // the next one load its own count.
      T(c, thread::kRepeatOrigin) = 0;
      T(c, thread::kRepeatsLeft) = 0;
      return c.ip + 4;
    case 0x92A9D:
      return StartThread(c);
    case 0x92AD4:
      T(c, thread::kFrameScript) = Relative(c.ip + 4);
      return c.ip + 8;
    case 0x92AEF:
      T(c, thread::kFrameScript) = 0;
      return c.ip + 4;
    case 0x92B07: {
      // Sign extension keeps a halfword such as 0xFFFF at -1, so the signed tests on register 22
      // see it as negative.
      const uint32_t pause =
          static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(pads::pause::kWord)));
      T(c, thread::kResult) = pause;
      T(c, thread::kRegister23) = pause;
      return c.ip + 4;
    }
    case 0x92B25:
      return Jump(c);
    case 0x92B41:
      return JumpIf(c, r22 == 0);
    case 0x92B62:
      return JumpIf(c, r22 != 0);
    case 0x92B87:
      return JumpIf(c, r22 > 0);
    case 0x92BAC:
      return JumpIf(c, r22 <= 0);
    case 0x92BD1:
      return JumpIf(c, r22 < 0);
    case 0x92BF6:
      return JumpIf(c, r22 >= 0);
    case 0x92C1B: {  // counted jump; the repeat origin stays
      // A counter of 3 jumps at 2 and at 1, then falls through at 0. A negative counter jumps
      // without being changed, so it never runs out.
      int32_t n = static_cast<int32_t>(T(c, thread::kLoopCounter));
      if (n < 0) return Relative(c.ip + 4);
      T(c, thread::kLoopCounter) = static_cast<uint32_t>(--n);
      return n == 0 ? c.ip + 8 : Relative(c.ip + 4);
    }
    case 0x92C56:
      return JumpTable(c);
    case 0x92CA3:
      return RandomJump(c);
    case 0x92CE5:
      return DrawingOrder(c);
    case 0x92D60: {
      OperandList o(c);
      if (!o.Single()) return BadOperand(kFamily, c);
      // The operand holds the target address itself, not an offset; the origin is cleared as in
      // Jump.
      T(c, thread::kRepeatOrigin) = 0;
      return Load(o[0]);
    }
  }
  return 0;
}

}  // namespace
}  // namespace game::floatcmds

GUEST_FUNCTION(00092880) {
  game::script::RunFamily(ctx, game::floatcmds::kFamily, game::floatcmds::Body);
}
