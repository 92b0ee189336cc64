// Neighbours replaced in this binary by recorders: the resource loader (loads
// find the records the test wrote by name), the entry lookup and destroy, and
// the render-setting objects' making and applying.
#include <string>
#include <vector>

#include "runtime/cpu/guest_call.h"
#include "tests/game-model/instance_fixture.h"

extern "C" void sub_00075220(X86Context& ctx, uint8_t*) {
  const std::string name(reinterpret_cast<const char*>(guest::Host(guest::Arg(ctx, 0))));
  model_test::Loads().flags.push_back(guest::Arg(ctx, 1));
  const auto it = model_test::Loads().records.find(name);
  ctx.eax = it == model_test::Loads().records.end() ? 0 : it->second;
  guest::Return(ctx);
}

extern "C" void sub_00028000(X86Context& ctx, uint8_t*) {
  auto& l = model_test::Loads();
  const uint32_t e = guest::Arg(ctx, 0);
  l.destroyed_entries.push_back(e);
  std::erase(l.setting_entries, e);
  guest::Return(ctx);
}

extern "C" void sub_000284C0(X86Context& ctx, uint8_t*) {
  const auto& l = model_test::Loads();
  ctx.eax = guest::Arg(ctx, 0) == 0x7000 && !l.setting_entries.empty() ? l.setting_entries[0] : 0;
  guest::Return(ctx);
}

extern "C" void sub_000161F0(X86Context& ctx, uint8_t*) {
  model_test::Loads().applied.push_back(guest::Arg(ctx, 0));
  guest::Return(ctx);
}

// Objects are 16-byte records handed out from the loader's area.
extern "C" void sub_000164D0(X86Context& ctx, uint8_t*) {
  auto& l = model_test::Loads();
  l.made_from.push_back(guest::Arg(ctx, 0));
  ctx.eax = l.next_object;
  l.next_object += 16;
  guest::Return(ctx);
}

// (model, tables, part) -> 0x1000 + part.
extern "C" void sub_0009DA70(X86Context& ctx, uint8_t*) {
  model_test::Loads().parts.push_back(guest::Arg(ctx, 2));
  ctx.eax = 0x1000 + guest::Arg(ctx, 2);
  guest::Return(ctx);
}
