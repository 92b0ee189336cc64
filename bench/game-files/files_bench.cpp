// MemberUnpack of a 64 KiB member (all literals, and mostly long copies)
// beside a memcpy of the same output; FileSize of a member of the 8th of 8
// registered banks of 32 members each beside a host loop that compares the
// same 264 names (members' names have at most 15 characters). Bytes are the unpacked output; items
// are lookups.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/guest_space.h"
#include "game/files/files.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/kernel/memory.h"
#include "tests/fixtures/bank_writer.h"

namespace {

using namespace game::files;

constexpr uint32_t kMember = 64 * 1024;
constexpr uint32_t kBanks = 8;
constexpr uint32_t kMembers = 32;

uint32_t Memory() {
  static const uint32_t s_memory = [] {
    uint32_t memory = 0, size = 0x400000;
    mem::AllocateVirtual(memory, size, mem::MEM_RESERVE | mem::MEM_COMMIT, mem::PAGE_READWRITE);
    return memory;
  }();
  return s_memory;
}

// The packed forms: every byte a literal, or one literal block of 256 bytes
// followed by long copies of 256 bytes from 256 back.
std::vector<uint8_t> CopyStream() {
  fixtures::PackedStream w;
  for (int i = 0; i < 256; ++i) w.Literal(static_cast<uint8_t>(i * 7));
  for (uint32_t done = 256; done < kMember; done += 256) w.LongCopy(256, 256);
  w.End();
  return w.Take();
}

void Unpack(benchmark::State& state, const std::vector<uint8_t>& stream) {
  X86Context& ctx = benchsupport::NewGuestContext();
  const uint32_t source = Memory(), dest = Memory() + 0x200000;
  guest::WriteBytes(source, stream.data(), stream.size());
  const uint32_t stored = static_cast<uint32_t>(stream.size());
  for (auto _ : state) {
    const uint32_t got = guest::Call(ctx, sub_000780E0, {dest, source, stored, kMember});
    if (got != kMember) state.SkipWithError("the stream did not unpack");
  }
  state.SetBytesProcessed(state.iterations() * kMember);
}

void BM_UnpackLiterals(benchmark::State& state) {
  Unpack(state, fixtures::PackLiterals(fixtures::Pattern(kMember, 1)));
}
BENCHMARK(BM_UnpackLiterals);

void BM_UnpackCopies(benchmark::State& state) {
  Unpack(state, CopyStream());
}
BENCHMARK(BM_UnpackCopies);

void BM_MemcpyOutput(benchmark::State& state) {
  std::vector<uint8_t> from(kMember, 1), to(kMember);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kMember);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kMember);
}
BENCHMARK(BM_MemcpyOutput);

std::string MemberName(uint32_t bank, uint32_t k) {
  return "b" + std::to_string(bank) + "_member" + std::to_string(k) + ".dat";
}

// Eight whole banks registered as BankOpen leaves them, without a directory.
X86Context& Registered() {
  static X86Context* s_ctx = [] {
    X86Context* ctx = &benchsupport::NewGuestContext();
    const uint32_t table = Memory() + 0x300000;
    guest::WriteBytes(kBankExtension, ".bnk", 5);
    guest::Write16(kDirectoryPresent, 0);
    guest::Write32(kHandleTable, table);
    guest::Write32(kHandleCapacity, kBanks);
    guest::Write32(kHandleCount, kBanks);
    uint32_t at = Memory() + 0x310000;
    for (uint32_t b = 0; b < kBanks; ++b) {
      std::vector<fixtures::BankMember> members;
      for (uint32_t k = 0; k < kMembers; ++k)
        members.push_back({MemberName(b, k), fixtures::Pattern(16, static_cast<uint8_t>(k)), {}});
      const std::vector<uint8_t> image = fixtures::WriteBank(members);
      guest::WriteBytes(at, image.data(), image.size());
      guest::Write32(at + 8, at + guest::Read32(at + 8));
      for (uint32_t k = 0; k < kMembers; ++k) {
        const uint32_t data = guest::Read32(at + 8) + 32 * k + 20;
        guest::Write32(data, at + guest::Read32(data));
      }
      const uint32_t slot = table + handle_record::kSize * b;
      guest::Write32(slot, kGame);
      guest::Write32(slot + 4, at);
      const std::string name = "bank" + std::to_string(b) + ".bnk";
      guest::WriteBytes(slot + 8, name.c_str(), name.size() + 1);
      at += (static_cast<uint32_t>(image.size()) + 63) & ~31u;
    }
    return ctx;
  }();
  return *s_ctx;
}

void BM_FileSizeInTheEighthBank(benchmark::State& state) {
  X86Context& ctx = Registered();
  const uint32_t name = Memory() + 0x3F0000;
  const std::string wanted = MemberName(kBanks - 1, kMembers - 1);
  guest::WriteBytes(name, wanted.c_str(), wanted.size() + 1);
  for (auto _ : state) {
    if (guest::Call(ctx, sub_00077520, {name}) != 32) state.SkipWithError("not found");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileSizeInTheEighthBank);

// The same search on the host: the bank names, then every member name's
// last fifteen characters, until the wanted one.
void BM_HostCompareLoop(benchmark::State& state) {
  std::vector<std::string> banks, members;
  for (uint32_t b = 0; b < kBanks; ++b) {
    banks.push_back("bank" + std::to_string(b) + ".bnk");
    for (uint32_t k = 0; k < kMembers; ++k) members.push_back(MemberName(b, k));
  }
  const std::string wanted = MemberName(kBanks - 1, kMembers - 1);
  const char* tail = wanted.c_str() + (wanted.size() > 15 ? wanted.size() - 15 : 0);
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& b : banks)
      benchmark::DoNotOptimize(std::strcmp(b.c_str(), wanted.c_str()));
    for (size_t i = 0; i < members.size(); ++i) {
      const char* m = members[i].c_str();
      if (std::strcmp(m, tail) == 0) {
        found = i;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostCompareLoop);

}  // namespace
