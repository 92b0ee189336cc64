// The console executable parser, from the bytes of a file. A parsed image
// promises that everything the boot copies lies inside the file and the
// image range; the target holds it to that.
#include "fuzz/fuzz_support.h"
#include "runtime/kernel/xbe/image.h"
#include "tests/fixtures/xbe_builder.h"

// Three valid images come first (default, many options set, debug). The default image is then
// damaged in one way per listed kind, so the starting set reaches both the accepting and the
// rejecting paths of the parser.
std::vector<fuzz::Bytes> fuzz::Seeds() {
  using namespace fixtures;
  XbeOptions rich;
  rich.entry_offset = 0x10;
  rich.sections = {
      {".text", Bytes(0x180, 0x90)}, {"XPP", Bytes(0x40, 1), 0, 0x3000}, {".data", Bytes(0x20, 2)}};
  rich.libraries = {{"XAPILIB", 1, 0, 5849, 0x4000}, {"D3D8", 1, 0, 5849}};
  rich.kernel_imports = {156, 190};
  rich.tls_directory = std::array<uint32_t, 6>{0, 0, 0, 0, 0x10, 0};
  XbeOptions debug;
  debug.debug = true;
  std::vector<Bytes> seeds;
  for (const XbeOptions& o : {XbeOptions{}, rich, debug}) seeds.push_back(BuildXbe(o).bytes);
  const Xbe plain = BuildXbe();
  for (XbeDamage d : {XbeDamage::kTooShort, XbeDamage::kMagic, XbeDamage::kUnknownKey,
                      XbeDamage::kThunkOutside, XbeDamage::kSectionTableOutside,
                      XbeDamage::kSectionDataOutside, XbeDamage::kSectionOutsideImage,
                      XbeDamage::kLibraryTableOutside, XbeDamage::kHeadersOutsideImage}) {
    seeds.push_back(Damage(plain, d));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xbe::Image image;
  std::string error;
  if (!image.Parse(std::vector<unsigned char>(data, data + size), error)) {
    // A rejection without a reason counts as a failure too.
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const uint64_t file = image.bytes.size();
  // Widening before the addition keeps the sum from wrapping: in 32 bits, base 0xFFFFF000 plus
  // size 0x2000 would give 0x1000 and make the range checks below meaningless.
  const uint64_t image_end = uint64_t{image.base} + image.image_size;
  FUZZ_CHECK(image.header_size <= image.image_size);
  for (const xbe::Section& s : image.sections) {
    // A section with no raw data may carry any raw address. Otherwise its end may equal the file
    // size but not pass it.
    FUZZ_CHECK(s.raw_size == 0 || uint64_t{s.raw_address} + s.raw_size <= file);
    FUZZ_CHECK(s.virtual_address >= image.base);
    FUZZ_CHECK(uint64_t{s.virtual_address} + s.virtual_size <= image_end);
  }
  for (const xbe::Library& l : image.libraries) FUZZ_CHECK(l.name.size() <= 8);
  return 0;
}
