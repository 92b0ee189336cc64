/*
 * Lets the sound layer run without the real library: fakes at its guest addresses read their
 * arguments from the guest stack, answer, and, except for the status query, log the call in one
 * shared World that tests read afterwards. SetUp must run first, since it maps the image, renews
 * that World, clears the layer's words, creates the game heap and writes the jump tables the
 * routines branch through. ServeBank then builds a bank in scratch memory and lists it by path,
 * and the fake loader copies it into a heap block when the layer asks for that path.
 */
#include "tests/game-sound/sound_fixture.h"

#include <cstdio>

#include "game/sound/music.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/harness/stand_ins.h"

// These two routines are called by name and not looked up by guest address, so RegisterFakes
// attaches their fakes with harness::StandIn instead of RegisterGuest.
STAND_IN_ROUTINE(000171A0)
STAND_IN_ROUTINE(00077720)

namespace sound_test {

using namespace game::sound;

World& W() {
  static World s_world;
  return s_world;
}

// Returns copies, so a result does not grow with later calls. An address that was not called gives
// an empty list, on which back() is not allowed.
std::vector<std::vector<uint32_t>> CallsTo(uint32_t address) {
  std::vector<std::vector<uint32_t>> out;
  for (const Call& c : W().calls) {
    if (c.address == address) out.push_back(c.args);
  }
  return out;
}

namespace {

constexpr uint32_t kFileBytes = 0x1000;

// Has to run before guest::Return, which moves the stack pointer away from the arguments being
// read.
std::vector<uint32_t> Record(X86Context& ctx, uint32_t address, int count) {
  std::vector<uint32_t> args;
  for (int i = 0; i < count; ++i) args.push_back(guest::Arg(ctx, i));
  W().calls.push_back({address, args});
  return args;
}

// kArgs is both the number of words logged and the stack space the callee pops: five arguments pop
// 20 bytes. A wrong count would leave the caller's stack pointer shifted.
template <uint32_t kAddress, int kArgs, uint32_t kResult = 0>
void Plain(X86Context& ctx, uint8_t*) {
  Record(ctx, kAddress, kArgs);
  ctx.eax = kResult;
  guest::Return(ctx, 4 * kArgs);
}

// The object word is written even when create_status is a failure, so only eax tells the two
// outcomes apart.
void Create(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, library::kCreate, 3);
  guest::Write32(a[1], 0x6000000);
  ctx.eax = W().create_status;
  guest::Return(ctx, 12);
}

void QueryConfig(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, library::kQueryConfig, 2);
  guest::Write32(a[1], 0);
  ctx.eax = 0;
  guest::Return(ctx, 8);
}

void CreateBuffer(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, library::kCreateBuffer, 4);
  // Handles step by 0x10, so the first two buffers of a test are 0x7000000 and 0x7000010.
  const uint32_t buffer = W().next_buffer;
  W().next_buffer += 0x10;
  std::vector<uint8_t> format(20);
  // The word at offset 12 of the description points to the format. Its 20 bytes are copied now
  // because the caller may reuse that memory after the call.
  guest::ReadBytes(guest::Read32(a[1] + 12), format.data(), 20);
  W().formats[buffer] = format;
  guest::Write32(a[2], buffer);
  ctx.eax = 0;
  guest::Return(ctx, 16);
}

void Play(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, library::kPlay, 4);
  W().playing[a[0]] = true;
  ctx.eax = 0;
  guest::Return(ctx, 16);
}

// Serves both the one-argument and the four-argument stop. The buffer counts as stopped at once,
// whatever the further arguments say.
template <uint32_t kAddress, int kArgs>
void Stop(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, kAddress, kArgs);
  W().playing[a[0]] = false;
  ctx.eax = 0;
  guest::Return(ctx, 4 * kArgs);
}

// Not logged, so polling adds nothing to the call list. A handle that was never played reads as
// stopped, because the map lookup inserts false.
void Status(X86Context& ctx, uint8_t*) {
  const uint32_t buffer = guest::Arg(ctx, 0), out = guest::Arg(ctx, 1);
  guest::Write32(out, W().playing[buffer] ? 1 : 0);
  ctx.eax = 0;
  guest::Return(ctx, 8);
}

void Release(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, library::kRelease, 1);
  W().released.insert(a[0]);
  ctx.eax = 0;
  guest::Return(ctx, 4);
}

void Hook(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, kObjectEventHook, 1);
  ctx.eax = a[0];
  // No byte count here: the caller removes the argument itself, unlike with the library fakes
  // above.
  guest::Return(ctx);
}

// The name formatter writes "k<kind>v<value>f<flag>".
void FormatValue(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, 0x4FCD0, 6);
  char text[64];
  std::snprintf(text, sizeof text, "k%uv%uf%u", a[1], a[2], a[4]);
  // The extra byte carries the terminating null. Arguments 2, 10 and 0 for kind, value and flag
  // give "k2v10f0".
  guest::WriteBytes(a[0], text, std::string(text).size() + 1);
  guest::Return(ctx);
}

void LoadFile(X86Context& ctx, uint8_t*) {
  const auto a = Record(ctx, kLoadFile, 1);
  const std::string path = kernel::ReadCString(a[0], 256);
  // Logged before the lookup, so a test can also see the name of a file that was not found.
  W().loaded_paths.push_back(path);
  auto it = W().files.find(path);
  uint32_t block = 0;
  if (it != W().files.end()) {
    // The block comes from the game heap, so the sound layer can free it like any other. This
    // nested call shares ctx and may change eax, which is why the result is set only after the
    // copy.
    block = guest::Call(ctx, sub_00079FF0, {game::heap::kGameHeap, kFileBytes});
    std::vector<uint8_t> bytes(kFileBytes);
    guest::ReadBytes(it->second, bytes.data(), kFileBytes);
    guest::WriteBytes(block, bytes.data(), kFileBytes);
  }
  ctx.eax = block;
  guest::Return(ctx);
}

}  // namespace

// The header starts at 0, the bank block at 0x40 and the entries at 0x80, so two entries end at
// 0xB0. Only that range is cleared and written; data_offset is merely recorded, and any wave data
// is up to the caller.
void BuildBank(uint32_t at, const std::vector<Entry>& entries, uint32_t align, uint32_t flags,
               uint32_t data_offset) {
  namespace wb = wave_bank;
  const uint32_t block = 0x40, table = 0x80;
  guest::Fill(at, 0, table + 24 * entries.size());
  guest::Write32(at, wb::kSignature);
  guest::Write32(at + wb::kBlockOffset, block);
  guest::Write32(at + wb::kEntriesOffset, table);
  guest::Write32(at + wb::kEntriesLength, 24 * static_cast<uint32_t>(entries.size()));
  guest::Write32(at + wb::kDataOffset, data_offset);
  guest::Write32(at + block + wb::kFlags, flags);
  guest::Write32(at + block + wb::kEntryCount, static_cast<uint32_t>(entries.size()));
  guest::Write32(at + block + wb::kEntrySize, 24);
  guest::Write32(at + block + wb::kAlignment, align);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint32_t e = at + table + 24 * static_cast<uint32_t>(i);
    guest::Write32(e + wb::kFormat, entries[i].format);
    guest::Write32(e + wb::kPlayOffset, entries[i].offset);
    guest::Write32(e + wb::kPlayLength, entries[i].length);
    guest::Write32(e + wb::kLoopStart, entries[i].loop_start);
    guest::Write32(e + wb::kLoopLength, entries[i].loop_length);
  }
}

uint32_t BankFileSize(const std::vector<Entry>& entries, uint32_t) {
  return 0x80 + 24 * static_cast<uint32_t>(entries.size());
}

void SoundTest::RegisterFakes() {
  RegisterGuest(library::kCreate, Create);
  RegisterGuest(library::kQueryConfig, QueryConfig);
  RegisterGuest(library::kDownloadEffects, Plain<library::kDownloadEffects, 5>);
  RegisterGuest(library::kEnvironment, Plain<library::kEnvironment, 3>);
  RegisterGuest(library::kCreateBuffer, CreateBuffer);
  RegisterGuest(library::kBufferData, Plain<library::kBufferData, 3>);
  RegisterGuest(library::kBufferVolume, Plain<library::kBufferVolume, 2>);
  RegisterGuest(library::kPlay, Play);
  RegisterGuest(library::kStop, Stop<library::kStop, 1>);
  RegisterGuest(library::kStopAt, Stop<library::kStopAt, 4>);
  RegisterGuest(library::kStatus, Status);
  RegisterGuest(library::kRelease, Release);
  harness::StandIn(kObjectEventHook, Hook);
  harness::StandIn(kLoadFile, LoadFile);
}

void SoundTest::SetUp() {
  GuestTest::SetUp();
  MapImage();
  // The World is static and outlives a test, so a fresh one drops the old logs and files and
  // restarts the buffer handles.
  W() = World{};
  // The image range lives as long as the process: the sound layer's words
  // (banks, loads, voices, requests, tuning), the music queue and the voice
  // records named blocks of an earlier test's heap; start them as a fresh
  // process has them.
  guest::Fill(game::sound::kEnvironmentB, 0,
              game::sound::kConfigResult + 4 - game::sound::kEnvironmentB);
  guest::Fill(game::sound::kEffectsVolume, 0,
              game::sound::kStreamList + 4 - game::sound::kEffectsVolume);
  guest::Fill(game::sound::kVoiceRecords, 0, 8 * game::sound::kVoices);
  // The heap takes the first 0x80000 bytes of scratch memory. The tests' buffers from 0xA0000 and
  // the served files from 0xC0000 lie above it and must stay there.
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, Scratch(), 0x80000});
  WriteString(kBankPathFormat, "d:\\snd\\%s");
  RegisterFakes();
  // Kind table: 0 and 1 the standard bodies, 2 and 3 the characters, 4 the
  // stages, 5 the third standard body.
  WriteTable(0xC1EC8, {0xC1B54, 0xC1B7B, 0xC1CD4, 0xC1CD4, 0xC1BD5, 0xC1BA5});
  // Stage cases: ten bodies in code order; character cases: seventeen.
  std::vector<uint32_t> stages, characters;
  for (uint32_t i = 0; i < 10; ++i) stages.push_back(0xC1C00 + 0x10 * i);
  for (uint32_t i = 0; i < 17; ++i) characters.push_back(0xC1D00 + 0x8 * i);
  characters[15] = 0xC1E4E;  // the code-18 body is its own entry
  characters[16] = 0xC1E60;
  for (uint32_t i = 0; i < 10; ++i) guest::Write32(0xC1EE0 + 4 * i, stages[i]);
  for (uint32_t i = 0; i < 17; ++i) guest::Write32(0xC1F08 + 4 * i, characters[i]);
  WriteTable(0xC1A20, {0xC18A5, 0xC18C5, 0xC1900, 0xC194C});
  // Play modes 0..3 all lead to the play step.
  WriteTable(kPlayModeTable, {0xC2440, 0xC2440, 0xC2440, 0xC2440});
}

uint32_t SoundTest::ServeBank(const std::string& path, const std::vector<Entry>& entries,
                              uint32_t align) {
  // Each file gets 0x1000 bytes, the amount the loader copies. Header and entries must fit in
  // that, which allows 165 entries (0x80 + 24 * 165 = 4088).
  const uint32_t block = Scratch() + 0xC0000 + kFileBytes * static_cast<uint32_t>(W().files.size());
  BuildBank(block, entries, align);
  W().files[path] = block;
  return block;
}

}  // namespace sound_test

// The actors' value formatter, called directly by the bank naming.
extern "C" void sub_0004FCD0(X86Context& ctx, uint8_t* base) {
  sound_test::FormatValue(ctx, base);
}
