// The names the game builds for the round from the title's image: the
// programs the object creators start, and which files the load queue takes
// into the file cache. The title's choices name them; these run the game's
// own formatter and queue on the tables the title writes.
#include <string>

#include "game/actors/actor_steps.h"
#include "game/files/load_queue.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/harness/guest_test.h"
#include "tests/title/choices.h"
#include "tests/title/layout.h"
#include "tests/title/title.h"

namespace {

constexpr uint32_t kProgramNameKind = 1, kNameSuffix = 0x13FCD8, kSequenceSuffix = 0x1448DC;
constexpr uint32_t kIdentityGroup = 0x40000;

class RoundNames : public harness::GuestTest {
 protected:
  static void SetUpTestSuite() {
    static bool s_written = false;
    if (s_written) return;
    title::MapImageRange();
    title::WriteStrings();
    title::WriteSoundTables();
    s_written = true;
  }

  // The program an object creator starts for (value, b, c): the first
  // formatter's name, then the script programs' suffix the start adds.
  std::string ProgramName(int32_t value, int32_t b, int32_t c) {
    const uint32_t buffer = Scratch();
    CallCdecl(sub_0004FCD0, {buffer, kProgramNameKind, static_cast<uint32_t>(value),
                             static_cast<uint32_t>(b), static_cast<uint32_t>(c), kNameSuffix});
    return kernel::ReadCString(buffer, 256) + kernel::ReadCString(kSequenceSuffix, 8);
  }

  uint32_t QueueForCache(const std::string& name) {
    const uint32_t text = Scratch() + 512;
    WriteString(text, name);
    return CallCdecl(sub_00079110, {text, kIdentityGroup});
  }
};

// Every identity runs the one character program; a fighter without a pad
// also runs the control program, named with the time fields 0 and 10.
TEST_F(RoundNames, FightersRunTheCharacterProgramAndTheComputerItsControlProgram) {
  for (const int32_t identity : title::kFighterIdentities) {
    EXPECT_EQ(ProgramName(identity, 0, 0), title::kFighterProgram) << identity;
    EXPECT_EQ(ProgramName(identity, 0, 10), title::kControlProgram) << identity;
  }
}

// The queue refuses the names the title keeps out of the file cache (the
// sound banks, the movies) and takes the round's banks: refused is 0, taken
// is -1 until the file has been read.
TEST_F(RoundNames, TheLoadQueueTakesTheRoundsBanksAndRefusesSoundBanksAndMovies) {
  EXPECT_EQ(QueueForCache("tmc1000.bnk"), 0xFFFFFFFFu);
  EXPECT_EQ(QueueForCache("char_010000.bnk"), 0xFFFFFFFFu);
  EXPECT_EQ(QueueForCache("char_003000.sbk"), 0u);
  EXPECT_EQ(QueueForCache("intro.xmv"), 0u);
}

}  // namespace
