// The console executable (XBE) as the boot and the section exports see it:
// the file's bytes and everything derived from its headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xbe {

constexpr uint32_t kSectionPreload = 0x2;

// Header offsets of the fields the loader reads.
constexpr uint32_t kMagic = 0x48454258;  // "XBEH"
constexpr uint32_t kMinimumHeader = 0x180;
constexpr uint32_t kSectionHeaderSize = 56;
constexpr uint32_t kSectionRefCountOffset = 24;
// Header field holding the guest address of the section headers.
constexpr uint32_t kSectionHeadersField = 0x120;
constexpr uint32_t kLibraryRecordSize = 16;
constexpr uint32_t kTlsDirectorySize = 24;

struct Section {
  std::string name;
  uint32_t flags = 0;
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_address = 0;  // file offset of the section's data
  uint32_t raw_size = 0;

  bool preload() const { return (flags & kSectionPreload) != 0; }
};

struct Library {
  std::string name;  // at most 8 characters
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t build = 0;
  uint16_t flags = 0;
};

struct TlsDirectory {
  uint32_t raw_data_start = 0;
  uint32_t raw_data_end = 0;
  uint32_t index_address = 0;
  uint32_t callback_address = 0;
  uint32_t zero_fill_size = 0;
  uint32_t characteristics = 0;
};

struct Image {
  std::vector<unsigned char> bytes;
  uint32_t base = 0;
  uint32_t header_size = 0;
  uint32_t image_size = 0;
  uint32_t entry = 0;
  uint32_t kernel_thunk = 0;
  uint32_t tls_address = 0;
  uint32_t stack_size = 0;
  uint32_t heap_reserve = 0;
  uint32_t heap_commit = 0;
  uint32_t certificate_address = 0;
  uint32_t title_id = 0;
  uint32_t init_flags = 0;
  bool debug = false;
  std::vector<Section> sections;
  std::vector<Library> libraries;
  TlsDirectory tls;

  // Takes the file's bytes and fills every field. Everything the loader will
  // later copy out of the file (section table, section data, library
  // records) is checked to lie inside the file and the image range, so the
  // boot can copy without further checks. False with a message in `error`.
  bool Parse(std::vector<unsigned char> file, std::string& error);
};

}  // namespace xbe
