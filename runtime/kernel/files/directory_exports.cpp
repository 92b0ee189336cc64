// Directory enumeration: NtQueryDirectoryFile, one entry per call.
#include <algorithm>
#include <filesystem>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_facts.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/wild_match.h"
#include "runtime/kernel/guest_strings.h"

namespace kernel {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDirectoryClass = 1;
// Size of the fixed fields. The name length at +60 is the last of them, so the name begins at +64.
constexpr uint32_t kRecordHeader = 64;
std::atomic<uint32_t> s_class_lines{0};

// Disc folders list in the disc's own case-insensitive order; host folders
// by file name, byte by byte.
void BuildListing(File& dir, const std::string& mask) {
  // Both lists are emptied so that a restart with another mask keeps nothing from the previous
  // listing.
  dir.disc_listing.clear();
  dir.host_listing.clear();
  if (dir.disc_entry) {
    // The listing stores pointers into the disc's entry tree, so that tree must stay in place for
    // as long as the listing is used.
    for (const Disc::Entry& child : dir.disc_entry->children) {
      if (WildMatch(mask, child.name)) dir.disc_listing.push_back(&child);
    }
  } else {
    // The error_code overloads keep filesystem errors from throwing: a folder that can't be opened
    // lists as empty, and an error midway ends the listing with the entries found so far.
    std::error_code ec;
    for (fs::directory_iterator it(dir.host_path, ec), end; !ec && it != end; it.increment(ec)) {
      if (WildMatch(mask, it->path().filename().string())) dir.host_listing.push_back(*it);
    }
    // directory_iterator promises no order, so sorting is what makes the listing repeatable.
    std::sort(dir.host_listing.begin(), dir.host_listing.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                return a.path().filename().native() < b.path().filename().native();
              });
  }
  dir.cursor = 0;
  dir.listed = true;
}

uint32_t QueryDirectory(const Args& a) {
  const uint32_t event = a[1], routine = a[2], context = a[3], status_block = a[4];
  const uint32_t buffer = a[5], length = a[6], cls = a[7], mask_address = a[8];
  const bool restart = a.u8(9) != 0;
  std::shared_ptr<File> dir = FileFromHandle(a[0]);
  if (!dir || !dir->directory) return kStatusInvalidHandle;
  if (cls != kDirectoryClass) {
    if (FirstFew(s_class_lines, 8))
      logx::Write(logx::kTrace, "NtQueryDirectoryFile: class %u", cls);
    return kStatusInvalidParameter;
  }
  // The mask is read only when a listing is built. Later calls continue from the cursor and ignore
  // their mask until the guest asks for a restart.
  if (restart || !dir->listed) {
    BuildListing(*dir, mask_address ? ReadAnsiString(mask_address) : std::string("*"));
  }
  const size_t count = dir->disc_entry ? dir->disc_listing.size() : dir->host_listing.size();
  // A cursor still at 0 means that nothing matched at all, reported as kStatusNoSuchFile; after at
  // least one entry the end is kStatusNoMoreFiles.
  if (dir->cursor >= count) {
    WriteStatusBlock(status_block, kStatusNoMoreFiles, 0);
    return dir->cursor > 0 ? kStatusNoMoreFiles : kStatusNoSuchFile;
  }

  std::string name;
  FileFacts facts;
  if (dir->disc_entry) {
    const Disc::Entry& entry = *dir->disc_listing[dir->cursor];
    name = entry.name;
    facts = DiscFacts(entry);
  } else {
    const fs::path& path = dir->host_listing[dir->cursor].path();
    name = path.filename().string();
    facts = HostFacts(path);
  }
  // The name is stored without a terminator. An 11-character name needs 64 + 11 = 75 bytes, so a
  // buffer of 74 is refused and the cursor does not move.
  const uint64_t record = kRecordHeader + name.size();
  // The entry stays next in line until a buffer that holds it comes.
  if (length < record) return kStatusBufferTooSmall;
  ++dir->cursor;

  // The first eight bytes stay zero. That includes the next-entry offset at +0, where 0 marks the
  // last record, as fits one entry per call.
  guest::Fill(buffer, 0, kRecordHeader);
  for (uint32_t i = 0; i < 4; ++i) guest::Write64(buffer + 8 + 8 * i, facts.time);
  guest::Write64(buffer + 40, facts.size);
  guest::Write64(buffer + 48, facts.allocation());
  guest::Write32(buffer + 56, facts.attributes());
  guest::Write32(buffer + 60, static_cast<uint32_t>(name.size()));
  guest::WriteBytes(buffer + kRecordHeader, name.data(), name.size());
  WriteStatusBlock(status_block, kStatusSuccess, static_cast<uint32_t>(record));
  // Comes after the record and the status block are written, so both are complete when the event
  // and the APC routine are handled.
  Complete(event, routine, context, status_block);
  return kStatusSuccess;
}

}  // namespace

KERNEL_EXPORT(207, NtQueryDirectoryFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 10, QueryDirectory(a));
}

}  // namespace kernel
