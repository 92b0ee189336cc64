// The file services over a generated disc image: the game data they read
// (disc path format, bank extension, bank index) written into the image, the
// game memory block with the GameHeap and an EngineHeap arena cut from it,
// the tables sized as the game's main function sizes them, and do-nothing
// fakes at the empty diagnostic and zero-query routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/files/file_cache.h"
#include "game/files/files.h"
#include "game/files/load_queue.h"
#include "tests/files/file_export_test.h"
#include "tests/fixtures/bank_writer.h"

namespace files_fixture {

using Bytes = std::vector<uint8_t>;

constexpr char kExtension[] = ".bnk";

class FilesTest : public files_test::FileExportTest {
 protected:
  void SetUp() override;

  // Mounts `game` as the disc (image or folder) and starts the services.
  void Mount(const fixtures::DiscBuilder& game, bool as_folder = false);
  // The bank index: each bank file name followed by its members' names.
  void WriteIndex(const std::vector<std::string>& names);

  // The disc status tables: the outcome bodies in code order (busy, none,
  // error kinds 0 to 3, fatal) and the outcome of each status -1..11.
  static constexpr uint32_t kOutcomeBodies[7] = {0x76CD0, 0x76CE0, 0x76CF0, 0x76D00,
                                                 0x76D10, 0x76D20, 0x76D30};
  static constexpr uint8_t kStatusOutcomes[13] = {2, 1, 0, 1, 3, 4, 5, 6, 1, 1, 1, 1, 1};
  void WriteStatusTables(const uint8_t (&outcomes)[13] = kStatusOutcomes);

  // A guest copy of a text (a ring of 64 slots of 512 bytes).
  uint32_t Text(const std::string& text);
  // Guest memory for data: 4 MiB from the GameHeap, zeroed.
  uint32_t Data();
  Bytes Read(uint32_t address, uint32_t length);

  uint32_t GameBlocksUsed();
  uint32_t EngineBlocks() { return guest::Read32(game::files::kEngineBlocks); }
  uint8_t LoaderFlags() { return guest::Read8(game::files::kLoaderFlags); }

  // One loader step as the frame loop makes it.
  void Step() { CallCdecl(sub_00078A20, {game::files::queue::kWorker, 0}); }

 private:
  uint32_t data_ = 0;
  uint32_t next_text_ = 0;
};

}  // namespace files_fixture
