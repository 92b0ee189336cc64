// Node programs and node shape link lists, as the game's data holds them.
// The input is a link list and a program: the list builds an instance's
// shape set, every state of the instance starts the program, and a few
// frames of the runner run it (with the secondary step of marked nodes).
// The guest stack must balance, and the states and the set must be gone when
// the instance releases them.
#include "fuzz/fuzz_support.h"
#include "game/heap/game_heap.h"
#include "runtime/cpu/context.h"
#include "runtime/cpu/function_map.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/cpu/guest_function.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/memory.h"

// Setup prepares one guest image, heap and set of tables for the whole process; each input then
// clears the data area and lays out an instance, its sixteen nodes and scenes, the list and the
// program in it. The guest calls follow a fixed order: 000ABE30 on the instance, 000AE5B0 with the
// list, 000AC140 for each node, 000B2580 for each frame and 000ABE90 at the end. Some functions
// the programs reach are defined here instead, and share the set counters and the view with the
// entry point.
GUEST_DECLARE(00079F50);  // (heap, memory, size)
GUEST_DECLARE(000799B0);  // the angle tables
GUEST_DECLARE(000ABE30);
GUEST_DECLARE(000ABE90);
GUEST_DECLARE(000AC140);
GUEST_DECLARE(000AE5B0);
GUEST_DECLARE(000B2580);

namespace {

constexpr uint32_t kWindow = 0x200000;
// The stack lies lowest and the heap follows it, so the data starts at 0x140000 and has 0xC0000
// bytes left in the window.
constexpr uint32_t kStack = 0x40000, kHeap = 0x100000;
constexpr uint32_t kNodes = 16, kFrames = 3;
constexpr size_t kLargestList = 512, kLargestProgram = 1024;

constexpr uint32_t kCases[39] = {
    0xAEC7A, 0xAED23, 0xAED60, 0xAF1A5, 0xAF47C, 0xAF68D, 0xAF939, 0xAFC7D, 0xAFF83, 0xB0029,
    0xB0319, 0xB04EF, 0xB06C7, 0xB08BD, 0xB0961, 0xB0A2E, 0xB0AA9, 0xB0B74, 0xB0C69, 0xB0DD3,
    0xB11EA, 0xB129E, 0xB13A2, 0xB14CB, 0xB15E8, 0xB1631, 0xB167C, 0xB16C7, 0xB16E9, 0xB170D,
    0xB1731, 0xB179B, 0xB1809, 0xB1877, 0xB1C8E, 0xB1CBB, 0xB1CE8, 0xB1CF7, 0xB1D24};
constexpr uint32_t kShapeCases[7] = {0xAE71E, 0xAE7C3, 0xAE7E3, 0xAE80C, 0xAE849, 0xAE890, 0xAE8FD};

// The entry point resets these for each input: the next free address for a shape set, the number
// of sets not yet released, and the view handed to the scene code.
uint32_t s_sets = 0, s_sets_live = 0, s_view = 0;

void NoContacts(X86Context& c) {
  c.eax = 0;
  guest::Return(c);
}

void WriteFloat(uint32_t at, float v) {
  guest::WriteF32(at, v);
}

struct Guest {
  X86Context ctx{};
  uint32_t data = 0, heap_memory = 0;
};

// A nonzero data address marks the guest as ready, so the work below is done once. The context is
// kept too, and any stack imbalance would carry over into the next input.
Guest& Setup() {
  static Guest s_guest;
  if (s_guest.data != 0) return s_guest;
  const uint32_t window = fuzz::GuestWindow(kWindow);
  mem::ReserveImage(X86ImageBase, X86ImageEnd - X86ImageBase);
  s_guest.ctx.esp = window + kStack - 64;
  s_guest.ctx.fpu_control = 0x07F;  // single precision, as the game sets it
  s_guest.heap_memory = window + kStack;
  s_guest.data = window + kStack + kHeap;
  guest::Call(s_guest.ctx, sub_00079F50, {game::heap::kGameHeap, s_guest.heap_memory, kHeap});
  // Angles in degrees; the game image's constants.
  const double turn = 6.283185307179586;
  WriteFloat(0x13FD04, 1.0f);
  WriteFloat(0x144FD8, static_cast<float>(turn / 16384));
  WriteFloat(0x144FD4, 1.0f / 2048);
  WriteFloat(0x144FD0, static_cast<float>(65536 / turn));
  WriteFloat(0x144FDC, 2048.0f);
  WriteFloat(0x143098, 65536.0f / 360);
  WriteFloat(0x1419E8, 360.0f / 65536);
  WriteFloat(0x147BD8, 180.0f);
  WriteFloat(0x144734, 360.0f);
  WriteFloat(0x148A30, -180.0f);
  WriteFloat(0x13FD00, 0.5f);
  WriteFloat(0x13FD18, 1.0f);
  WriteFloat(0x140B78, 1.0f / 65536);
  WriteFloat(0x1419DC, 1.0f);
  WriteFloat(0x141AA0, 1.0f);
  WriteFloat(0x14125C, 90.0f);
  WriteFloat(0x140DA4, 0.5f);
  WriteFloat(0x1446F0, 2.0f);
  guest::Call(s_guest.ctx, sub_000799B0);
  // The case addresses fill 39 words, 0x9C bytes, so the byte table for op 1 starts right behind
  // them at 0xB1DCC. An op picks its case by remainder: 39 gives case 0, and 193 gives case 37.
  for (uint32_t i = 0; i < 39; ++i) guest::Write32(0xB1D30 + 4 * i, kCases[i]);
  for (uint32_t op = 1; op <= 195; ++op) guest::Write8(0xB1DCB + op, static_cast<uint8_t>(op % 39));
  for (uint32_t i = 0; i < 7; ++i) guest::Write32(0xAEAC0 + 4 * i, kShapeCases[i]);
  for (uint32_t kind = 1; kind <= 34; ++kind)
    guest::Write8(0xAEADB + kind, static_cast<uint8_t>(kind % 7));
  // Both tables have four addresses and then one byte per letter from 'X' to 'z'. Either case of
  // x, y and z gives 0, 1 and 2; every other character in the range gives 3.
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(0xBFF08 + 4 * i, 0xBFEE0 + 8 * i);
  for (uint32_t i = 0; i < 4; ++i) guest::Write32(0xC02F8 + 4 * i, 0xC02C0 + 8 * i);
  for (uint32_t letter = 'X'; letter <= 'z'; ++letter) {
    const uint32_t l = letter | 0x20;
    const uint8_t axis = l == 'x' ? 0 : l == 'y' ? 1 : l == 'z' ? 2 : 3;
    guest::Write8(0xBFEC0 + letter, axis);
    guest::Write8(0xC02B0 + letter, axis);
  }
  for (uint32_t i = 0; i < 8; ++i) {
    WriteFloat(0x991A18 + 8 * i, 1e4f);
    WriteFloat(0x991A1C + 8 * i, 1e-4f);
  }
  guest::Write32(0x14C1F4, 0x14C1EC);  // the random seed
  return s_guest;
}

}  // namespace

// The shape sets, contacts and eye position the programs reach, by name:
// sets from the harness's own memory, no contacts, a fixed eye.
extern "C" void sub_0006F5A0(X86Context& c, uint8_t*) {
  // Sets are cut one after another from the data area and their memory is not reused within an
  // input. Each has a 64-byte head and 64 bytes per item: for n = 2 it takes 192 bytes, with items
  // at +64 and +128.
  const uint32_t n = guest::Arg(c, 0);
  const uint32_t set = s_sets;
  s_sets += 64 + 64 * n;
  guest::Fill(set, 0, 64 + 64 * n);
  guest::Write32(set + 52, n);
  guest::Write32(set + 60, set + 64);
  for (uint32_t i = 0; i < n; ++i) guest::Write32(set + 64 + 64 * i, 1);
  ++s_sets_live;
  c.eax = set;
  guest::Return(c);
}
extern "C" void sub_0006F710(X86Context& c, uint8_t*) {
  // The count is unsigned, so one release too many wraps it to 0xFFFFFFFF and shows up in the
  // final check just as a leaked set does.
  --s_sets_live;
  guest::Return(c);
}
extern "C" void sub_00072250(X86Context& c, uint8_t*) {
  NoContacts(c);
}
extern "C" void sub_0006FAE0(X86Context& c, uint8_t*) {
  NoContacts(c);
}
extern "C" void sub_000270B0(X86Context& c, uint8_t*) {
  const uint32_t out = guest::Arg(c, 1);
  guest::WriteF32(out, 0.0f);
  guest::WriteF32(out + 4, 2.0f);
  guest::WriteF32(out + 8, 10.0f);
  guest::Return(c);
}

// The scene's view: the one the harness made.
extern "C" void sub_0003E210(X86Context& c, uint8_t*) {
  c.eax = s_view;
  guest::Return(c);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Guest& g = Setup();
  X86Context& ctx = g.ctx;
  fuzz::Reader in(data, size);
  const uint32_t options = in.Take<uint32_t>();
  const uint8_t start = in.Take<uint8_t>();
  // The remainder keeps the list at 511 bytes or fewer, so with its 64 bytes of ending it stays
  // below the program, 0x1000 further on.
  const uint16_t list_size = in.Take<uint16_t>() % kLargestList;
  const std::string_view list_bytes = in.TakeBytes(list_size);
  const std::string_view program_bytes = in.TakeBytes(kLargestProgram);

  guest::Fill(g.data, 0, 0x80000);
  // The random seed is put back for each input, so an input runs the same way whatever ran before
  // it.
  guest::Write32(0x14C1EC, 12345);
  const uint32_t instance = g.data, nodes = g.data + 0x200, scenes = g.data + 0x2000;
  const uint32_t list = g.data + 0x4000, program = g.data + 0x5000, caller = g.data + 0x6000;
  s_view = g.data + 0x6400;
  s_sets = g.data + 0x8000;
  s_sets_live = 0;
  guest::Write32(instance + 52, kNodes);
  guest::Write32(instance + 56, nodes);
  for (uint32_t i = 0; i < kNodes; ++i) {
    const uint32_t node = nodes + 180 * i, scene = scenes + 160 * i;
    guest::Write32(node + 164, instance);
    guest::Write32(node + 168, scene);
    guest::Write32(node, 1);
    // Three rows of four floats: no rotation, and a translation of (i, 1, 0) that sets the nodes
    // one unit apart. The 48 bytes at +116 end exactly where the instance pointer at +164 begins.
    const float pose[12] = {1, 0, 0, static_cast<float>(i), 0, 1, 0, 1, 0, 0, 1, 0};
    guest::WriteBytes(node + 116, pose, sizeof pose);
    guest::WriteBytes(scene + 68, pose, sizeof pose);
    WriteFloat(node + 36, 1.0f);
    WriteFloat(node + 20, 1.0f);
  }
  guest::WriteBytes(list, list_bytes.data(), list_bytes.size());
  // The cleared area cannot serve as the ending here, because a list ends on 0xFF bytes while a
  // program ends on zeros.
  guest::Fill(list + list_bytes.size(), 0xFF, 64);  // every list ends
  guest::WriteBytes(program, program_bytes.data(), program_bytes.size());
  guest::Fill(program + program_bytes.size(), 0, 16);  // every program ends

  guest::Call(ctx, sub_000ABE30, {instance});
  guest::Call(ctx, sub_000AE5B0, {instance, instance + 260, list, 0x4000 | (options & 0x90000)});
  for (uint32_t i = 0; i < kNodes; ++i) {
    guest::Call(ctx, sub_000AC140, {instance, i, program, start});
    // Written after the start call, so the input's low seven bits replace whatever that call left
    // in the first word of the node's 128-byte state.
    guest::Write32(guest::Read32(instance + 256) + 128 * i, options & 0x7F);
  }
  // Taken after the start calls, so the comparison covers the frames alone.
  const uint32_t esp = ctx.esp;
  for (uint32_t frame = 0; frame < kFrames; ++frame)
    guest::Call(ctx, sub_000B2580, {instance, caller});
  FUZZ_CHECK(ctx.esp == esp);
  guest::Call(ctx, sub_000ABE90, {instance});
  FUZZ_CHECK(guest::Read32(instance + 256) == 0);
  FUZZ_CHECK(s_sets_live == 0);
  return 0;
}

std::vector<fuzz::Bytes> fuzz::Seeds() {
  std::vector<fuzz::Bytes> seeds;
  const auto seed = [&](uint32_t options, uint8_t start, fuzz::Bytes list, fuzz::Bytes program) {
    fuzz::Bytes s;
    Put32(s, options);
    s.push_back(start);
    Put16(s, static_cast<uint16_t>(list.size()));
    s.insert(s.end(), list.begin(), list.end());
    s.insert(s.end(), program.begin(), program.end());
    seeds.push_back(s);
  };
  // Two spheres on node 2, a box item on node 3.
  const fuzz::Bytes list = {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
                            2, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
  // One instruction of every case, each on target 1.
  fuzz::Bytes program;
  // Ops 1 to 38 select the cases of the same number. Each 16-byte block carries the floats 1, 2
  // and 10 after its first four bytes, and the 608 bytes in all fit the program limit.
  for (uint8_t op = 1; op < 39; ++op) {
    const uint8_t bytes[16] = {op, 0x15, 1, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x20, 0x41};
    program.insert(program.end(), bytes, bytes + 16);
  }
  seed(0x1, 0x1F, list, program);
  seed(0x80031, 0x3, list, {0xC1, 0, 2, 0, 0, 0, 0x80, 0x3F, 0x86, 0x80, 2, 0, 0, 0, 0x80, 0x3F});
  seed(0, 0, {}, {0x0D, 0, 5, 0});
  return seeds;
}
