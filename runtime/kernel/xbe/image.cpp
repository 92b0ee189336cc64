/*
 * Turns the bytes of an executable into an Image. Parse reads the fixed header fields, finds which
 * key pair decodes the entry point and thunk address, then walks the section and library tables,
 * and last looks up the title id and TLS directory. The order matters: the image range checks the
 * decoded addresses and then each section, and the accepted sections are needed to locate the TLS
 * directory. Bad tables fail the parse, while a title id or TLS directory that cannot be read is
 * left at zero.
 */
#include "runtime/kernel/xbe/image.h"

#include <algorithm>
#include <cstring>

#include "runtime/kernel/xbe/keys.h"

namespace xbe {

namespace {

// Header offsets.
constexpr uint32_t kBaseField = 0x104;
constexpr uint32_t kHeaderSizeField = 0x108;
constexpr uint32_t kImageSizeField = 0x10C;
constexpr uint32_t kCertificateField = 0x118;
constexpr uint32_t kSectionCountField = 0x11C;
constexpr uint32_t kInitFlagsField = 0x124;
constexpr uint32_t kEntryField = 0x128;
constexpr uint32_t kTlsField = 0x12C;
constexpr uint32_t kStackField = 0x130;
constexpr uint32_t kHeapReserveField = 0x134;
constexpr uint32_t kHeapCommitField = 0x138;
constexpr uint32_t kThunkField = 0x158;
constexpr uint32_t kLibraryCountField = 0x160;
constexpr uint32_t kLibrariesField = 0x164;
constexpr uint32_t kTitleIdInCertificate = 8;

// Every offset and size below comes from the file, so ranges are summed in
// 64 bits: a 32-bit sum could wrap round and pass a bounds check.
bool InFile(const std::vector<unsigned char>& bytes, uint64_t offset, uint64_t size) {
  return offset + size <= bytes.size();
}

// The caller must have checked the range. The copy allows unaligned offsets, and the value is
// taken in host byte order, so a little-endian host is assumed, as the magic number shows.
uint32_t U32(const std::vector<unsigned char>& bytes, uint64_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

uint16_t U16(const std::vector<unsigned char>& bytes, uint64_t offset) {
  uint16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

// Text of at most `limit` bytes from `offset`, up to the first NUL.
std::string Text(const std::vector<unsigned char>& bytes, uint64_t offset, uint64_t limit) {
  // A name that fills its field without a NUL is kept whole, since the length stops at the limit.
  const char* p = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string(p, strnlen(p, limit));
}

// The range is half open, so a size of 0 contains nothing. Summing in 64 bits matters at the top
// of memory: 0xFFFF0000 + 0x10000 would wrap to 0 in 32 bits and reject every value.
bool InRange(uint32_t value, uint32_t base, uint32_t size) {
  return value >= base && static_cast<uint64_t>(value) < static_cast<uint64_t>(base) + size;
}

}  // namespace

// Starts from a fresh Image, so nothing survives from an earlier parse. After a failure the fields
// read so far stay filled, so only the return value tells whether they may be used.
bool Image::Parse(std::vector<unsigned char> file, std::string& error) {
  *this = Image{};
  bytes = std::move(file);
  // The size is tested first because the magic and the fixed fields are read without further
  // checks; the last one ends at 0x168, inside the 0x180 minimum.
  if (bytes.size() < kMinimumHeader || U32(bytes, 0) != kMagic) {
    error = "not an XBE";
    return false;
  }

  base = U32(bytes, kBaseField);
  header_size = U32(bytes, kHeaderSizeField);
  image_size = U32(bytes, kImageSizeField);
  certificate_address = U32(bytes, kCertificateField);
  init_flags = U32(bytes, kInitFlagsField);
  tls_address = U32(bytes, kTlsField);
  stack_size = U32(bytes, kStackField);
  heap_reserve = U32(bytes, kHeapReserveField);
  heap_commit = U32(bytes, kHeapCommitField);
  const uint64_t image_end = static_cast<uint64_t>(base) + image_size;

  const uint32_t entry_field = U32(bytes, kEntryField);
  const uint32_t thunk_field = U32(bytes, kThunkField);
  struct Candidate {
    KeyPair keys;
    bool debug;
  };
  bool decoded = false;
  // The file does not say which keys it uses, so a pair is accepted only when both results fall
  // inside the image. With base 0x10000 and size 0x100000, a stored entry of 0xA8FD47AB gives
  // 0x11000 with the retail key but 0x3C78DAE0, out of range, with the debug key.
  for (const Candidate& c : {Candidate{kRetailKeys, false}, Candidate{kDebugKeys, true}}) {
    const uint32_t e = entry_field ^ c.keys.entry;
    const uint32_t t = thunk_field ^ c.keys.thunk;
    if (InRange(e, base, image_size) && InRange(t, base, image_size)) {
      entry = e;
      kernel_thunk = t;
      debug = c.debug;
      decoded = true;
      break;
    }
  }
  if (!decoded) {
    error = "entry point key not recognised";
    return false;
  }
  if (image_end > 0x100000000ull) {
    error = "the image lies outside the address space";
    return false;
  }
  // The boot copies the headers to the image base.
  if (header_size > image_size) {
    error = "the headers lie outside the image";
    return false;
  }

  const uint32_t section_count = U32(bytes, kSectionCountField);
  // Headers are mapped at the base just as they lie in the file, so address minus base is the file
  // offset. An address below the base wraps to a large offset: 0 - 0x10000 becomes 0xFFFF0000,
  // which the file check then rejects for any ordinary file size.
  const uint64_t section_table = static_cast<uint32_t>(U32(bytes, kSectionHeadersField) - base);
  if (section_count != 0 &&
      !InFile(bytes, section_table, static_cast<uint64_t>(section_count) * kSectionHeaderSize)) {
    error = "the section table lies outside the file";
    return false;
  }
  const uint64_t name_limit = std::min<uint64_t>(header_size, bytes.size());
  // Reserved only after the table check, so a count the file cannot hold never reaches the
  // allocation.
  sections.reserve(section_count);
  for (uint32_t i = 0; i < section_count; ++i) {
    const uint64_t h = section_table + static_cast<uint64_t>(kSectionHeaderSize) * i;
    Section s;
    s.flags = U32(bytes, h);
    s.virtual_address = U32(bytes, h + 4);
    s.virtual_size = U32(bytes, h + 8);
    s.raw_address = U32(bytes, h + 12);
    s.raw_size = U32(bytes, h + 16);
    const uint32_t name = U32(bytes, h + 20) - base;
    // A name outside the headers or the file leaves the section unnamed instead of failing the
    // parse.
    if (name < name_limit) s.name = Text(bytes, name, name_limit - name);
    // A section without raw data has nothing to copy, so its file offset is not checked.
    if (s.raw_size != 0 && !InFile(bytes, s.raw_address, s.raw_size)) {
      error = "section " + std::to_string(i) + " (" + s.name + ") lies outside the file";
      return false;
    }
    if (s.virtual_address < base ||
        static_cast<uint64_t>(s.virtual_address) + s.virtual_size > image_end) {
      error = "section " + std::to_string(i) + " (" + s.name + ") lies outside the image";
      return false;
    }
    sections.push_back(std::move(s));
  }

  const uint32_t library_count = U32(bytes, kLibraryCountField);
  const uint32_t library_address = U32(bytes, kLibrariesField);
  if (library_count != 0 && library_address != 0) {
    const uint64_t table = static_cast<uint32_t>(library_address - base);
    if (!InFile(bytes, table, static_cast<uint64_t>(library_count) * kLibraryRecordSize)) {
      error = "the library table lies outside the file";
      return false;
    }
    libraries.reserve(library_count);
    for (uint32_t i = 0; i < library_count; ++i) {
      const uint64_t r = table + static_cast<uint64_t>(kLibraryRecordSize) * i;
      libraries.push_back({Text(bytes, r, 8), U16(bytes, r + 8), U16(bytes, r + 10),
                           U16(bytes, r + 12), U16(bytes, r + 14)});
    }
  }

  const uint64_t certificate = static_cast<uint32_t>(certificate_address - base);
  // Without a whole certificate up to this field, the title id stays 0.
  if (InFile(bytes, certificate, kTitleIdInCertificate + 4)) {
    title_id = U32(bytes, certificate + kTitleIdInCertificate);
  }

  if (tls_address != 0) {
    uint64_t offset = UINT64_MAX;
    if (InRange(tls_address, base, header_size)) {
      offset = tls_address - base;
    } else {
      for (const Section& s : sections) {
        // Only the raw part of a section has bytes in the file, hence raw_size and not
        // virtual_size. For a section at 0x12000 with file offset 0x3000, a directory at 0x12040
        // is read from 0x3040.
        if (InRange(tls_address, s.virtual_address, s.raw_size)) {
          offset = static_cast<uint64_t>(tls_address - s.virtual_address) + s.raw_address;
          break;
        }
      }
    }
    // A directory the file does not hold whole is treated as absent.
    if (offset != UINT64_MAX && InFile(bytes, offset, kTlsDirectorySize)) {
      tls = {U32(bytes, offset),      U32(bytes, offset + 4),  U32(bytes, offset + 8),
             U32(bytes, offset + 12), U32(bytes, offset + 16), U32(bytes, offset + 20)};
    }
  }
  return true;
}

}  // namespace xbe
