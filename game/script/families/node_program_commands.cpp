// The node-program commands (sub_000CE4D0): allocate, run and release a
// model instance's node-program states, build its two link sets, start a
// program on a node, set the global option mask and state flags, and fill
// fields of one state directly. Operand B is the instance; node numbers and
// description offsets (from the program image) follow as inline words.
// Nothing ends the thread's turn.
#include <atomic>

#include "game/model/model_instance.h"
#include "game/script/family.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"

// The node-program services.
GUEST_DECLARE(000ABE30);  // (instance): allocate the states
GUEST_DECLARE(000ABE90);  // (instance): release them
GUEST_DECLARE(000B1E90);  // (instance, description, node, 1): fixed pose
GUEST_DECLARE(000B2580);  // (instance, caller): the runner
GUEST_DECLARE(000B2080);  // (instance): transform refresh
GUEST_DECLARE(000AE5B0);  // (instance, slot, description, flags): link set
GUEST_DECLARE(000AC140);  // (instance, node, program, options): program start
GUEST_DECLARE(000ABF50);  // (instance): mark running
GUEST_DECLARE(000ABF10);  // (instance): mark stepped
GUEST_DECLARE(000ABA40);  // (instance, state, selector, value)
GUEST_DECLARE(000ABFA0);  // (instance, state, selector, description)
GUEST_DECLARE(000ABA80);  // (instance, state, selector, value)
GUEST_DECLARE(000AB9D0);  // (instance, state, selector, description)
GUEST_DECLARE(000AC090);  // (instance, node, request)
GUEST_DECLARE(000ABB50);  // (mask) and the other option services
GUEST_DECLARE(000ABB60);
GUEST_DECLARE(000ABB80);
GUEST_DECLARE(000ABBA0);
GUEST_DECLARE(000ABBC0);
GUEST_DECLARE(000ABBF0);
GUEST_DECLARE(000ABC10);

using namespace game::script;

namespace {

constexpr uint32_t kBodies[] = {0xCE4FF, 0xCE52F, 0xCE55F, 0xCE5A3, 0xCE5DF, 0xCECF2,
                                0xCE61A, 0xCE684, 0xCE6F1, 0xCE7F1, 0xCE854, 0xCE89B,
                                0xCE8E2, 0xCE92D, 0xCE9A0, 0xCEA6E, 0xCEAB7, 0xCEB09,
                                0xCEB55, 0xCEBA8, 0xCEBE9, 0xCEC32, 0xCEC77, 0xCECC0};
constexpr guest::JumpTable kCases{"node-program commands", 0xCECFC, kBodies};
constexpr Family kFamily{"node program", 0xCE4D0, 129, &kCases, 0xCED5C, 0xCECF2};

constexpr uint32_t kOptionBodies[] = {0xCE732, 0xCE74B, 0xCE764, 0xCE77D,
                                      0xCE79A, 0xCE7B7, 0xCE7D4, 0xCE7E4};
constexpr guest::JumpTable kOptions{"node-program option commands", 0xCEDE0, kOptionBodies};
constexpr uint32_t kOptionSelectors = 9;

// The option mask and state flag services, in the option bodies' order.
constexpr X86Function kOptionServices[] = {sub_000ABB50, sub_000ABB60, sub_000ABB80, sub_000ABBA0,
                                           sub_000ABBC0, sub_000ABBF0, sub_000ABC10};

constexpr uint32_t kStateSize = 128;
constexpr uint32_t kEndKey = 0x13FC68;  // float
constexpr uint32_t kRecordSize = 16;

uint32_t W(uint32_t a) {
  return guest::Read32(a);
}
uint32_t Half(uint32_t a) {
  return guest::Read16(a);
}
uint32_t SignedHalf(uint32_t a) {
  return static_cast<uint32_t>(static_cast<int16_t>(guest::Read16(a)));
}

// State n of the instance, or 0 (logged once) when the instance has no
// states or no node n: the game writes through it regardless.
uint32_t State(uint32_t instance, uint32_t n, uint32_t ip) {
  const uint32_t states = W(instance + game::model::kInstanceNodePrograms);
  if (states != 0 && n < W(instance + game::model::kInstanceNodeCount))
    return states + kStateSize * n;
  static std::atomic<bool> s_logged{false};
  if (!s_logged.exchange(true)) {
    logx::Write(logx::kError,
                "node-program commands: instance %08X has no state %d (at %08X); skipped", instance,
                static_cast<int32_t>(n), ip);
  }
  return 0;
}

// How many 16-byte records of the list at L come before the end key.
uint32_t KeyedCount(uint32_t list) {
  const float end = guest::ReadF32(kEndKey);
  auto ends = [&](uint32_t record) { return !(guest::ReadF32(record) >= end); };
  if (ends(list)) return 0;
  uint32_t k = 1;
  while (!ends(list + kRecordSize * k)) ++k;
  return k;
}

void KeyedList(X86Context& ctx, uint32_t s, uint32_t list, uint32_t options) {
  guest::Write32(s + 124, list);
  uint32_t flags = (W(s + 4) & ~(1u << 27)) | (1u << 19);
  if (options & 0x10) flags |= 1u << 24;
  guest::Write32(s + 4, flags);
  guest::Call(ctx, sub_0006DFB0, {s + 36, list});
  guest::Write16(s + 104, static_cast<uint16_t>(options & 1));
  for (uint32_t at : {94u, 96u, 98u, 100u}) guest::Write16(s + at, 0);
  guest::Write16(s + 106, static_cast<uint16_t>(KeyedCount(list)));
}

uint32_t Options(Command& c) {
  const uint32_t selector = guest::Read8(c.ip + 2);
  uint32_t f = c.ip, b = c.ip;  // selectors 0..2 resolve nothing and pass ip as B
  if (selector > 2) {
    const Operands o = Operands::B(c);
    f = o.end;
    b = o.B();
  }
  if (selector >= kOptionSelectors) return f + 8;
  const int body = kOptions.Case(selector);
  if (body == guest::JumpTable::kUnknown)
    return kOptions.Call(c.ctx, selector, {c.env, c.bank, c.ip});
  if (body < 3) {
    guest::Call(c.ctx, kOptionServices[body], {W(f + 4)});
  } else if (body < 7) {
    guest::Call(c.ctx, kOptionServices[body], {b, W(f), W(f + 4)});
  }
  return f + 8;
}

bool TakesA(uint32_t body) {
  return body == 0xCE5A3 || body == 0xCE854 || body == 0xCE89B;
}

uint32_t Body(Command& c, uint32_t body) {
  X86Context& ctx = c.ctx;
  if (body == 0xCE6F1) return Options(c);
  const uint32_t base = ImageBase(c.env);
  const uint32_t byte2 = guest::Read8(c.ip + 2);
  const Operands o = TakesA(body) ? Operands::AB(c) : Operands::B(c);
  const uint32_t e = o.end, b = o.B();
  auto call = [&](X86Function service, std::initializer_list<uint32_t> args) {
    guest::Call(ctx, service, args);
  };
  switch (body) {
    case 0xCE4FF:
      call(sub_000ABE30, {b});
      return e;
    case 0xCE52F:
      call(sub_000ABE90, {b});
      return e;
    case 0xCE55F:
      call(sub_000B1E90, {b, base + W(e + 4), W(e), 1});
      return e + 8;
    case 0xCE5A3:
      call(sub_000B2580, {o.A(), b});
      return e;
    case 0xCE5DF:
      if (b != 0) call(sub_000B2080, {b});
      return e;
    case 0xCE61A:
      call(sub_000AE5B0,
           {b, b + game::model::kInstanceShapes, base + W(e), (byte2 & 9) * 0x10000 + 0x4000});
      return e + 4;
    case 0xCE684:
      call(sub_000AE5B0,
           {b, b + game::model::kInstanceShapes2, base + W(e), (byte2 & 1) ? 0x94000u : 0x84000u});
      return e + 4;
    case 0xCEA6E:
      call(sub_000AC140, {b, W(e), base + W(e + 4), byte2});
      return e + 8;
    case 0xCEB09:
      call(guest::Read8(e + 2) != 0 ? sub_000ABF50 : sub_000ABF10, {b});
      return e;
    case 0xCEBA8:
      call(sub_000ABA40, {b, W(e), byte2, W(e + 4)});
      return e + 8;
    case 0xCEBE9:
      call(sub_000ABFA0, {b, W(e), byte2, base + W(e + 4)});
      return e + 8;
    case 0xCEC32:
      call(sub_000ABA80, {b, SignedHalf(e), byte2, Half(e + 2)});
      return e + 4;
    case 0xCEC77:
      call(sub_000AB9D0, {b, W(e), byte2, base + W(e + 4)});
      return e + 8;
    case 0xCECC0:
      call(sub_000AC090, {b, SignedHalf(e), Half(e + 2)});
      return e + 4;
  }

  // The direct state writes.
  const bool halves = body == 0xCE92D || body == 0xCEAB7 || body == 0xCEB55;
  const uint32_t instance = TakesA(body) ? o.A() : b;
  const uint32_t n = halves ? SignedHalf(e) : W(e);
  const uint32_t s = State(instance, n, c.ip);
  switch (body) {
    case 0xCE7F1:
      if (s) {
        guest::Write32(s + 16, base + W(e + 4));
        guest::Write16(s + 104, 0);
        guest::WriteF32(s + 52, -1.0f);
        guest::WriteF32(s + 56, 30.0f);
        guest::WriteF32(s + 60, 1.0f);
      }
      return e + 8;
    case 0xCE854:
      if (s) guest::Write32(s + 56, b);
      return e + 4;
    case 0xCE89B:
      if (s) guest::Write32(s + 60, b);
      return e + 4;
    case 0xCE8E2:
      if (s) {
        guest::Write16(s + 102, static_cast<uint16_t>(byte2));
        guest::WriteF32(s + 52, 0.0f);
      }
      return e + 4;
    case 0xCE92D:
      if (s) {
        guest::Write16(s + 92, static_cast<uint16_t>(byte2));
        guest::Write16(s + 90, 0);
        guest::Write16(s + 94, static_cast<uint16_t>(Half(e + 2)));
        guest::Write16(s + 96, static_cast<uint16_t>(Half(e + 4)));
        guest::Write16(s + 98, static_cast<uint16_t>(Half(e + 6)));
        guest::Write32(s + 112, W(e + 8));
        guest::Write32(s, W(s) | 0x400);
      }
      return e + 12;
    case 0xCE9A0:
      if (s) KeyedList(ctx, s, base + W(e + 4), byte2);
      return e + 8;
    case 0xCEAB7:
      if (s) {
        guest::Write32(s, W(s) | 0x40);
        guest::Write16(s + 90, static_cast<uint16_t>(Half(e + 2)));
      }
      return e + 4;
    case 0xCEB55:
      if (s) {
        guest::Write32(s, W(s) | 0x10);
        guest::Write16(s + 96, static_cast<uint16_t>(Half(e + 2)));
      }
      return e + 4;
  }
  return e;
}

}  // namespace

GUEST_FUNCTION(000CE4D0) {
  RunFamily(ctx, kFamily, Body);
}
