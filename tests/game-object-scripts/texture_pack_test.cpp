// Binding a texture of a TexturePack, with recording fakes in place of the
// SetTexture and SetPalette hooks.
#include <gmock/gmock.h>

#include "game/object_scripts/object_scripts.h"
#include "tests/harness/guest_test.h"

// Checks which guest hooks the bind routine calls for a pack and with which addresses. Each test
// builds a pack in scratch memory, runs the routine and compares the text that the two hooks
// append to g_calls, so call order is checked as well as arguments.
GUEST_DECLARE(0008FB50);

namespace {

using testing::ElementsAre;
using namespace game::object_scripts;

std::vector<std::string> g_calls;

void Hook(const char* name, X86Context& ctx) {
  char text[64];
  std::snprintf(text, sizeof text, "%s(%u, %X)", name, guest::Arg(ctx, 0), guest::Arg(ctx, 1));
  g_calls.push_back(text);
  // The hooks remove their own two arguments, 8 bytes, from the guest stack.
  guest::Return(ctx, 8);
}

class TexturePack : public harness::GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    g_calls.clear();
    RegisterGuest(kSetTexture, [](X86Context& ctx, uint8_t*) { Hook("texture", ctx); });
    RegisterGuest(kSetPalette, [](X86Context& ctx, uint8_t*) { Hook("palette", ctx); });
  }
  // A pack of three textures whose first has format code `format`.
  static uint32_t Pack(uint8_t format) {
    // Every pack reuses the same scratch address, so a new one replaces the last.
    const uint32_t pack = Scratch();
    guest::Fill(pack, 0, 256);
    guest::Write32(pack, 3);
    // Entries start at 24, so this is byte 13 of the first entry.
    guest::Write8(pack + 37, format);
    return pack;
  }
};

TEST_F(TexturePack, APalettisedPackBindsItsPaletteToo) {
  const uint32_t pack = Pack(11);
  CallCdecl(sub_0008FB50, {pack, 2, 1, 3});
  char texture[32], palette[32];
  // Texture 2 is at 24 + 2 * 20. Palettes follow the three texture entries, 12 bytes each, so
  // palette 1 is at 24 + 60 + 12.
  std::snprintf(texture, sizeof texture, "texture(3, %X)", pack + 24 + 40);
  std::snprintf(palette, sizeof palette, "palette(3, %X)", pack + 24 + 60 + 12);
  EXPECT_THAT(g_calls, ElementsAre(texture, palette));
}

TEST_F(TexturePack, AnyOtherFormatGetsNoPaletteCall) {
  // The last value, 27, shares its low four bits with 11, so a masked comparison would fail here.
  for (const uint8_t format : {0, 10, 12, 0x0B + 0x10}) {
    g_calls.clear();
    CallCdecl(sub_0008FB50, {Pack(format), 0, 5, 0});
    EXPECT_EQ(g_calls.size(), 1u) << int(format);
  }
}

}  // namespace
