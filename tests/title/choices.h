// What the title chooses where the game leaves a mapping to its image.
// Everything the title decides for itself is here, in one place; the tables
// the game's lists give are written elsewhere, from those lists.
#pragma once

#include <cstdint>

namespace title {

constexpr uint32_t kTitleId = 0x54570080;

// Main-loop modes: which mode number selects which case of the mode loop
// (the game fixes only the cases). After start-up the game enters mode 2:
// the title makes that the script-program mode, whose program is the front
// end. Mode 0 (what every sub-mode leaves) goes back to it; 9 runs the
// sub-mode dispatch; 10 stops the game. The title screen's idle limit
// chooses mode 4, the demo match, which a button leaves through mode 3 and
// its own end through mode 1; the set-up's end leaves a match through 3
// too: every way out leads back to the front end.
struct ModeCase {
  uint32_t mode, body;
};
constexpr ModeCase kModeCases[] = {
    {0, 0x7D41E},  // back to the front end
    {1, 0x7D458},  // back to the front end (after a demo or a set-up's end)
    {2, 0x7D458},  // the front end's script program
    {3, 0x7D40C},  // set-up cleared, then the front end
    {4, 0x7D478},  // the attract sequence: the demo match
    {5, 0x7D478},  // the demo match
    {6, 0x7D47B},  // the match the main menu has begun
    {7, 0x7D461},  // nothing
    {8, 0x7D461},  // nothing
    {9, 0x7D49D},  // the sub-mode dispatch
};

// Start-up loader states: which state byte selects which body (the game
// fixes the bodies and which state each body moves on to).
struct LoaderState {
  uint32_t state, body;
};
constexpr LoaderState kLoaderStates[] = {
    {0, 0x7D704}, {1, 0x7D713}, {2, 0x7D7C0},  {3, 0x7D7F7},   {4, 0x7D82E},
    {5, 0x7D865}, {6, 0x7D89C}, {11, 0x7D8CF}, {240, 0x7D8EB}, {241, 0x7DA18},
};
constexpr uint32_t kLoaderIdleBody = 0x7DA18;  // every other state

// File names of the game image's string table.
constexpr char kDiscPathFormat[] = "d:\\%s";
constexpr char kBankExtension[] = ".bnk";

}  // namespace title

namespace title {

// Sub-modes: sub-mode i selects the i-th case the game lists, and the two
// values past them do nothing; but 10, the one the main menu's right trigger
// alone chooses, runs the sound and movie test screens too.
constexpr uint32_t kSubModeCases[11] = {0x7D4BB, 0x7D4E2, 0x7D4F7, 0x7D50C, 0x7D527, 0x7D542,
                                        0x7D55F, 0x7D587, 0x7D596, 0x7D596, 0x7D587};
// A title built with front-end viewers (`--front-end-viewers`) gives the
// held-button route's sub-modes 0 and 1 (the left trigger alone, both
// triggers without a shoulder) the front end's own viewer loop.
constexpr uint32_t kFrontEndViewerSubModes[] = {0, 1};
constexpr uint32_t kFrontEndViewerCase = 0x7D4F7;

}  // namespace title

namespace title {

// The file and resource names the game reads from its image, by address.
struct ImageString {
  uint32_t address;
  const char* text;
};
constexpr ImageString kImageStrings[] = {
    {0x141248, kDiscPathFormat},
    {0x142C6C, kBankExtension},
    // Resource types' suffixes, the package's main entry, the companion and
    // the part-set suffixes.
    {0x1448F8, ".dat"},
    {0x1448F0, ".mot"},
    {0x1448EC, ".pt"},  // four bytes of room
    {0x1448E4, ".txg"},
    {0x1448DC, ".seq"},
    {0x1448D0, "main"},
    {0x1448C8, ".lnk"},
    {0x1448C0, ".pt0"},
    {0x1448B8, ".pt2"},
    // The start-up loader's banks (read whole through the request queue),
    // its effects textures and the files it keeps in the loaded-file cache.
    {0x145590, "common.bnk"},
    {0x14557C, "system.bnk"},
    {0x145568, "sound.bnk"},
    {0x14555C, "effects.txg"},
    {0x1446CC, "font.bnk"},
    {0x142B40, "front.bnk"},
    {0x14291C, "menu.bnk"},
    // The ranking name entry's program and glyph picture (in menu.bnk).
    {0x1428FC, "entry.seq"},
    {0x14290C, "entry.txg"},
    {0x145544, "voice.bin"},
    {0x145530, "stage.bnk"},
    // The sound layer: the bank path format and the effects image. Bank
    // names have no suffix (the empty string the game names for it).
    {0x149EA8, "%s.sbk"},
    {0x149EB0, "dsp.img"},
    // The text formatters' formats: time texts, names, numbers and values,
    // each seven characters before the time part.
    {0x142C18, "%02d%02d"},
    {0x142C24, "num%04d"},
    {0x142C30, "val%04d"},
    {0x142C3C, "default"},
    {0x142C44, "%s"},
    {0x142C4C, "tma%02d%02d"},
    {0x142C5C, "tmb%02d%02d"},
    {0x142C74, "%02d%02d"},
    {0x142C80, "num%04d"},
    {0x142C90, "val%04d"},
    {0x142CA0, "default"},
    {0x142CB0, "%s"},
    {0x142CC0, "tmc%02d%02d"},
    {0x142CD4, "tmd%02d%02d"},
    // A port's status texts and formats.
    {0x143E30, "PRESS START"},
    {0x143E40, "1 WIN"},
    {0x143E50, "%d WINS"},
    // The column selection screen formats its named rows with this text
    // too, with the row's name, so it is that format, and ends its row.
    {0x143E64, "%s\n"},
    {0x143E70, "STAGE %d"},
    {0x143E7C, "ROUND %d"},
    {0x143E88, "FINAL"},
    {0x143E94, "EXTRA"},
    {0x143EA4, "1 PLAY"},
    {0x143EB0, "%d PLAYS"},
    {0x143EC0, "%d'%02d\"%02d"},
    {0x143ED8, "%02d\"%02d"},
    {0x143EF0, "%d"},
    {0x143F00, "INSERT"},
    {0x143F0C, "CONTINUE?"},
    {0x143F20, "GAME OVER"},
    // The overlay's default font picture.
    {0x148F5C, "font.txg"},
    // The front end's script program and its two textures.
    {0x14756C, "title.seq"},
    {0x147578, "logo.txg"},
    {0x14469C, "legend.txg"},
    // The selection screens' pictures and program.
    {0x1446BC, "select.txg"},
    {0x1446AC, "ring.txg"},
    {0x14468C, "select.seq"},
    // The round's program, which the round start runs.
    {0x142A0C, "round.seq"},
    // The demo match's program and its texture (texture 110, in the front
    // end's bank).
    {0x145524, "demo.seq"},
    {0x142B30, "demo.txg"},
    // Names the load queue never caches: the title's movies and the sound
    // banks, which the sound layer streams from the disc.
    {0x144FC4, ".xmv"},
    {0x142C0C, ".sbk"},
};

}  // namespace title

namespace title {

// The engine's start-up settings: which option selects which case of the
// setting routine. The engine passes options 0..4 with (0x40000, 2, 2,
// 0x80000, the device block); the title gives them the first three cases in
// order, the third setting nothing reads, and the device configuration
// block, then the two left. So the engine's main arena is not held to
// 0x80000 bytes: it takes the rest of the game memory block. Half a
// megabyte could not hold the effect system's pools (1,200 particles,
// 120 emitters and 120 attachments, some 220 KB) beside the engine's own
// pools and the round's models.
constexpr uint32_t kEngineOptionCases[7] = {0x16AB7, 0x16AD1, 0x16AEB, 0x16B36,
                                            0x16B4C, 0x16B19, 0x16AFD};

}  // namespace title

namespace title {

// The round's content: which identities, variants and scene the title's
// files serve, and the names and numbers inside them that scripts use.
constexpr int32_t kFighterIdentities[] = {1, 2};  // the two fighters
constexpr int32_t kFighterVariants[] = {0, 1};    // each fighter's two colours
constexpr int32_t kStageScene = 1;                // the first stage
constexpr char kStageResource[] = "stage01";      // the stage's model (.dat, .lnk)
// The second stage, whose scene file carries the stage's own content
// (stage_content.cpp) under a model name of its own: the resource cache
// keeps a model by its name for as long as a match lasts, so a round on
// the second stage after one on the first would otherwise be given the
// first stage's model. Every other stage's file is the first stage's.
constexpr int32_t kSecondStageScene = 2;
constexpr char kSecondStageResource[] = "stage02";
inline const char* StageResource(int32_t scene) {
  return scene == kSecondStageScene ? kSecondStageResource : kStageResource;
}
// The debris set of its breakable crate, in the same scene file.
constexpr char kDebrisResource[] = "debris01";
// The scene nodes' property id of the rotation about y (stage_tables.cpp).
constexpr uint8_t kNodeRotationY = 3;
// Motion ids of every fighter's motion bank.
enum FighterMotion : int16_t {
  kMotionStand,
  kMotionWalk,
  kMotionAttack,
  kMotionGuard,
  kMotionHit,
  kMotionDown,
  kMotionCount
};
constexpr int16_t kFirstMotion = kMotionStand;
// The hit effects: a parts resource of the fighters' common file (its
// templates in ".pt0", its texture sets in ".txg", its remap table in
// ".pt2"), registered as bank 5, the bank whose template 0 a landed hit
// starts at the contact point; the templates.
constexpr uint16_t kHitEffectBank = 5;
constexpr char kHitEffects[] = "hitfx";
constexpr uint32_t kHitSparkTemplate = 0, kTrailTemplate = 1;
// The sparks an effect trail at a fighter's node starts along its path and
// at its head: short-lived, so that none outlives the punch by much.
constexpr uint32_t kNodeTrailTemplate = 2;
// The object scripts' call table: the routine a script calls by number.
// The emitter command (sparks and attachments at a character's part) is 0.
constexpr uint32_t kEmitterCommandCall = 0, kEmitterCommand = 0x91940;
// 1 is the record-driven effect object (a swept ribbon), 2 the named effect
// (a lens flare with a texture group named in the script).
constexpr uint32_t kEffectObjectCall = 1, kEffectObjectRoutine = 0x90BE0;
constexpr uint32_t kNamedEffectCall = 2, kNamedEffectRoutine = 0x90B00;
// 3 is the particle-effect entry between two parts (a bolt cloud).
constexpr uint32_t kPartsEffectCall = 3, kPartsEffectRoutine = 0x90410;
// 4 starts particle emitters from a particle set (a strand cloud).
constexpr uint32_t kParticleSetCall = 4, kParticleSetRoutine = 0x90270;
// 5 to 28, the rest of the table up to the effect order tables, are the
// routines the second stage's object script calls, in the order of
// kCrateCallRoutines (crate_calls.cpp).
constexpr uint32_t kFirstCrateCall = 5;
// The textures of the trails a character's script spawns at its nodes:
// the blade and streak trails' (named per character; every character names
// the same) and the lightning's, both in the fighters' common file.
constexpr char kTrailTexture[] = "trail.txg";
constexpr char kBoltTexture[] = "bolt.txg";
// The character program of every fighting object. The object's creator
// names it with the first text formatter's kind 1, which the title gives
// the body that prints only the time fields (the formatters' kinds take
// their bodies in code order): every identity runs the same program.
constexpr char kFighterProgram[] = "tma0000.seq";
// The control program of a fighter without a pad: the same kind with the
// time fields 0 and 10.
constexpr char kControlProgram[] = "tma0010.seq";

// The pad driver's analog buttons, by their reading's byte (A, B, X, Y,
// black, white, left trigger, right trigger), onto the button bits the game
// tests: A and B confirm and cancel (0x100, 0x200 beside start and back),
// the rest take the bits above in order.
constexpr uint32_t kAnalogButtonBits[8] = {0x100,  0x200,  0x400,  0x800,
                                           0x1000, 0x2000, 0x4000, 0x8000};

// A fighter's input bits (the actor's input word): the directions as the
// fighter faces (a pad's left and right exchange with the side it stands
// on), the three attack buttons, the guard, the powered button (held with
// the guard and back, the ground routine guards at once), and the guard
// request that a pad's input derives from the guard bit.
namespace input {
constexpr uint16_t kForward = 0x1, kBack = 0x2, kUp = 0x4, kDown = 0x8;
constexpr uint16_t kAttack1 = 0x10, kAttack2 = 0x20, kAttack3 = 0x40, kGuard = 0x80;
constexpr uint16_t kPowered = 0x200, kGuardRequest = 0x400;
}  // namespace input

}  // namespace title

namespace title {

// The players' re-deal when controllers come or go: which set-up phase (0 to
// 7) deals with which of the game's four bodies; phases past 7 take the
// general one. With no match set up (phase 0) every controller counts (the
// general deal); in play (phase 3) the players keep their ports and the
// others search; every body serves at least one phase.
constexpr uint32_t kRedealGeneral = 0x7B24A, kRedealKeepOrReserved = 0x7AE53,
                   kRedealReserved = 0x7AF7E, kRedealTwoPlayers = 0x7B078;
constexpr uint32_t kRedealBodies[8] = {kRedealGeneral,        kRedealTwoPlayers, kRedealTwoPlayers,
                                       kRedealKeepOrReserved, kRedealReserved,   kRedealGeneral,
                                       kRedealTwoPlayers,     kRedealGeneral};

}  // namespace title

namespace title {

// The ring selection screen: the set-up mode in which the selection program
// runs it (the main menu's training entry sets it), and the program its
// task starts.
constexpr uint32_t kRingMode = 9;
constexpr char kRingProgram[] = "ringfx.seq";

}  // namespace title

namespace title {

// The demo match: which state byte selects which body of its task (the
// game fixes the bodies and which state each moves on to), and the stages
// and fighters it may draw: every one the task's tables name, with the
// unlockable substitutes.
struct DemoState {
  uint32_t state, body;
};
constexpr DemoState kDemoStates[] = {
    {0, 0x7C387},  {1, 0x7C63B},  {11, 0x7C6CF}, {12, 0x7C6E6},  {13, 0x7C6FE},  {14, 0x7C70C},
    {15, 0x7C71A}, {16, 0x7C728}, {17, 0x7C736}, {240, 0x7C744}, {241, 0x7C752},
};
constexpr uint32_t kDemoIdleBody = 0x7C778;  // every other state
constexpr int32_t kDemoStages[] = {1, 2, 3, 4, 5, 6, 7};
constexpr int32_t kDemoIdentities[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
constexpr char kDemoProgram[] = "demo.seq";
// The stage's materials and morphing meshes. Vertex formats pick the title's
// vertex shaders: 0x600 (shader 3) turns texture coordinates by the texture
// matrix of the material on stage 0, and on a morphing mesh (shader 51)
// blends the key frames of streams 1 and 2 by the weights the mesh loads;
// 0xE00 on a morphing mesh (shader 56) draws the mesh's own vertices.
constexpr uint32_t kTextureMatrixFormat = 0x600, kTextureMatrixShader = 3;
constexpr uint32_t kKeyFrameFormat = 0x600, kKeyFrameShader = 51;
constexpr uint32_t kMorphTargetFormat = 0xE00;
// Material property ids 1..23 name the setter's bodies in their order
// (texture frame, palette frame, rotation x, y, z, u and v offsets, u and v
// divisors, level-of-detail bias, the combiner block's twelve colour bytes,
// the blend factor); 24 does nothing.
constexpr uint8_t kMaterialRotationZ = 5, kMaterialUOffset = 6, kMaterialBlockRed = 11;
// The texture size rules by a texture set's pixel format (0..14), by their
// order in the routine: 4-bit tiles, one, two or four bytes a pixel, none.
// The title's textures are all 32-bit (format 6); every other format is
// sized as none.
constexpr uint8_t kTextureFourBytes = 3, kTextureNoSize = 4;
constexpr uint8_t kTextureSizeRules[15] = {
    kTextureNoSize, kTextureNoSize,    kTextureNoSize, kTextureNoSize, kTextureNoSize,
    kTextureNoSize, kTextureFourBytes, kTextureNoSize, kTextureNoSize, kTextureNoSize,
    kTextureNoSize, kTextureNoSize,    kTextureNoSize, kTextureNoSize, kTextureNoSize};

}  // namespace title

namespace title {

// Lit meshes: vertex format 0xA00 (shader 4) carries a normal after the
// position; its shader lights the vertex by the ambient colour and the
// first four lights' registers, turns its texture coordinates by the
// texture matrix of the material on stage 0 and hands the eye distance to
// the fog. A directional light's registers hold the point its position
// names scaled by the float at 0x140AC8 (the game leaves the scale to its
// image): far enough that the way to it is the same across the stage.
constexpr uint32_t kLitFormat = 0xA00, kLitShader = 4;
// Format 0x2200 (shader 5) lights a mesh of one colour whose vertex colours
// carry its normals (each component 0..1 for -1..1), in the colour of the
// model's first draw colour: its vertices keep their 24 bytes.
constexpr uint32_t kColourNormalFormat = 0x2200, kColourNormalShader = 5;
constexpr uint32_t kDirectionalScaleAddress = 0x140AC8;
constexpr float kDirectionalScale = 1000.0f;
// A scene node with this flag bit has its meshes load their normal
// matrices, which the lit shader reads.
constexpr uint32_t kNormalsRequest = 0x80;

}  // namespace title
