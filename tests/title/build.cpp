/*
 * Builds the title's disc image from nothing but code. Build lets the table writers fill the
 * mapped guest memory while the content functions gather disc files, then dumps two ranges of that
 * memory as the sections of an executable and writes it to the disc with the files. The dump must
 * follow the last writer, since later writes would not reach the executable.
 */
#include <algorithm>
#include <stdexcept>

#include "runtime/cpu/guest_memory.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/xbe_builder.h"
#include "tests/title/actor_commands.h"
#include "tests/title/choices.h"
#include "tests/title/fighter_effects.h"
#include "tests/title/layout.h"
#include "tests/title/menus.h"
#include "tests/title/model_checks.h"
#include "tests/title/name_entry.h"
#include "tests/title/ring_script.h"
#include "tests/title/scene_nodes.h"
#include "tests/title/title.h"
#include "tests/title/viewer_options.h"

namespace title {

namespace {

// The executable's entry point: the system library's start-up routine.
constexpr uint32_t kEntryPoint = 0xDFB81;

// Copies a guest range without its trailing zeros, so an all-zero range gives no bytes. The
// section entries state their full length separately.
Bytes Dump(uint32_t begin, uint32_t end) {
  const uint8_t* p = guest::Host(begin);
  uint32_t used = end - begin;
  while (used > 0 && p[used - 1] == 0) --used;
  return Bytes(p, p + used);
}

// Shared by the whole process; it holds default options until the first Build and is replaced by
// each later one.
BuildOptions s_chosen;

}  // namespace

const BuildOptions& Chosen() {
  return s_chosen;
}

// The options are stored before any writer runs, so that code called from here can read them
// through Chosen().
void Build(const std::filesystem::path& assets, const BuildOptions& options) {
  s_chosen = options;
  MapImageRange();

  DiscFiles files;
  WriteStartUpTables();
  WriteStrings();
  WriteShaderTable();
  WriteEngineTables();
  WriteImageData();
  WriteClassDescriptors();
  WriteTaskTables();
  WriteSoundTables();
  WriteMatchSetupTables();
  WriteUnlockTables();
  WriteOverlayTables();
  WriteFrontEndTables();
  WriteSaveDialogTables();
  WriteMenuTables();
  WriteSelectionTables();
  WriteRingTables();
  WritePadTables();
  WriteRedealTable();
  WriteRoundTables();
  AddContent(files);
  AddMenuContent(files);
  AddRingContent(files);
  WriteFighterTables();
  WriteActorTables();
  WriteEffectTables();
  WriteNodeEffectTables();
  WritePartEventTables();
  WriteFighterEffectTables();
  AddFighters(files);
  WriteStageTables();
  WriteStageMaterialTables();
  WriteModeNineTables();
  AddViewerContent(files);
  if (options.viewer_options) AddViewerOptionsContent(files);
  WriteTestScreenTables();
  WriteDemoTables();
  AddDemoContent(files);
  AddRunEndContent(files);
  WriteNameEntryTables();
  WritePageFont();
  WriteCellFontTables();
  AddModelChecksProgram(files);
  AddSceneNodesProgram(files);
  if (options.actor_commands) WriteActorCommandTables();
  WriteRotationTables();

  fixtures::XbeOptions xbe;
  xbe.title_id = kTitleId;
  // RoomUsed() is read only now, when the writers are done. A title section using 0x340 bytes is
  // still given a length of 0x1000.
  xbe.sections = {
      {".data", Dump(kImageSection, kImageEnd), fixtures::kXbePreload, kImageEnd - kImageSection},
      {".title", Dump(kTitleData, kTitleData + RoomUsed()), fixtures::kXbePreload,
       std::max<uint32_t>(RoomUsed(), 0x1000)}};
  // Overwrites only the dumped copy; guest memory and the trailing zeros cut by Dump are
  // untouched.
  if (options.faulting) std::fill(xbe.sections[1].data.begin(), xbe.sections[1].data.end(), 0x10);
  xbe.entry_offset = kEntryPoint - kImageSection;
  xbe.libraries = {{"XAPILIB"}, {"D3D8"}, {"DSOUND"}};
  const fixtures::Xbe built = fixtures::BuildXbe(xbe);
  // The bytes were taken from kTitleData, so the section has to load there too; its place is known
  // only after building.
  if (built.section_addresses.size() < 2 || built.section_addresses[1] != kTitleData)
    throw std::runtime_error("the title's section does not follow the image");

  CheckNamedFiles(files);
  fixtures::DiscBuilder disc;
  disc.File("default.xbe", built.bytes);
  for (auto& [path, bytes] : files) disc.File(path, bytes);
  std::filesystem::create_directories(assets);
  disc.WritePlain(assets / "Game.iso");
}

}  // namespace title
