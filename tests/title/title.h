// The synthetic title: a console executable and its disc image, made here
// from two sources. The game image's tables (jump tables by their case
// bodies, string tables, the shader table, the script family table) are
// written from the lists that describe the game, never from the program's
// own constants, so a wrong address in the program shows as a wrong run.
// The content (banks, sound banks, textures, fonts, script programs) is
// authored with the project's writers.
//
// Where the game leaves a mapping to its image (which mode number selects
// which mode case, which op byte selects which script family, the file
// names), the title chooses, in choices.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace title {

using Bytes = std::vector<uint8_t>;

// Files of the disc besides default.xbe, by their path on the disc.
using DiscFiles = std::map<std::string, Bytes>;

// What a run of its own may ask of the title: the debug level (the first
// field of the game's first option record) that the front end's program
// sets as it starts (0 leaves the level as the game sets it); and the title
// built to fault: every byte of the title's own section is 0x10, so the
// first pointer the game takes from it leads to guest 10101010, where no
// memory is, and the program stops on a read fault there (the crash runs).
// A title built to run to the end has a won match move the set-up on, so a
// run of stages can be won through to its ending; otherwise a decided match
// ends the set-up.
struct BuildOptions {
  int16_t debug_level = 0;
  bool faulting = false;
  bool run_to_the_end = false;
  // Port 0's character program opens the text menu's pages (text_menu_script.h).
  bool text_menus = false;
  // The title's data trips the game's own debug reports (debug_reports.h).
  bool debug_reports = false;
  // The front end's program shows main-menu entry 8, the music panel (its
  // unlock bit set on every frame of the main menu).
  bool music_unlocked = false;
  // The round's program makes the match display of every meter and draws
  // its panels, histories and prompt line, and marks the stage's items.
  bool match_panels = false;
  // The held-button route's sub-modes 0 and 1 run the front end's own
  // viewer loop.
  bool front_end_viewers = false;
  // The round starts the model checks' program (model_checks.h).
  bool model_checks = false;
  // The spark move also starts the effects of effect_extras.cpp.
  bool effect_extras = false;
  // The second stage's moving parts (stage_moving_parts.h).
  bool moving_parts = false;
  // The computer's side attacks, a match is of one round, and a lost match
  // waits out the continue offer (continue_offer.h).
  bool continue_offer = false;
  // The fighters' character programs work through the actor commands
  // (actor_commands.h).
  bool actor_commands = false;
  // The camera's program runs the camera checks (camera_checks.h).
  bool camera_checks = false;
  // The round starts the scene nodes' program (scene_nodes.h).
  bool scene_nodes = false;
  // The second stage's beacon drops down its pillar by the key commands the
  // other tracks leave out, and its value set is applied twice (stage_tracks.h).
  bool stage_tracks = false;
  // The round turns a pivot's bar by the object scripts' direction
  // commands and switches its node controller (node_directions.h).
  bool node_directions = false;
  // The held-button route starts the viewer with argument 0, and the main
  // menu turns on the viewer's marks (viewer_options.h).
  bool viewer_options = false;
  // A round lets the ports' machines run while it is on (round_status.h),
  // a port joining it takes the phase-4 step (phase_four.h), its end asks
  // the set-up for its two-object scene (two_object_scene.h), and a port
  // may join set-up mode 8 alone.
  bool setup_paths = false;
  // The round's rarer edges: a guard broken, a state ended outside form 0,
  // the contact judge's reach, the collision overlay, a fighter's shadow,
  // the crate's view test and lit orbit lines (round_extras.h).
  bool round_extras = false;
  // Vertex shader 1, which the effect objects draw with, takes its
  // positions in screen units as they are, so the lens flare's elements
  // (quads in screen units) show; the other draws with it land near the
  // screen's top-left corner.
  bool screen_flare = false;
  // The effect-object move's lens flare has its light under the floor,
  // where the floor hides it.
  bool buried_flare = false;
};

// Writes Game.iso (the executable and every file) into `assets`.
void Build(const std::filesystem::path& assets, const BuildOptions& options = {});
// The options of the build under way.
const BuildOptions& Chosen();

// The parts, each writing guest memory of the image range (mapped by
// Build) and adding the files it needs.
void WriteStartUpTables();
void WriteStrings();
void WriteShaderTable();
void WriteEngineTables();
// The graphics device's default configuration block (60 bytes; its 16-bit
// words +4 and +6 are the display size), which WriteEngineTables writes and
// names as the device's.
constexpr uint32_t kDeviceBlock = 0x14CC14;
void WriteImageData();
// The axis rotation's letter and case tables (rotation_tables.cpp).
void WriteRotationTables();
void WriteClassDescriptors();
void WriteTaskTables();
void WriteSoundTables();
void WriteMatchSetupTables();
// The movies after a completed game, the unlock announcement and the
// unlocks page.
void WriteUnlockTables();
// The closing stages of a run of stages.
void AddRunEndContent(DiscFiles& files);
void WriteOverlayTables();
void WriteFrontEndTables();
void WriteSaveDialogTables();
void WriteSelectionTables();
void WritePadTables();
void WriteRedealTable();
// The impact routine's part events (part_event_tables.cpp).
void WritePartEventTables();
void WriteRoundTables();
void AddContent(DiscFiles& files);
void WriteFighterTables();
// The actor code's tables: stick directions and the fighters' visibility.
void WriteActorTables();
void WriteEffectTables();
// A CameraViewData record at `address`: a perspective view of the whole
// screen whose eye and target are left to whoever moves it.
void WriteViewData(uint32_t address);
// The effects a character's script spawns at its model's nodes.
void WriteNodeEffectTables();
void AddFighters(DiscFiles& files);
// The image data the second stage's lights read.
void WriteStageTables();
void WriteStageMaterialTables();
// The other modes: mode nine's programs and screens, the test screens.
void WriteModeNineTables();
void WriteTestScreenTables();
// Mode nine's option screens and the viewer's pages (written by
// WriteModeNineTables).
void WriteOptionScreenTables();
void WriteViewerTables();
// The texture size routine's rules (written by WriteModeNineTables).
void WriteTextureSizeTables();
// The attract sequence's demo match: its task's tables, its program and
// the files of every fighter and stage it may draw.
void WriteDemoTables();
void AddDemoContent(DiscFiles& files);
// Throws unless every file the title's tables name is on the disc `files`
// make, as a file or a member of one of its banks, and no two banks hold
// members of one name with different bytes.
void CheckNamedFiles(const DiscFiles& files);
void AddViewerContent(DiscFiles& files);
// The page font the save-data dialogs write in.
void WritePageFont();
// The cell fonts' width codes and the default font's spacing table.
void WriteCellFontTables();

// Maps guest memory of the image range and the title's section after it,
// which the parts write (Build does it; so do the tests that run the game's
// routines on a part's tables without building a disc).
void MapImageRange();
// Guest memory of the image range, written by the parts.
void Put16(uint32_t address, uint16_t value);
void Put32(uint32_t address, uint32_t value);
void PutFloat(uint32_t address, float value);
void PutDouble(uint32_t address, double value);
void PutString(uint32_t address, const std::string& text);
void PutBytes(uint32_t address, const Bytes& bytes);
// Free room of the image's data area for the title's own records (shader
// programs, declarations): `bytes` from a cursor, aligned to 16.
uint32_t Room(uint32_t bytes);

}  // namespace title
