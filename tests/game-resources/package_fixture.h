// Package images built in host memory, an EngineHeap arena serving MemAlloc,
// and a game disc for the file loader, whose plain file wrappers stand in
// here over the system library's file functions.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/heap/engine_heap.h"
#include "game/resources/package.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/kernel/guest_strings.h"
#include "tests/files/file_export_test.h"
#include "tests/harness/stand_ins.h"

namespace testing_resources {

namespace pk = game::resources::package;
using Bytes = std::vector<uint8_t>;

struct Entry {
  uint32_t offset;  // data offset, or first fix-up offset of a link
  std::string text;
};

// Strings go to the string block in order, each with its terminator.
struct Image {
  Bytes data;
  std::vector<uint32_t> relocations;
  std::vector<Entry> names, links;
  Bytes extra_strings;  // appended after the strings

  void Put32(uint32_t at, uint32_t value) {
    if (data.size() < at + 4) data.resize(at + 4);
    std::memcpy(data.data() + at, &value, 4);
  }

  Bytes Bytes_() const {
    Bytes strings;
    auto add = [&strings](const std::string& s) {
      const uint32_t at = static_cast<uint32_t>(strings.size());
      strings.insert(strings.end(), s.begin(), s.end());
      strings.push_back(0);
      return at;
    };
    Bytes out(32, 0);
    out.insert(out.end(), data.begin(), data.end());
    auto word = [&out](uint32_t v) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
      out.insert(out.end(), b, b + 4);
    };
    for (uint32_t r : relocations) word(r);
    for (const Entry& e : names) word(e.offset), word(add(e.text));
    for (const Entry& e : links) word(e.offset), word(add(e.text));
    strings.insert(strings.end(), extra_strings.begin(), extra_strings.end());
    out.insert(out.end(), strings.begin(), strings.end());
    const uint32_t header[5] = {
        static_cast<uint32_t>(out.size()), static_cast<uint32_t>(data.size()),
        static_cast<uint32_t>(relocations.size()), static_cast<uint32_t>(names.size()),
        static_cast<uint32_t>(links.size())};
    std::memcpy(out.data(), header, sizeof header);
    return out;
  }
};

// The file services' plain wrappers, called by name; their stand-ins work
// on the test's files.
constexpr uint32_t kFileOpen = 0x34AA0;    // (name, FileRecord) -> 1 or 0
constexpr uint32_t kFileClose = 0x34BC0;   // (FileRecord) -> 1
constexpr uint32_t kFileReadAt = 0x34BE0;  // (record, buffer, bytes, offset) -> bytes or -1

class PackageTest : public files_test::FileExportTest {
 protected:
  static constexpr uint32_t kArenaBytes = 0x60000;

  void SetUp() override {
    FileExportTest::SetUp();
    MapImage();
    const uint32_t table = Scratch() + 0x90000;
    CallCdecl(sub_00033C70, {table, table + 0x70000, 4});
    arena_ = CallCdecl(sub_00033CE0, {table + 0x100, table + 0x100 + kArenaBytes});
    guest::Write32(game::engine_heap::kMainArena, arena_);
    free_at_start_ = FreeBytes();
  }

  uint32_t FreeBytes() { return CallCdecl(sub_00033D40, {arena_}); }
  static uint32_t BlockSize(uint32_t pointer) {
    return game::engine_heap::Block{pointer - 32}.size();
  }

  // Guest copies of names and images, each in a slot of its own.
  uint32_t Text(const std::string& text) {
    const uint32_t at = Scratch() + 0x60000 + 0x400 * (texts_++ % 32);
    WriteString(at, text);
    return at;
  }
  uint32_t Place(const Bytes& bytes) {
    guest::WriteBytes(kImageAt, bytes.data(), bytes.size());
    return kImageAt;
  }
  uint32_t Build(const std::string& name, const Bytes& bytes) {
    return CallCdecl(sub_00011BF0, {Text(name), Place(bytes), static_cast<uint32_t>(bytes.size())});
  }
  uint32_t Build(const std::string& name, const Image& image) {
    return Build(name, image.Bytes_());
  }
  void Release(uint32_t package) { CallCdecl(sub_00011B70, {package}); }

  static uint32_t Field(uint32_t package, uint32_t offset) {
    return guest::Read32(package + offset);
  }
  static uint32_t DataWord(uint32_t package, uint32_t offset) {
    return guest::Read32(Field(package, pk::kData) + offset);
  }

  // The plain file wrappers over the system library, on the mounted game.
  static void FakeFileWrappers() {
    harness::StandIn(kFileOpen, [](X86Context& ctx, uint8_t*) {
      const uint32_t record = guest::Arg(ctx, 1);
      guest::Fill(record, 0, game::resources::kFileRecordSize);
      const uint32_t name = DiscPath(guest::Arg(ctx, 0));
      const uint32_t handle = guest::Call(ctx, sub_000DDED0, {name, 0x80000000, 1, 0, 3, 0x80, 0},
                                          {}, guest::Convention::kStdcall);
      guest::Write32(record + 40, handle);
      guest::Write32(record + 32,
                     guest::Call(ctx, sub_000DF269, {handle, 0}, {}, guest::Convention::kStdcall));
      if (handle != xapi::kInvalidHandle) ++Opens();
      ctx.eax = handle != xapi::kInvalidHandle;
      guest::Return(ctx);
    });
    harness::StandIn(kFileClose, [](X86Context& ctx, uint8_t*) {
      const uint32_t handle = guest::Read32(guest::Arg(ctx, 0) + 40);
      if (handle != xapi::kInvalidHandle) {
        guest::Call(ctx, sub_000DDC5A, {handle}, {}, guest::Convention::kStdcall);
        --Opens();
      }
      ctx.eax = 1;
      guest::Return(ctx);
    });
    harness::StandIn(kFileReadAt, [](X86Context& ctx, uint8_t*) {
      const uint32_t handle = guest::Read32(guest::Arg(ctx, 0) + 40);
      const uint32_t buffer = guest::Arg(ctx, 1), bytes = guest::Arg(ctx, 2);
      const uint32_t offset = guest::Arg(ctx, 3);
      uint32_t result = 0xFFFFFFFF;
      if (guest::Call(ctx, sub_000DF042, {handle, offset, 0, 0}, {}, guest::Convention::kStdcall) ==
          offset) {
        ctx.esp -= 16;
        const uint32_t done = ctx.esp;
        if (guest::Call(ctx, sub_000DEDFB, {handle, buffer, bytes, done, 0}, {},
                        guest::Convention::kStdcall))
          result = guest::Read32(done);
        ctx.esp += 16;
      }
      ctx.eax = result;
      guest::Return(ctx);
    });
  }
  // As the file layer makes names into disc paths: a name without a drive
  // lies on d:, with '\' for '/'. The result is in a buffer of its own.
  static uint32_t DiscPath(uint32_t name) {
    std::string text = kernel::ReadCString(name, 255);
    if (text.find(':') == std::string::npos) text = "d:\\" + text;
    for (char& c : text)
      if (c == '/') c = '\\';
    WriteString(Scratch() + 0x6F000, text);
    return Scratch() + 0x6F000;
  }

  // Files opened by the fake wrappers and not closed.
  static int& Opens() {
    static int s_opens = 0;
    return s_opens;
  }

  uint32_t kImageAt = Scratch() + 0x70000;
  uint32_t arena_ = 0;
  uint32_t free_at_start_ = 0;
  int texts_ = 0;
};

}  // namespace testing_resources
