// Script-program families of the object scripts and the scene services,
// called directly on a bare program's bank, with recording fakes: strong
// definitions (FAKE) replace routines the families call directly, and
// guest-address fakes (Fake) those they reach by address.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/game-script/families_fixture.h"

namespace commands_test {

using namespace script_test;

// What the fakes saw, "ADDRESS(arg,arg,...)" in hex.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
// What a fake answers, by address (default: the address + 1).
inline std::map<uint32_t, uint32_t>& Answers() {
  static std::map<uint32_t, uint32_t> s_answers;
  return s_answers;
}

inline void Record(uint32_t address, int args, X86Context& c) {
  char text[128];
  int n = std::snprintf(text, sizeof text, "%X(", address);
  for (int i = 0; i < args; ++i)
    n += std::snprintf(text + n, sizeof text - n, i ? ",%X" : "%X", guest::Arg(c, i));
  std::snprintf(text + n, sizeof text - n, ")");
  Calls().push_back(text);
  const auto it = Answers().find(address);
  c.eax = it != Answers().end() ? it->second : address + 1;
}

#define FAKE(hex, args)                                \
  extern "C" void sub_##hex(X86Context& c, uint8_t*) { \
    commands_test::Record(0x##hex, args, c);           \
    guest::Return(c);                                  \
  }

class CommandsTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    Calls().clear();
    Answers().clear();
  }
  // A guest-address fake of `args` arguments.
  void Fake(uint32_t address, int args) {
    fakes_[address] = args;
    RegisterGuest(address, [](X86Context& c, uint8_t*) {
      Record(c.last_target, Fakes().at(c.last_target), c);
      guest::Return(c);
    });
  }
  static std::map<uint32_t, int>& Fakes() { return fakes_; }

  uint32_t Exec(X86Function family, const Emitted& e) {
    img().Finish();
    return CallCdecl(family, {bare_.env, bank_, e.ip});
  }
  // The instruction of `any`'s family with sub-op `sub_op`, run as the
  // runner would: a sub-op past the table has no command.
  uint32_t ExecSubOp(X86Function family, const Emitted& any, uint8_t sub_op) {
    const uint32_t ip = img().Raw(guest::Read8(any.ip), sub_op);
    img().Finish();
    return CallCdecl(family, {bare_.env, bank_, ip});
  }
  // Zeroed guest memory above the program's image and environment.
  uint32_t Scratch(uint32_t bytes) {
    if (next_ == 0) next_ = image() + 0xF0000;
    const uint32_t at = next_;
    guest::Fill(at, 0, bytes);
    next_ += (bytes + 15) & ~15u;
    return at;
  }
  static std::vector<std::string> Seen() { return Calls(); }
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
  }

 private:
  static inline std::map<uint32_t, int> fakes_;
  uint32_t next_ = 0;
};

}  // namespace commands_test
