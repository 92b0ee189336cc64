// The effects image read from a scratch game folder through the system
// library's file functions, in whole sectors, and its failure status.
#include <gtest/gtest.h>

#include "game/heap/game_heap.h"
#include "tests/files/file_export_test.h"
#include "tests/game-sound/sound_fixture.h"

namespace {

using namespace sound_test;
using namespace game::sound;

// Loads a generated file through sub_000C1730 from a mounted scratch folder and compares what
// reaches the library's download call with the source bytes. Download stands in for that call and
// keeps its own copy in g_downloaded, because the loader has given its heap block back by the time
// it returns. The largest free block, measured before and after a load, shows whether that block
// was returned.
std::vector<uint8_t> g_downloaded;

void Download(X86Context& ctx, uint8_t*) {
  const uint32_t image = guest::Arg(ctx, 1), size = guest::Arg(ctx, 2);
  W().calls.push_back({library::kDownloadEffects, {size}});
  g_downloaded.resize(size);
  guest::ReadBytes(image, g_downloaded.data(), size);
  ctx.eax = 0;
  guest::Return(ctx, 20);
}

class EffectsImage : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    RegisterGuest(library::kDownloadEffects, Download);
    game_.File("media/fx.bin", Image());
    game_.WriteFolder(scratch_ / "game");
    kernel::MountDefaults((scratch_ / "game").string(), (scratch_ / "hdd").string());
    guest::Write32(kSoundObject, 0x6000000);
  }
  static std::string Image() {
    // 5000 is not a multiple of 512 or 2048, so a read in whole sectors runs past the end of the
    // data and the download must still be given the exact file size.
    std::string s(5000, 0);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 13);
    return s;
  }
  uint32_t Load(const std::string& name) {
    WriteString(Scratch() + 0xA0000, name);
    return CallCdecl(sub_000C1730, {Scratch() + 0xA0000});
  }
  fixtures::DiscBuilder game_;
  fixtures::ScratchFolder scratch_;
};

TEST_F(EffectsImage, IsReadWholeAndDownloaded) {
  const uint32_t largest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  EXPECT_EQ(Load("d:\\media\\fx.bin"), 0u);
  EXPECT_EQ(CallCdecl(sub_0007A140, {game::heap::kGameHeap}), largest);  // the block went back
  ASSERT_EQ(CallsTo(library::kDownloadEffects).size(), 1u);
  EXPECT_EQ(CallsTo(library::kDownloadEffects)[0][0], 5000u);
  EXPECT_EQ(std::string(g_downloaded.begin(), g_downloaded.end()), Image());
}

TEST_F(EffectsImage, AFailedReadGivesTheErrorStatusAndClosesTheFile) {
  const uint32_t largest = CallCdecl(sub_0007A140, {game::heap::kGameHeap});
  // The HRESULT form of Win32 error 6, invalid handle. A status taken from the failed open would
  // carry error 2, file not found.
  EXPECT_EQ(Load("d:\\media\\missing.bin"), 0x80070006u);  // the read of no handle
  EXPECT_TRUE(CallsTo(library::kDownloadEffects).empty());
  EXPECT_EQ(CallCdecl(sub_0007A140, {game::heap::kGameHeap}), largest);
}

}  // namespace
