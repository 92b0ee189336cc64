#include "tests/title/extra_script_families.h"

#include "tests/title/script_tables.h"

namespace title {

namespace {

using scriptbuild::Imm;
using scriptbuild::Label;
using scriptbuild::Operand;
using scriptbuild::R;

constexpr uint32_t kHeapFamily = 0xC9CA0, kHeapTake = 0xC9CC2, kHeapFree = 0xC9DB6;
// The matrix column commands' copy of a matrix's column out to a vector.
constexpr uint32_t kColumnOut = 0xCEE7A;
// The sound commands' query of a sound's state, and the sound it asks of.
constexpr uint32_t kSoundFamily = 0xCA960, kSoundState = 0xCAA62, kAskedSound = 1;
// The text list's colour of its next entries.
constexpr uint32_t kTextFamily = 0xCADA0, kTextColour = 0xCAE2F, kWhite = 0xFFFFFFFF;
// The primitive builder's clearing of an array word, of no array (B names
// the vertices with 0 and the colours with 1).
constexpr uint32_t kPrimitiveFamily = 0xD0B80, kForgetArray = 0xD0CDC, kNoArray = 2;
// The program family's start of a program whose header lies in this
// program's own image (first in its priority), and the thread family's stop
// of every thread of the program.
constexpr uint32_t kStartFromImage = 0xC5590, kStopAll = 0xC53AF;
// The start of a program by the name inline (first in its priority).
constexpr uint32_t kStartNamed = 0xC5622;
constexpr uint32_t kEndingProgramSize = 0x40;
constexpr uint32_t kStoppingPriority = 3;
// The block: a matrix, then a vector.
constexpr uint32_t kBlockSize = 64, kMatrix = 0, kVector = 48, kTranslation = 3;

}  // namespace

void ExtraScriptFamilies(scriptbuild::ScriptImage& img) {
  using scriptbuild::kDebugLevelFamily;
  using scriptbuild::kMatrixColumnFamily;
  using scriptbuild::kProgramFamily;
  using scriptbuild::kThreadFamily;
  using scriptbuild::kWordFamily;
  // A quiet section of debug texts, opened and closed again.
  img.Op(kDebugLevelFamily, 0);
  img.String("fx");
  img.Op(kDebugLevelFamily, 1);
  // A block's matrix's translation column out to its vector.
  const Operand block = R(16);
  img.Op(kHeapFamily, kHeapTake, Imm(kBlockSize));
  img.Op(kWordFamily, kAssign, block, R(kResultRegister));
  img.Op(kMatrixColumnFamily, kColumnOut, At(block, kMatrix), At(block, kVector));
  img.Word(kTranslation);
  img.Op(kHeapFamily, kHeapFree, block);
  img.Op(kSoundFamily, kSoundState, Imm(kAskedSound));
  img.Op(kTextFamily, kTextColour);
  img.Word(kWhite);
  img.Op(kPrimitiveFamily, kForgetArray, Imm(kNoArray));
  // The stopping program rides in the image, past a jump over it.
  const Label past = img.NewLabel();
  Jump(img, past);
  const uint32_t header = img.Cursor() - kAssembly;
  img.Header(header, 1, 4, 16);
  img.Op(kThreadFamily, kStopAll);
  img.Bind(past);
  img.Op(kProgramFamily, kStartFromImage, Imm(kStoppingPriority), Imm(0));
  img.Word(header);
  img.Op(kProgramFamily, kStartNamed, Imm(kStoppingPriority), Imm(0));
  img.String(kEndingProgram);
}

Bytes EndingProgram() {
  PrepareAssembly();
  scriptbuild::ScriptImage img(ScriptTables(), kAssembly);
  img.Header(1, 4, 16);
  img.Op(scriptbuild::kThreadFamily, kEndThread);
  img.Finish();
  return AssembledProgram(kEndingProgramSize);
}

}  // namespace title
