#include "tests/game-actors/actor_fixture.h"
#include "tests/harness/stand_ins.h"

#include <algorithm>
#include <cstdio>

#include "game/actors/command_matching.h"
#include "game/actors/scene_object.h"
#include "game/angles/angle_tables.h"
#include "game/effects/effect_events.h"
#include "game/effects/node_effects.h"
#include "game/match_setup/setup_block.h"
#include "game/model/model_instance.h"
#include "game/model/motion/motion.h"
#include "game/slot_data/slot_data.h"
#include "game/system/empty_routine.h"
#include "runtime/cpu/x87.h"

namespace actors_test {

std::vector<std::string>& Calls() {
  static std::vector<std::string> s_calls;
  return s_calls;
}
std::map<std::string, uint32_t>& Answers() {
  static std::map<std::string, uint32_t> s_answers;
  return s_answers;
}
std::map<std::string, double>& FloatAnswers() {
  static std::map<std::string, double> s_answers;
  return s_answers;
}
std::map<std::string, std::function<void(X86Context&)>>& Hooks() {
  static std::map<std::string, std::function<void(X86Context&)>> s_hooks;
  return s_hooks;
}

// Logs "name a0 a1 ..." with `n` stack arguments, runs the hook, sets eax
// (and pushes an x87 result where one is configured) and returns.
void Record(X86Context& ctx, const char* name, int n) {
  std::string line = name;
  for (int i = 0; i < n; ++i) {
    line += ' ';
    line += std::to_string(static_cast<int32_t>(guest::Arg(ctx, i)));
  }
  Calls().push_back(line);
  if (auto h = Hooks().find(name); h != Hooks().end()) h->second(ctx);
  auto a = Answers().find(name);
  ctx.eax = a != Answers().end() ? a->second : 0;
  if (auto f = FloatAnswers().find(name); f != FloatAnswers().end()) x87::Push(ctx, f->second);
  guest::Return(ctx);
}

namespace {

#define ACTOR_FAKE(fn, name, n)        \
  void fn(X86Context& ctx, uint8_t*) { \
    Record(ctx, name, n);              \
  }

ACTOR_FAKE(ShapeSwitch, "switch", 2)
ACTOR_FAKE(ShapeOperation, "operation", 3)
ACTOR_FAKE(BestContact, "best", 1)
ACTOR_FAKE(ContactPush, "push", 1)
ACTOR_FAKE(ShapeTest, "test", 5)
ACTOR_FAKE(ShapeContacts, "contacts", 3)
ACTOR_FAKE(DrawShapes, "draw", 2)
ACTOR_FAKE(DrawGroups, "groups", 4)
ACTOR_FAKE(ModelSettle, "settle", 1)
ACTOR_FAKE(CopyPose, "pose", 3)
ACTOR_FAKE(CarryMotion, "motion", 5)
ACTOR_FAKE(FormatValue, "format", 6)
ACTOR_FAKE(ClearHistory, "history", 1)
ACTOR_FAKE(SideGround, "ground", 1)
ACTOR_FAKE(NoEffect, "noeffect", 5)
ACTOR_FAKE(PostEvent, "event", 4)
ACTOR_FAKE(ImpactEffect, "impact", 5)
ACTOR_FAKE(GuardBreakEffect, "breakfx", 5)
ACTOR_FAKE(HitEffect, "hitfx", 5)
ACTOR_FAKE(GuardEffect, "guardfx", 5)
ACTOR_FAKE(SlotState, "slot", 1)
ACTOR_FAKE(Spawn0, "spawn458A0", 6)
ACTOR_FAKE(Spawn1, "spawn45A90", 6)
ACTOR_FAKE(Spawn2, "spawn45CA0", 6)
ACTOR_FAKE(Spawn3, "spawn45DF0", 6)
ACTOR_FAKE(Spawn4, "spawn45FF0", 6)
ACTOR_FAKE(Spawn5, "spawn45ED0", 6)

// A model move logs the vector it was given.
void ModelMove(X86Context& ctx, uint8_t*) {
  const uint32_t v = guest::Arg(ctx, 1);
  char line[128];
  std::snprintf(line, sizeof line, "move %d %g %g %g", static_cast<int32_t>(guest::Arg(ctx, 0)),
                guest::ReadF32(v), guest::ReadF32(v + 4), guest::ReadF32(v + 8));
  Calls().push_back(line);
  guest::Return(ctx);
}

// Normalise as the camera helpers do: out = v / |v| unless |v| is 0.

}  // namespace

void ActorTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  Calls().clear();
  Answers().clear();
  FloatAnswers().clear();
  Hooks().clear();
  ctx().fpu_control = 0x007F;  // single precision, as the game runs
  // The match set-up and the game options the fighters read: every test
  // starts from them cleared, as the game does before its first set-up.
  namespace ms = match_setup;
  guest::Fill(ms::kBlock, 0, ms::kBlockEnd - ms::kBlock);
  guest::Fill(ms::kOptionsA, 0, ms::kOptionsASize);
  guest::Fill(ms::kOptionsB, 0, ms::kOptionsBSize);
  // The impact word and the impact sound's last word and actor: the fighters
  // live at the same addresses in every test, so a kept pair would silence
  // the first impact sound of the next one.
  for (const uint32_t word : {0x9BFB74u, 0x9A53F0u, 0x9A53F8u}) guest::Write32(word, 0);

  const std::pair<uint32_t, X86Function> fakes[] = {
      {0x6F360, ShapeSwitch},  {0x6F490, ShapeOperation}, {0x6F500, BestContact},
      {0x6FAE0, ContactPush},  {0x72250, ShapeTest},      {0x72070, ShapeContacts},
      {0x6F7D0, DrawShapes},   {0x6FA90, DrawGroups},     {0x6EE60, ModelMove},
      {0x6F080, ModelSettle},  {0x6EF70, CopyPose},       {0x741A0, CarryMotion},
      {0x698C0, ClearHistory}, {0x69FD0, SideGround},     {0x5A1F0, NoEffect},
      {0x452A0, PostEvent},    {0x45810, ImpactEffect},   {0x45320, GuardBreakEffect},
      {0x45410, HitEffect},    {0x456A0, GuardEffect},    {0x5C400, SlotState},
      {0x458A0, Spawn0},       {0x45A90, Spawn1},         {0x45CA0, Spawn2},
      {0x45DF0, Spawn3},       {0x45FF0, Spawn4},         {0x45ED0, Spawn5},
  };
  for (const auto& [routine, fn] : fakes) harness::StandIn(routine, fn);
  FloatAnswers()["ground"] = 0.0;
  FloatAnswers()["best"] = 0.0;

  next_ = Scratch();
  a_ = Alloc(0x900);
  b_ = Alloc(0x900);
  Set(a_ + kActorOpponent, static_cast<int32_t>(b_));
  Set(b_ + kActorOpponent, static_cast<int32_t>(a_));
  Set(b_ + kActorPort, 1);
  message_ = Alloc(0x100);
  guest::Write32(0x9C1F44, message_);
  // The sine table: entry i = sin(2 pi i / 16384).
  const uint32_t sines = Alloc(4 * 16384);
  for (uint32_t i = 0; i < 16384; ++i) {
    guest::WriteF32(sines + 4 * i, static_cast<float>(std::sin(i * 2 * M_PI / 16384)));
  }
  guest::Write32(angles::kSineTablePointer, sines);
  WriteFloats(0x13FC68, {0.0f});
  WriteFloats(0x13FD18, {1.0f});
}

uint32_t ActorTest::Alloc(uint32_t bytes) {
  const uint32_t at = next_;
  guest::Fill(at, 0, bytes);
  next_ += (bytes + 15) & ~15u;
  return at;
}

uint32_t ActorTest::NewShapeSet(uint32_t count, uint32_t groups) {
  const uint32_t set = Alloc(64);
  const uint32_t shapes = Alloc(kShapeSize * (std::max(count, 20u) + 8));  // room past the count
  guest::Write32(set + kSetCategories, groups);
  guest::Write32(set + kSetCount, count);
  guest::Write32(set + kSetShapes, shapes);
  return set;
}

std::vector<std::string> ActorTest::CallsOf(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : Calls()) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

}  // namespace actors_test

// The neighbours the fighters' code calls directly.
extern "C" void sub_000C2CF0(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "sound", 4);
}
extern "C" void sub_0007B610(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "vibrate", 3);
}
extern "C" void sub_0007BF50(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "broadcast", 1);
}
extern "C" void sub_00075ED0(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "print", 6);
}
extern "C" void sub_000DC4C0(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "script", 3);
}
extern "C" void sub_0009DA70(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "part", 3);
}

// The value formatter, called directly by the command matcher.
extern "C" void sub_0004FCD0(X86Context& ctx, uint8_t* base) {
  actors_test::FormatValue(ctx, base);
}

// The camera's transition, called directly by the hit exchange.
extern "C" void sub_0003DA50(X86Context& ctx, uint8_t*) {
  actors_test::Record(ctx, "transition", 2);
}
