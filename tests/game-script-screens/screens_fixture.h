// One bank of a bare program for calling the presentation and front-end
// command families directly, and a log of the calls that recording fakes
// make of the routines those families hand their work to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game-script/families_fixture.h"

namespace screens_test {

using namespace script_test;

// One call a recording fake saw: the routine and its argument words.
struct Seen {
  uint32_t routine;
  std::vector<uint32_t> args;
  bool operator==(const Seen&) const = default;
};
inline std::vector<Seen>& Calls() {
  static std::vector<Seen> s_calls;
  return s_calls;
}
// Records routine(args 0..count-1) and returns `result` in eax.
inline void Record(X86Context& ctx, uint32_t routine, int count, uint32_t result = 0) {
  Seen s{routine, {}};
  for (int i = 0; i < count; ++i) s.args.push_back(guest::Arg(ctx, i));
  Calls().push_back(s);
  ctx.eax = result;
  guest::Return(ctx);
}

}  // namespace screens_test

// A recording stand-in for the routine at ADDR that takes COUNT words and
// answers RESULT.
#define RECORDING(ADDR, COUNT, RESULT)                    \
  extern "C" void sub_##ADDR(X86Context& ctx, uint8_t*) { \
    screens_test::Record(ctx, 0x##ADDR, COUNT, RESULT);   \
  }

namespace screens_test {

class ScreenTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    Calls().clear();
  }
  // Calls `family` on instruction e.
  uint32_t Run(X86Function family, const Emitted& e) { return RunAt(family, e.ip); }
  uint32_t RunAt(X86Function family, uint32_t ip) {
    img().Finish();
    return CallCdecl(family, {bare_.env, bank_, ip});
  }
  // The image offset of an address inside the program image.
  uint32_t Offset(uint32_t at) const { return at - image(); }
  // An instruction of family_ with A and B through registers 5 and 6 at the
  // note words kA and kB, which hold the values.
  static constexpr uint32_t kA = kNotes, kB = kNotes + 4;
  Emitted OpAB(uint32_t body, uint32_t a, uint32_t b) {
    guest::Write32(kA, a);
    guest::Write32(kB, b);
    return img().Op(family_, body, At(5, kA), At(6, kB));
  }
  Emitted OpB(uint32_t body, uint32_t b) {
    guest::Write32(kB, b);
    return img().Op(family_, body, At(6, kB));
  }
  // Pushes the values so that the first is the top.
  void PushTop(std::initializer_list<uint32_t> top_first) const {
    std::vector<uint32_t> v(top_first);
    for (auto it = v.rbegin(); it != v.rend(); ++it) PushWord(*it);
  }

  uint32_t family_ = 0;  // the family under test
};

// A recording stand-in registered at a guest address, for a routine that is
// not linked in; it answers the address's low half.
template <uint32_t kAddress, int kCount>
void RecordByAddress(X86Context& ctx, uint8_t*) {
  Record(ctx, kAddress, kCount, kAddress & 0xFFFF);
}

}  // namespace screens_test
