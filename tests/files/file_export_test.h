// Calls of the file exports from a guest-like caller: names, object
// attributes, status blocks and buffers live in guest memory, and every call
// goes through the export's handler with its stdcall discipline checked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/objects/handles.h"
#include "tests/fixtures/disc_builder.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/harness/guest_test.h"

namespace files_test {

namespace fs = std::filesystem;

// A path that cannot be opened yields an empty string, just as an empty file does, so a caller
// that must tell the two apart also checks fs::exists.
inline std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Missing parent folders are made first and an existing file is truncated. The unnamed stream is
// destroyed at the end of its statement, which flushes and closes it, so the text is in the file
// before an export opens it.
inline void WriteHost(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Puts a call's arguments at fixed places in guest memory, runs the export through CallStdcall and
// leaves the results there to be read back. Create and Open build the name through Attributes and
// keep the new handle in handle_; Read and Write go through Move and share one data buffer. Since
// the places are reused, a test must look at a status, handle or buffer before its next call
// replaces it.
class FileExportTest : public harness::GuestTest {
 protected:
  // Guest layout inside the scratch megabyte.
  uint32_t NameRecord() { return Scratch(); }
  // The characters have 0x7F0 bytes, from 0x10 up to the attributes at 0x800; a longer name would
  // run into them.
  uint32_t NameChars() { return Scratch() + 0x10; }
  uint32_t AttributesAt() { return Scratch() + 0x800; }
  uint32_t StatusBlock() { return Scratch() + 0x810; }
  uint32_t HandleOut() { return Scratch() + 0x820; }
  uint32_t OffsetAt() { return Scratch() + 0x830; }
  uint32_t Segments() { return Scratch() + 0x900; }
  uint32_t Buffer() { return Scratch() + 0x10000; }

  fs::path Hdd() const { return scratch_ / "hdd"; }
  fs::path E() const { return scratch_ / "hdd" / "E"; }
  fs::path Game() const { return scratch_ / "game"; }

  // The game as a disc image (or as a folder), with the hard disk beside it.
  void MountGame(const fixtures::DiscBuilder& game, bool as_folder = false) {
    if (as_folder) {
      kernel::MountDisc(nullptr);
      game.WriteFolder(Game());
      kernel::MountDefaults(Game().string(), Hdd().string());
      return;
    }
    game.WritePlain(scratch_ / "game.iso");
    auto disc = std::make_unique<kernel::Disc>();
    std::string error;
    ASSERT_TRUE(disc->Open(scratch_ / "game.iso", error)) << error;
    kernel::MountDisc(std::move(disc));
    kernel::MountDefaults((scratch_ / "game.iso").string(), Hdd().string());
  }

  static fixtures::DiscBuilder SmallGame() {
    fixtures::DiscBuilder game;
    game.File("default.xbe", "XBEH and more").File("media/intro.xmv", std::string(5000, 'm'));
    return game;
  }

  // An ANSI string record for `text` at `record`, characters at `chars`.
  static void PutAnsi(uint32_t record, uint32_t chars, const std::string& text) {
    // No terminator is written: the record carries the length, twice, in 16 bits, and the text
    // must fit in that.
    guest::WriteBytes(chars, text.data(), text.size());
    guest::Write16(record, static_cast<uint16_t>(text.size()));
    guest::Write16(record + 2, static_cast<uint16_t>(text.size()));
    guest::Write32(record + 4, chars);
  }

  // A root of 0 leaves the name to stand on its own; otherwise it is the handle of the folder the
  // name is relative to.
  uint32_t Attributes(const std::string& name, uint32_t root = 0) {
    PutAnsi(NameRecord(), NameChars(), name);
    guest::Write32(AttributesAt(), root);
    guest::Write32(AttributesAt() + 4, NameRecord());
    guest::Write32(AttributesAt() + 8, 0x40);
    return AttributesAt();
  }

  // The fill is neither zero nor a status the tests expect, so a block left alone can be told from
  // one that was written.
  void ClearStatus() {
    guest::Write32(StatusBlock(), 0xDDDDDDDD);
    guest::Write32(StatusBlock() + 4, 0xDDDDDDDD);
  }
  std::pair<uint32_t, uint32_t> Status() {
    return {guest::Read32(StatusBlock()), guest::Read32(StatusBlock() + 4)};
  }

  // NtCreateFile; the new handle (0 on failure) is left in handle_.
  uint32_t Create(const std::string& name, uint32_t disposition, uint32_t options = 0,
                  uint32_t root = 0) {
    ClearStatus();
    // Zeroed beforehand, so a call that fails without storing a handle leaves handle_ at 0.
    guest::Write32(HandleOut(), 0);
    const uint32_t status =
        CallStdcall(kernel::kentry_NtCreateFile, {HandleOut(), 0xC0000000, Attributes(name, root),
                                                  StatusBlock(), 0, 0x80, 0, disposition, options});
    handle_ = guest::Read32(HandleOut());
    return status;
  }

  uint32_t Open(const std::string& name, uint32_t options = 0) {
    ClearStatus();
    guest::Write32(HandleOut(), 0);
    const uint32_t status =
        CallStdcall(kernel::kentry_NtOpenFile,
                    {HandleOut(), 0x80000000, Attributes(name), StatusBlock(), 1, options});
    handle_ = guest::Read32(HandleOut());
    return status;
  }

  // A transfer at the file position (no offset), or at `offset`.
  uint32_t Read(uint32_t handle, uint32_t length, const int64_t* offset = nullptr,
                uint32_t event = 0, bool status_block = true) {
    return Move(kernel::kentry_NtReadFile, handle, Buffer(), length, offset, event, status_block);
  }
  uint32_t Write(uint32_t handle, const std::string& data, const int64_t* offset = nullptr) {
    guest::WriteBytes(Buffer(), data.data(), data.size());
    return Move(kernel::kentry_NtWriteFile, handle, Buffer(), static_cast<uint32_t>(data.size()),
                offset, 0, true);
  }
  // Both directions take the same argument list. A null offset is passed as guest address 0, and
  // so is the block when status_block is false, though its usual place is still refilled.
  uint32_t Move(X86Function fn, uint32_t handle, uint32_t buffer, uint32_t length,
                const int64_t* offset, uint32_t event, bool status_block) {
    ClearStatus();
    if (offset) guest::Write64(OffsetAt(), static_cast<uint64_t>(*offset));
    return CallStdcall(fn, {handle, event, 0, 0, status_block ? StatusBlock() : 0u, buffer, length,
                            offset ? OffsetAt() : 0u});
  }
  std::string BufferText(uint32_t length) {
    return std::string(reinterpret_cast<const char*>(guest::Host(Buffer())), length);
  }

  fixtures::ScratchFolder scratch_;
  uint32_t handle_ = 0;
};

}  // namespace files_test
