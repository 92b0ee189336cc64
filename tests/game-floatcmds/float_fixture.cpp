#include "tests/game-floatcmds/float_fixture.h"

#include <bit>

namespace floatcmds_test {

Opnd Slot(uint8_t k) {
  return {k, {}};
}
Opnd None() {
  return {28, {}};
}
Opnd Block(uint8_t kind) {
  return {kind, {}};
}
Opnd Inline(uint32_t w) {
  return {38, {w}};
}
Opnd InlineF(float f) {
  return {38, {std::bit_cast<uint32_t>(f)}};
}
Opnd Imm(float f) {
  return {40, {std::bit_cast<uint32_t>(f)}};
}
Opnd Ptr(int32_t d, uint32_t selector) {
  return {39, {static_cast<uint32_t>(d), selector}};
}
Opnd PtrTo(int32_t d, const Opnd& nested) {
  Opnd o{39, {static_cast<uint32_t>(d), uint32_t{nested.kind} << 24}};
  o.data.insert(o.data.end(), nested.data.begin(), nested.data.end());
  return o;
}
Opnd Bad(uint8_t kind) {
  return {kind, {}};
}

void Program::Word(uint32_t w) {
  guest::Write32(at_, w);
  at_ += 4;
}
void Program::Float(float f) {
  Word(std::bit_cast<uint32_t>(f));
}
void Program::Data(const Opnd& x) {
  for (uint32_t w : x.data) Word(w);
}

uint32_t Program::Pair(uint8_t op, uint8_t sub_op, const Opnd& a, const Opnd& b) {
  const uint32_t ip = at_;
  const uint8_t byte3 = a.HasData() ? 0 : b.kind;
  Word(op | sub_op << 8 | uint32_t{a.kind} << 16 | uint32_t{byte3} << 24);
  Data(a);
  if (a.HasData()) Word(b.kind);  // B's own header: its kind is the first byte
  Data(b);
  return ip;
}

uint32_t Program::One(uint8_t op, uint8_t sub_op, const Opnd& x) {
  const uint32_t ip = at_;
  Word(op | sub_op << 8 | uint32_t{x.kind} << 24);
  Data(x);
  return ip;
}

uint32_t Program::Bare(uint8_t op, uint8_t sub_op) {
  const uint32_t ip = at_;
  Word(op | sub_op << 8);
  return ip;
}

void Program::More(const Opnd& x) {
  Word(uint32_t{x.kind} << 24);
  Data(x);
}

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}

void FloatTest::SetUp() {
  GuestTest::SetUp();
  Calls().clear();
  MapImage();
  const uint32_t s = Scratch();
  group_ = s;
  bank_ = s + 0x400;
  data_ = s + 0x1000;
  code_ = s + 0x8000;
  guest::Fill(s, 0, 0x10000);
  guest::Write32(group_ + 84 /* thread owner */, 0);
  guest::Write32(bank_ + 84, group_);
  guest::WriteF32(kScale, 1.0f);
  // The fixed-block table as the image has it: kind 29 + i names body i.
  Cases(0x925AC, {0x92553, 0x9255E, 0x92569, 0x92574, 0x9257F, 0x9258A, 0x92595, 0x925A0});
  seed_ = 0;
  Seed(12345);
  SinglePrecision(false);
}

void FloatTest::Cases(uint32_t table, std::initializer_list<uint32_t> bodies) {
  uint32_t i = 0;
  for (uint32_t b : bodies) guest::Write32(table + 4 * i++, b);
}

void FloatTest::Seed(uint32_t seed) {
  constexpr uint32_t kSelector = 0x14C1F4, kGameplay = 0x14C1EC;
  guest::Write32(kSelector, kGameplay);
  guest::Write32(kGameplay, seed);
  seed_ = seed;
}

uint32_t FloatTest::Draw() {
  seed_ = seed_ * 214013u + 2531011u;
  return seed_ >> 16;
}

void FloatTest::SinglePrecision(bool on) {
  ctx().fpu_control = static_cast<uint16_t>(on ? 0x07F : 0x27F);
}

}  // namespace floatcmds_test
