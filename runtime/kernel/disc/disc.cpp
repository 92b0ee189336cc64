/*
 * Opens a disc image, finds its volume descriptor and turns the directory tables into an in-memory
 * tree that lookups and file reads then use. Open tries two partition positions, and the one that
 * matches becomes the base added to the sector offsets in the tables. ReadDir recurses through the
 * tables while tracking the entry count and the furthest byte named. Find walks the tree by path
 * component, and Read and Load turn an entry back into image offsets.
 */
#include "runtime/kernel/disc/disc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kernel {

namespace {

constexpr char kVolumeMagic[] = "MICROSOFT*XBOX*MEDIA";
constexpr size_t kVolumeMagicSize = sizeof kVolumeMagic - 1;
constexpr uint32_t kSecondMagicOffset = 0x7EC;
constexpr uint32_t kEntryHeaderSize = 14;
constexpr uint16_t kFiller = 0xFFFF;
constexpr uint8_t kDirectoryAttribute = 0x10;

uint16_t U16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The unsigned parameter matters: std::toupper is undefined for negative values other than EOF,
// which a plain char above 0x7F can have.
unsigned char Upper(unsigned char c) {
  return static_cast<unsigned char>(std::toupper(c));
}

// Case-insensitive byte order, a prefix first: the order directories list in.
bool NameLess(const Disc::Entry& a, const Disc::Entry& b) {
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char x, char y) { return Upper(x) < Upper(y); });
}

bool NameEquals(const std::string& name, std::string_view part) {
  // The length test must come first, since this form of std::equal takes no end for part.
  return name.size() == part.size() &&
         std::equal(name.begin(), name.end(), part.begin(),
                    [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

unsigned Disc::ReadAt(unsigned long long offset, void* buffer, unsigned count) const {
  return static_cast<unsigned>(file_.ReadAt(offset, buffer, count));
}

// Tries one partition position. Members change only after both copies of the magic match, so a
// failed try leaves nothing behind for the next.
bool Disc::ReadDescriptor(uint64_t partition_base) {
  unsigned char sector[kDiscSectorSize];
  if (ReadAt(partition_base + kVolumeDescriptorOffset, sector, sizeof sector) != sizeof sector) {
    return false;
  }
  if (std::memcmp(sector, kVolumeMagic, kVolumeMagicSize) != 0 ||
      std::memcmp(sector + kSecondMagicOffset, kVolumeMagic, kVolumeMagicSize) != 0) {
    return false;
  }
  partition_base_ = partition_base;
  std::memcpy(&volume_time_, sector + 0x1C, 8);
  // Widened before multiplying, since sector 0x200000 times 2048 already needs 33 bits.
  root_ = Entry{.offset = uint64_t{U32(sector + 0x14)} * kDiscSectorSize + partition_base,
                .size = U32(sector + 0x18),
                .directory = true};
  return true;
}

bool Disc::Open(const std::filesystem::path& path, std::string& error) {
  image_path_ = path;
  root_ = Entry{.directory = true};
  if (!file_.Open(path)) {
    error = "cannot open the file";
    return false;
  }
  if (!ReadDescriptor(0) && !ReadDescriptor(kFullDiscPartitionBase)) {
    error = "no Xbox disc image";
    return false;
  }
  // Both totals build up over the whole recursion, so they are reset here and not in ReadDir.
  entry_count_ = 0;
  data_end_ = 0;
  if (!ReadDir(root_, 0)) {
    error = "its folders cannot be read";
    return false;
  }
  return true;
}

bool Disc::ReadDir(Entry& dir, int depth) {
  // An empty directory succeeds with no children, and its offset is never used.
  if (dir.size == 0) return true;
  data_end_ = std::max(data_end_, dir.offset + dir.size);
  // Checked before the allocation, so a damaged size cannot ask for more than 16 MiB, and
  // directories that lead back to themselves cannot recurse without end.
  if (depth > static_cast<int>(kDiscMaxDepth) || dir.size > kDiscMaxTableSize) return false;
  const uint32_t size = dir.size;
  std::vector<unsigned char> table(size);
  if (ReadAt(dir.offset, table.data(), size) != size) return false;

  // The table is a binary tree rooted at byte 0. A damaged tree may point
  // outside the table or back at itself: such entries are skipped, and the
  // visited bits (one per 4-byte unit) make every entry count at most once.
  std::vector<bool> visited(size / 4 + 1);
  std::vector<uint32_t> pending{0};
  while (!pending.empty()) {
    const uint32_t d = pending.back();
    pending.pop_back();
    // The bounds test comes first because it also keeps d / 4 inside visited.
    if (uint64_t{d} + kEntryHeaderSize > size || visited[d / 4]) continue;
    visited[d / 4] = true;
    const unsigned char* e = table.data() + d;
    const uint16_t left = U16(e);
    const uint16_t right = U16(e + 2);
    const uint8_t name_length = e[13];
    // The name must end inside the table too. The links of an entry rejected here are not
    // followed, as they are pushed only further down.
    if (left == kFiller || uint64_t{d} + kEntryHeaderSize + name_length > size) continue;
    if (++entry_count_ > kDiscMaxEntries) return false;
    // Links count 4-byte units from the table's start, so 5 means byte 20. Byte 0 is the root,
    // which leaves 0 free to mean no link.
    if (left != 0) pending.push_back(uint32_t{left} * 4);
    if (right != 0) pending.push_back(uint32_t{right} * 4);
    dir.children.push_back(
        Entry{.name = std::string(reinterpret_cast<const char*>(e + kEntryHeaderSize), name_length),
              .offset = uint64_t{U32(e + 4)} * kDiscSectorSize + partition_base_,
              .size = U32(e + 8),
              .directory = (e[12] & kDirectoryAttribute) != 0});
    // An empty file's sector means nothing (it is often 0); a directory's
    // table counts when it is read.
    const Entry& child = dir.children.back();
    if (!child.directory && child.size != 0)
      data_end_ = std::max(data_end_, child.offset + child.size);
  }
  std::sort(dir.children.begin(), dir.children.end(), NameLess);
  // Descends only once the vector is complete and sorted, because child is a reference into it.
  for (Entry& child : dir.children) {
    if (child.directory && !ReadDir(child, depth + 1)) return false;
  }
  return true;
}

const Disc::Entry* Disc::Find(const std::vector<std::string>& parts) const {
  // Holds the chain of ancestors, because an entry has no parent link for ".." to follow.
  std::vector<const Entry*> stack{&root_};
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    const Entry* found = nullptr;
    // A file has no children, so a further name after a file's ends in null.
    for (const Entry& child : stack.back()->children) {
      if (NameEquals(child.name, part)) {
        found = &child;
        break;
      }
    }
    if (!found) return nullptr;
    stack.push_back(found);
  }
  return stack.back();
}

const Disc::Entry* Disc::Find(std::string_view path) const {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('\\', start);
    // For the last component end is npos, and end - start is still large enough to take the rest.
    // A leading or doubled backslash gives an empty part, which the lookup skips.
    parts.emplace_back(path.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return Find(parts);
}

unsigned Disc::Read(const Entry& entry, unsigned long long offset, void* buffer,
                    unsigned count) const {
  // The offset test also keeps the subtraction below from wrapping. With size 100, offset 90 and
  // count 50, n is 10.
  if (entry.directory || offset >= entry.size) return 0;
  const unsigned n =
      static_cast<unsigned>(std::min<unsigned long long>(entry.size - offset, count));
  return ReadAt(entry.offset + offset, buffer, n);
}

bool Disc::Load(std::string_view path, std::vector<unsigned char>& out) const {
  const Entry* entry = Find(path);
  if (!entry || entry->directory) return false;
  // out is left alone when the path is missing or a directory, but after a short read it keeps the
  // full length. An empty file succeeds, as 0 bytes read equals its size.
  out.assign(entry->size, 0);
  return Read(*entry, 0, out.data(), entry->size) == entry->size;
}

}  // namespace kernel
