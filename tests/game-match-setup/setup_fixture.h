// The match set-up over the real task manager, GameHeap, pads and sound
// requests: a test image's tables, the save image's reference constant, and
// recording stand-ins for the rest of the match code (strong definitions in
// every binary this fixture is linked into), all writing into one call trace.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/match_setup/neighbours.h"
#include "game/match_setup/setup_block.h"
#include "tests/harness/guest_test.h"

namespace setup_test {

// "name a0 a1 ..." per recorded call, arguments in hex.
extern std::vector<std::string> g_trace;
void Record(const X86Context& ctx, const std::string& name, int args);
// What the next calls of a stand-in answer (the last value stays).
void Answer(X86Function routine, uint32_t eax);
// Runs `routines` for real instead of their stand-ins until the test ends.
void RunReal(std::initializer_list<X86Function> routines);
// The stand-ins' common part: records and answers for `routine`, or false
// when its real body is to run.
bool StandIn(X86Context& ctx, X86Function routine, const char* name, int args);
// The same for a join routine: "join <address> edi=<record> <kind>".
bool StandInJoin(X86Context& ctx, uint32_t address);

// The bodies the test image's ranked tables name, in each routine's order.
constexpr uint32_t kTaskBlocks[] = {0x41900, 0x41910, 0x41920, 0x41930, 0x41940};
constexpr uint32_t kPortStateBlocks[] = {0x59700, 0x59710, 0x59720, 0x59730, 0x59740};
constexpr uint32_t kReactionBlocks[] = {0x59800, 0x59810, 0x59820, 0x59830, 0x59840, 0x59850};
constexpr uint32_t kLostBlocks[] = {0x59A50, 0x59A60, 0x59A70, 0x59A80};
constexpr uint32_t kJoinRoutines[] = {0x5CFA0, 0x5D0A0, 0x5D170, 0x5D310, 0x5D3F0};
constexpr uint32_t kReference = 0x14D380;
constexpr uint8_t kReferenceByte0 = 0x5A;
// An address no routine is registered at: the unknown-entry fake.
constexpr uint32_t kStranger = 0x123450;

class SetupTest : public harness::GuestTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `entries` as a table of code addresses.
  static void Table(uint32_t address, std::initializer_list<uint32_t> entries);
  static void Bytes(uint32_t address, std::initializer_list<uint8_t> bytes);

  static uint32_t Record(uint32_t p) { return match_setup::PortRecord(p); }
  static void SetState(uint32_t p, int16_t state, int32_t timer = 0);
  static int16_t State(uint32_t p) { return match_setup::StateOf(Record(p)); }
  static int32_t Timer(uint32_t p) {
    return match_setup::Word(Record(p) + match_setup::port::kTimer);
  }
  static uint16_t Flags(uint32_t p) { return match_setup::PortFlags(Record(p)); }
  static void Press(uint32_t p, uint32_t bits);
  // The menu-sound parameters posted to the sound request table so far.
  static std::vector<uint32_t> MenuSounds();
  // The set-up's own reset, run as the task's first frame would.
  void Reset();
  // Changes everything the save image holds through the routines that own
  // it: both option records, a ranking, statistics, button records and the
  // frame count; the image is left dirty.
  void ChangeEveryRecord();
  // What a load leaves of option records `a` and `b` a snapshot held: B but
  // for the setting its application clears, A but for +0 and the fields the
  // option reset writes.
  static void AsLoaded(std::vector<uint8_t>& a, std::vector<uint8_t>& b);
};

// The trace entries that start with `prefix`.
std::vector<std::string> Matching(const std::string& prefix);

}  // namespace setup_test
