/*
 * Builds the guest state that the file-service tests run on. SetUp writes the strings and tables
 * the services read, clears their words and cuts the heaps from the game memory block. Mount must
 * follow it, since it puts a disc in place and then starts the services, cache and queue. The
 * helpers below place names, index entries and data in guest memory and read results back.
 */
#include "tests/game-files/files_fixture.h"

#include "game/heap/engine_heap.h"
#include "game/heap/game_heap.h"
#include "game/heap/game_memory_block.h"
#include "tests/harness/game_memory_block.h"

namespace files_fixture {

namespace {

constexpr uint32_t kEngineArenaBytes = 0x400000;

}  // namespace

void FilesTest::SetUp() {
  FileExportTest::SetUp();
  MapImage();
  WriteString(game::files::kDiscPathFormat, "d:\\%s");
  WriteString(game::files::kBankExtension, kExtension);
  WriteStatusTables();
  // The services' words (directory, handles, counted engine blocks, cache
  // and queue) are set up once per run by the game; each test starts them
  // as a fresh process has them.
  guest::Fill(game::files::kDirectoryPresent, 0,
              game::files::queue::kMarker + 4 - game::files::kDirectoryPresent);
  guest::Write32(game::files::kLastSearched, 0);
  // So do the loader's flags (a disc error raised) and the error screen's
  // kind and text.
  guest::Write32(game::files::kLoaderFlags, 0);
  guest::Write32(game::files::kErrorKind, 0);
  guest::Write32(game::files::kErrorTextVariant, 0);

  harness::RewindGameMemoryBlock();
  CallCdecl(sub_00033AA0);
  CallCdecl(sub_00079530, {0x1200000});
  // One block holds 0x100 bytes of table followed directly by the 4 MiB arena; the calls below
  // pass the start and the end of each range.
  const uint32_t table = CallCdecl(sub_00034060, {0x100 + kEngineArenaBytes, 32});
  CallCdecl(sub_00033C70, {table, table + 0x100 + kEngineArenaBytes, 4});
  const uint32_t arena =
      CallCdecl(sub_00033CE0, {table + 0x100, table + 0x100 + kEngineArenaBytes});
  guest::Write32(game::engine_heap::kMainArena, arena);
}

void FilesTest::WriteStatusTables(const uint8_t (&outcomes)[13]) {
  for (uint32_t i = 0; i < 7; ++i)
    guest::Write32(game::files::queue::kOutcomes + 4 * i, kOutcomeBodies[i]);
  // Status s has its byte at kStatusBytes + s, so the first one, for status -1, lies just before
  // that address. By default status 1 gets outcome 0, busy.
  for (uint32_t i = 0; i < 13; ++i)
    guest::Write8(game::files::queue::kStatusBytes - 1 + i, outcomes[i]);
}

void FilesTest::Mount(const fixtures::DiscBuilder& game, bool as_folder) {
  MountGame(game, as_folder);
  CallCdecl(sub_00076FC0, {0});
  CallCdecl(sub_00076960, {0, 0});
  CallCdecl(sub_00077910, {8});
  // Tests rely on these sizes: 200 cache records and, below, 16 queue entries.
  CallCdecl(sub_000787B0, {200});
  CallCdecl(sub_00078E20, {16});
}

void FilesTest::WriteIndex(const std::vector<std::string>& names) {
  // Clears the whole index first, so a shorter list leaves no names of an earlier one behind it.
  guest::Fill(game::files::kBankIndex, 0,
              game::files::kIndexEntries * game::files::kIndexEntrySize);
  for (size_t i = 0; i < names.size(); ++i)
    WriteString(game::files::kBankIndex + static_cast<uint32_t>(i) * game::files::kIndexEntrySize,
                names[i]);
}

uint32_t FilesTest::Text(const std::string& text) {
  // The 65th call reuses the first slot, so an address is good for the next 63 calls. A text and
  // its end must fit in 512 bytes.
  const uint32_t at = Scratch() + 0x80000 + 512 * (next_text_++ % 64);
  WriteString(at, text);
  return at;
}

uint32_t FilesTest::Data() {
  // Allocated on first use; later calls return the same block, zeroed again.
  if (data_ == 0) data_ = CallCdecl(sub_0007A060, {game::heap::kGameHeap, 0x400000});
  guest::Fill(data_, 0, 0x400000);
  return data_;
}

Bytes FilesTest::Read(uint32_t address, uint32_t length) {
  Bytes out(length);
  guest::ReadBytes(address, out.data(), length);
  return out;
}

uint32_t FilesTest::GameBlocksUsed() {
  return CallCdecl(sub_0007A200, {game::heap::kGameHeap});
}

}  // namespace files_fixture
