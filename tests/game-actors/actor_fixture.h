// Two fighters in guest memory with small shape sets, the image's floats and
// tables they read, and recording fakes of every neighbour they call: each
// call of a neighbour appends one line to calls() in call order.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "game/actors/actor_record.h"
#include "game/actors/shape_sets.h"
#include "tests/harness/guest_test.h"

namespace actors_test {

using namespace game::actors;

// Every fake's line, in order.
std::vector<std::string>& Calls();
// Fakes' answers: eax by routine name, and x87 results.
std::map<std::string, uint32_t>& Answers();
std::map<std::string, double>& FloatAnswers();
// Runs at a fake's call, after logging (by routine name).
std::map<std::string, std::function<void(X86Context&)>>& Hooks();
// A recording fake's body: logs "name a0 a1 ..." with `n` stack arguments,
// runs the hook, answers eax (and an x87 value where one is set) and returns.
void Record(X86Context& ctx, const char* name, int n);

class ActorTest : public harness::GuestTest {
 protected:
  void SetUp() override;

  // Lines of calls() that start with `prefix`.
  std::vector<std::string> CallsOf(const std::string& prefix) const;

  // A shape set of `count` shapes (all flags 0) at a fresh address.
  uint32_t NewShapeSet(uint32_t count, uint32_t groups = 0);
  uint32_t Shape(uint32_t set, uint32_t k) const { return ShapeAt(set, k); }

  int32_t I32(uint32_t address) const { return static_cast<int32_t>(guest::Read32(address)); }
  float F32(uint32_t address) const { return guest::ReadF32(address); }
  void Set(uint32_t address, int32_t v) { guest::Write32(address, static_cast<uint32_t>(v)); }
  void SetF(uint32_t address, float v) { guest::WriteF32(address, v); }
  void SetF3(uint32_t address, float x, float y, float z) { WriteFloats(address, {x, y, z}); }

  uint32_t a_ = 0, b_ = 0;  // the two fighters, opponents of each other
  uint32_t message_ = 0;    // the message record at [0x9C1F44]
  uint32_t next_ = 0;       // free scratch memory
  uint32_t Alloc(uint32_t bytes);
};

}  // namespace actors_test
