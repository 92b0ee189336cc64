/*
 * Replaces the message screen and the frame services with recorders and builds the guest memory
 * the flows run on. A message goes into the open frame of FrameLog, the pad routine asks the
 * test's script for that frame's word, and sub_00079220 closes the frame by opening the next.
 * SetUp puts the log, jump tables, heap, guest words and unit into a known state, and the helpers
 * then fill saves or read the log back. The log and the launch list are shared by the whole
 * program, so both are emptied for each test.
 */
#include "tests/game-save-dialogs/screen_flow_fixture.h"

#include <map>

#include "game/save_storage/save_storage.h"

using namespace game::save_dialogs;
using save_dialogs_test::FrameLog;

// The message screen and the frame services, replaced for every test of
// this program.
extern "C" void sub_000BA990(X86Context& ctx, uint8_t*) {
  // There is always an open frame to append to, since the log starts with one empty frame and the
  // replacements here only add more.
  FrameLog::Get().frames.back().emplace_back(guest::Arg(ctx, 1), guest::Arg(ctx, 2));
  guest::Return(ctx);
}
extern "C" void sub_00078D70(X86Context& ctx, uint8_t*) {
  ++FrameLog::Get().loader_steps;
  ctx.eax = 0;
  guest::Return(ctx);
}
extern "C" void sub_0007B7E0(X86Context& ctx, uint8_t*) {
  // Frames() counts closed frames, which is also the index of the open one: before the first
  // sub_00079220 the script is asked for frame 0.
  guest::Write32(kPadWord, FrameLog::Get().pad(FrameLog::Get().Frames()));
  guest::Return(ctx);
}
extern "C" void sub_00079220(X86Context& ctx, uint8_t*) {
  FrameLog::Get().frames.emplace_back();
  guest::Return(ctx);
}
extern "C" void sub_00079440(X86Context& ctx, uint8_t*) {
  ++FrameLog::Get().layer_setups;
  guest::Return(ctx);
}
extern "C" void sub_000791B0(X86Context& ctx, uint8_t*) {
  ++FrameLog::Get().mode_starts;
  guest::Return(ctx);
}
extern "C" void sub_00079480(X86Context& ctx, uint8_t*) {
  ++FrameLog::Get().layer_teardowns;
  guest::Return(ctx);
}

namespace save_dialogs_test {

std::vector<Launch>& Launches() {
  static std::vector<Launch> s;
  return s;
}

namespace {

// A byte table: `entries` maps values to jump-table entries, the rest go to
// `others`.
void WriteByteTable(uint32_t at, uint32_t first, uint32_t last,
                    const std::map<uint32_t, uint8_t>& entries, uint8_t others) {
  // The address is `at` plus the value itself, not its distance from `first`, so `at` may lie
  // before the table. With 0xBCF75 and first value 47, the first byte written is 0xBCFA4.
  for (uint32_t v = first; v <= last; ++v) {
    auto it = entries.find(v);
    guest::Write8(at + v, it == entries.end() ? others : it->second);
  }
}

}  // namespace

void FlowTest::WriteImageTables() {
  WriteWrapperTables();

  // Load and save steps: 0..3 and 8 to their bodies, 4..7 idle.
  WriteTable(0xBBBD0,
             {0xBB89C, 0xBB8F6, 0xBB903, 0xBB9DC, 0xBBBC7, 0xBBBC7, 0xBBBC7, 0xBBBC7, 0xBBB9A});
  WriteTable(0xBBF18,
             {0xBBC19, 0xBBD0D, 0xBBD1A, 0xBBDD3, 0xBBF11, 0xBBF11, 0xBBF11, 0xBBF11, 0xBBEE4});
  // New-save steps 0..10 in order, then 11 idle, 12 the report, 13 the delete.
  WriteTable(0xBCABC, {0xBC47A, 0xBC554, 0xBC5E6, 0xBC621, 0xBC62E, 0xBC6AD, 0xBC6FD, 0xBC791,
                       0xBC8D3, 0xBC9BA, 0xBCA48, 0xBCAB5, 0xBCA77, 0xBCA7F});

  // Unit-operation steps, the table in address order.
  WriteTable(0xBB84C, {0xBB6BC, 0xBB6F5, 0xBB6F9, 0xBB706, 0xBB790, 0xBB7E5});
  // A step is looked up twice: step 8 gives byte 4, and entry 4 of the table above is 0xBB790.
  // Steps not listed, such as 5, give byte 1 and so 0xBB6F5.
  WriteByteTable(0xBB864, 0, 12, {{0, 0}, {1, 2}, {2, 3}, {8, 4}, {12, 5}}, 1);

  // Start-up error screens and their word switches.
  WriteTable(0xBCF68, {0xBCB32, 0xBCB91, 0xBCD83, 0xBCE63, 0xBCED4, 0xBCF5A});
  WriteByteTable(0xBCF80, 0, 15, {{0, 0}, {1, 1}, {8, 2}, {13, 3}, {15, 4}}, 5);
  WriteTable(0xBCF90, {0xBCBEF, 0xBCC30, 0xBCC71, 0xBCCEB, 0xBCCF9});
  WriteByteTable(0xBCF75, 47, 72, {{47, 2}, {68, 0}, {70, 1}, {71, 2}, {72, 4}}, 3);
  WriteTable(0xBCFC0, {0xBCF2A, 0xBCF38});
  WriteByteTable(0xBCF8F, 57, 72, {{68, 0}, {71, 0}, {72, 0}}, 1);

  // Load task error screens.
  WriteTable(0xBD150, {0xBD00A, 0xBD03B, 0xBD069, 0xBD0C1, 0xBD0DB, 0xBD14B});
  WriteByteTable(0xBD168, 0, 15, {{0, 0}, {1, 1}, {13, 2}, {14, 3}, {15, 4}}, 5);

  // Save error screens and their word switches.
  WriteTable(0xBD568, {0xBD1B1, 0xBD203, 0xBD2EB, 0xBD3C3, 0xBD432, 0xBD55E});
  WriteByteTable(0xBD580, 0, 15, {{0, 0}, {1, 1}, {8, 2}, {14, 3}, {15, 4}}, 5);
  WriteTable(0xBD590, {0xBD1E5, 0xBD2DB, 0xBD24D});
  WriteByteTable(0xBD571, 47, 69, {{47, 2}, {69, 1}}, 0);
  WriteTable(0xBD5B8, {0xBD48B, 0xBD4A3, 0xBD537});
  WriteByteTable(0xBD58B, 57, 72, {{59, 1}, {67, 0}}, 2);

  // The start-up flow: states 0..7, then 0xF0 and 0xF1, the rest to the
  // range step.
  WriteTable(0xBDAA4, {0xBD65F, 0xBD6BE, 0xBD706, 0xBD740, 0xBD750, 0xBD7AC, 0xBD82E, 0xBD8BC,
                       0xBD8ED, 0xBD909, 0xBD948});
  // States 0 to 7 keep their own number, 0xF0 and 0xF1 take entries 8 and 9, and the 232 values
  // between fall to entry 10, 0xBD948.
  std::map<uint32_t, uint8_t> states{{0xF0, 8}, {0xF1, 9}};
  for (uint8_t s = 0; s < 8; ++s) states[s] = s;
  WriteByteTable(0xBDAD0, 0, 0xF1, states, 10);
}

// A test may call this again in the middle of a loop to start a fresh case, so state the flows
// leave behind has to be reset here.
void FlowTest::SetUp() {
  SaveDialogsTest::SetUp();
  ClearLog();
  Launches().clear();
  WriteImageTables();
  // The heap covers the first 0x80000 bytes of scratch memory. StoreSave's block at 0xC0000, the
  // drive string at 0xE0000 and the unit record at 0xF0000 lie above it and must stay clear of it.
  InitHeap(0x80000);
  for (uint32_t word : {kModalBusy, kDialogFlags, kWorkBlock, kLoadBuffer, kSaveBuffer,
                        kFallbackBuffer, kNewSaveBuffer, kLoaderFlags, kPadWord})
    guest::Write32(word, 0);

  unit().unit_record = Scratch() + 0xF0000;
  guest::Fill(unit().unit_record, 0, 108);
  // Tests expect this value in kUnitStamp once a save has been loaded from the unit.
  guest::Write32(unit().unit_record + 0x24, 0x5EED);
  const uint32_t drive = Scratch() + 0xE0000;
  WriteString(drive, "U:");
  guest::Write32(kDriveString, drive);

  RegisterSaveImage();
  FreeBlocksRoutine() = [](X86Context& ctx, uint8_t*) {
    guest::Write32(guest::Arg(ctx, 1), 5);
    ctx.eax = 0;
    guest::Return(ctx);
  };
  // The four words are copied during the call, while the path is kept as a guest address only. The
  // 8 given to Return matches the two 4-byte arguments.
  RegisterGuest(kImageLaunch, [](X86Context& ctx, uint8_t*) {
    Launch l{guest::Arg(ctx, 0), {}};
    for (uint32_t i = 0; i < 4; ++i) l.words[i] = guest::Read32(guest::Arg(ctx, 1) + 4 * i);
    Launches().push_back(l);
    ctx.eax = 0;
    guest::Return(ctx, 8);
  });
}

void FlowTest::InitHeap(uint32_t bytes) {
  CallCdecl(sub_00079F50, {game::heap::kGameHeap, Scratch(), bytes});
}

uint32_t FlowTest::FreeHeap() {
  return CallCdecl(sub_0007A1D0, {game::heap::kGameHeap});
}

// Needs a heap with room left, because the address goes straight to the fill.
uint32_t FlowTest::NewRecord() {
  const uint32_t rec = CallCdecl(sub_00079FF0, {game::heap::kGameHeap, kRecordBytes});
  guest::Fill(rec, 0, kRecordBytes);
  return rec;
}

void FlowTest::FillImage(uint8_t seed) {
  // Bytes wrap at 256: seed 40 gives 40, 47, 54 and, at index 31, 257 - 256 = 1. Two different
  // seeds differ in every byte, so a load cannot be mistaken for the old image.
  for (uint32_t i = 0; i < kSaveImageBytes; ++i) guest::Write8(kSaveImage + i, seed + i * 7);
}

std::vector<uint8_t> FlowTest::Image() {
  std::vector<uint8_t> b(kSaveImageBytes);
  guest::ReadBytes(kSaveImage, b.data(), b.size());
  return b;
}

// Uses the same pattern as FillImage but builds it in scratch memory, leaving the live image
// alone. Sealing comes after the contents are final, since a byte changed later makes the sum
// wrong.
void FlowTest::StoreSave(uint8_t seed) {
  const uint32_t block = Scratch() + 0xC0000;
  const uint32_t size = unit().save_size;
  guest::Fill(block, 0xFF, size);
  for (uint32_t i = 0; i < kSaveImageBytes; ++i) guest::Write8(block + i, seed + i * 7);
  SealBlock(block, size);
  guest::ReadBytes(block, unit().stored.data(), size);
}

std::vector<uint32_t> FlowTest::Shown(int n) {
  std::vector<uint32_t> ids;
  for (auto& [id, flags] : log().frames.at(n)) ids.push_back(id);
  return ids;
}

// Takes in the frame still open, which Runs leaves out.
std::vector<uint32_t> FlowTest::AllShown() {
  std::vector<uint32_t> ids;
  for (auto& frame : log().frames)
    for (auto& [id, flags] : frame) ids.push_back(id);
  return ids;
}

// Only a frame's first message counts, so 24 over 22 is a frame of 24. Closed frames starting with
// nothing, 15, 15 and 24 give (0,1), (15,2), (24,1).
std::vector<std::pair<uint32_t, int>> FlowTest::Runs() {
  std::vector<std::pair<uint32_t, int>> runs;
  for (int n = 0; n < log().Frames(); ++n) {
    const uint32_t first = log().frames[n].empty() ? 0 : log().frames[n].front().first;
    if (runs.empty() || runs.back().first != first)
      runs.emplace_back(first, 1);
    else
      ++runs.back().second;
  }
  return runs;
}

}  // namespace save_dialogs_test
