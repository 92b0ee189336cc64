// The audit of sound-library functions that would still run as translated
// code, over an executable from the fixture generators.
#include "runtime/hle/dsound/audit_exports.h"
#include "runtime/kernel/running_image.h"
#include "runtime/kernel/xbe/image.h"
#include "tests/audio/sound_test.h"
#include "tests/fixtures/xbe_builder.h"

namespace {

void Translated(X86Context&, uint8_t*) {}

class AuditExportsTest : public soundtest::SoundTest {};

TEST_F(AuditExportsTest, ReportsOnlyUnhandledLibraryCodeInTheCodeSection) {
  MapImage();
  // Records {library id, address}; the last one is cut short by the section.
  const std::vector<std::pair<uint32_t, uint32_t>> records = {
      {0xB0001, 0xFD000},  // reported
      {0xA0001, 0xFD010},  // another library
      {0xC0001, 0xFD010},  // another library
      {0xB0002, 0x20000},  // translated, but outside the library's code section
      {0xB0003, 0xFD020},  // no translated function there
      {0xB0004, 0xFE540},  // a hook of its own
      {0xB0005, 0xFD030},  // a jump into a hook
      {0xB0006, 0xFD040},  // a jump elsewhere: reported
  };
  fixtures::Bytes xtlid;
  for (auto [id, address] : records) {
    for (uint32_t w : {id, address}) {
      for (int i = 0; i < 4; ++i) xtlid.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
  }
  xtlid.insert(xtlid.end(), {0x07, 0x00, 0x0B, 0x00, 0x50, 0xD0});  // 6 bytes: no record

  fixtures::XbeOptions options;
  options.sections = {{".text0", fixtures::Bytes(0x40, 0xC3), fixtures::kXbePreload, 0x80000},
                      {".text", fixtures::Bytes(0x40, 0xC3), fixtures::kXbePreload, 0x80000},
                      {".XTLID", xtlid, 0, 0}};
  const fixtures::Xbe built = fixtures::BuildXbe(options);
  ASSERT_LE(built.section_addresses[1], 0xFE540u);
  ASSERT_GT(built.section_addresses[1] + 0x80000, 0xFE540u);
  xbe::Image image;
  std::string error;
  ASSERT_TRUE(image.Parse(built.bytes, error)) << error;

  for (uint32_t address : {0xFD000u, 0xFD010u, 0x20000u, 0xFD030u, 0xFD040u, 0xD0050u}) {
    RegisterGuest(address, Translated);
  }
  auto jump = [](uint32_t from, uint32_t to) {
    guest::Write8(from, 0xE9);
    guest::Write32(from + 1, to - (from + 5));
  };
  jump(0xFD030, 0xFD741);
  jump(0xFD040, 0xFD000);

  kernel::g_image = &image;
  EXPECT_EQ(dsound::AuditExports(), " B0001 at 000FD000 B0006 at 000FD040");
  kernel::g_image = nullptr;
}

TEST_F(AuditExportsTest, NothingToAuditWithoutAnImage) {
  EXPECT_EQ(dsound::AuditExports(), "");
}

}  // namespace
