// The lowest file routines: a game name becomes a path on the disc, and
// files are opened, read, polled and closed through the system library.
// A name that does not fit the 256-byte path buffers is not opened.
#include <atomic>
#include <set>

#include "game/files/files.h"
#include "game/render_device/locals.h"
#include "runtime/app/log.h"
#include "runtime/cpu/guest_call.h"
#include "runtime/hle/crt/printf.h"
#include "runtime/hle/xapi/files.h"
#include "runtime/hle/xapi/last_error.h"

using namespace game::files;
using game::render_device::Locals;

namespace {

constexpr auto kStd = guest::Convention::kStdcall;

bool IsDriveName(const std::string& name) {
  return name.size() >= 2 && (name[0] == 'd' || name[0] == 'D') && name[1] == ':';
}

// The disc path of a name, formatted by the run-time library's sprintf in a
// buffer large enough for any result; "" when the result would not fit the
// 256-byte path buffer.
std::string DiscPath(X86Context& ctx, const std::string& name) {
  if (name.size() >= kNameBuffer) return "";
  if (IsDriveName(name)) return name;
  const std::string format = ReadName(kDiscPathFormat);
  Locals locals(ctx, static_cast<uint32_t>(format.size() + name.size()) + 2 * kNameBuffer);
  const uint32_t text = locals.at(0);
  const uint32_t out = locals.at(kNameBuffer);
  WriteName(text, name);
  guest::Call(ctx, sub_000E3B06, {out, kDiscPathFormat, text});
  std::string path = ReadName(out);
  if (path.size() >= kNameBuffer) return "";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Opens the disc path of `name_address`; the handle, or -1.
uint32_t OpenPath(X86Context& ctx, uint32_t name_address, uint32_t share, uint32_t flags) {
  const std::string path = DiscPath(ctx, ReadName(name_address));
  if (path.empty()) {
    xapi::SetLastError(xapi::kErrorFilenameTooLong);
    return kNotOpen;
  }
  Locals locals(ctx, kNameBuffer);
  const uint32_t buffer = locals.at(0);
  WriteName(buffer, path);
  return guest::Call(ctx, sub_000DDED0,
                     {buffer, xapi::kGenericRead, share, 0, xapi::kOpenExisting, flags, 0}, {},
                     kStd);
}

uint32_t Open(X86Context& ctx, uint32_t share, uint32_t flags) {
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t record = guest::Arg(ctx, 1);
  const uint32_t handle = OpenPath(ctx, name, share, flags);
  guest::Fill(record, 0, file_record::kSize);
  guest::Write32(record + file_record::kHandle, handle);
  if (handle == kNotOpen) guest::Call(ctx, sub_000DF2A4, {}, {}, kStd);
  guest::Write32(record + file_record::kFileSize,
                 guest::Call(ctx, sub_000DF269, {handle, 0}, {}, kStd));
  guest::Write32(record + file_record::kUnused28, 0);
  return handle == kNotOpen ? 0 : 1;
}

// Moves the file pointer of an open record; false (the last error read and
// dropped) when the handle is not open or the seek fails.
bool Seek(X86Context& ctx, uint32_t handle, uint32_t offset) {
  if (handle == kNotOpen) return false;
  if (guest::Call(ctx, sub_000DF042, {handle, offset, 0, 0}, {}, kStd) == 0xFFFFFFFF) {
    guest::Call(ctx, sub_000DF2A4, {}, {}, kStd);
    return false;
  }
  return true;
}

bool Pending(uint32_t error) {
  return error == xapi::kErrorIoIncomplete || error == xapi::kErrorIoPending;
}

}  // namespace

// MakeDiscPath(name): in place; the caller's buffer holds 256 bytes.
GUEST_FUNCTION(00034A20) {
  const uint32_t name = guest::Arg(ctx, 0);
  const std::string text = ReadName(name);
  if (!IsDriveName(text)) WriteName(name, DiscPath(ctx, text));
  guest::Return(ctx);
}

GUEST_FUNCTION(00034AA0) {
  ctx.eax = Open(ctx, xapi::kShareRead, xapi::kFileAttributeNormal);
  guest::Return(ctx);
}

GUEST_FUNCTION(00034B30) {
  ctx.eax = Open(ctx, 0, (xapi::kFlagOverlapped | xapi::kFlagNoBuffering));
  guest::Return(ctx);
}

GUEST_FUNCTION(00034BC0) {
  const uint32_t handle = guest::Read32(guest::Arg(ctx, 0) + file_record::kHandle);
  if (handle != kNotOpen) guest::Call(ctx, sub_000DDC5A, {handle}, {}, kStd);
  ctx.eax = 1;
  guest::Return(ctx);
}

GUEST_FUNCTION(00034BE0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t buffer = guest::Arg(ctx, 1);
  const uint32_t bytes = guest::Arg(ctx, 2);
  const uint32_t offset = guest::Arg(ctx, 3);
  const uint32_t handle = guest::Read32(record + file_record::kHandle);
  uint32_t result = 0xFFFFFFFF;
  if (Seek(ctx, handle, offset)) {
    Locals locals(ctx, 16);
    const uint32_t done = locals.at(0);
    guest::Write32(done, 0);
    if (guest::Call(ctx, sub_000DEDFB, {handle, buffer, bytes, done, 0}, {}, kStd) != 0)
      result = guest::Read32(done);
  }
  ctx.eax = result;
  guest::Return(ctx);
}

// The read position is the overlapped block's offset words, left at 0 by the
// open: an overlapped read starts at the beginning of the file, and the
// offset argument only moves the file pointer.
GUEST_FUNCTION(00034C40) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t buffer = guest::Arg(ctx, 1);
  const uint32_t bytes = guest::Arg(ctx, 2);
  const uint32_t offset = guest::Arg(ctx, 3);
  const uint32_t handle = guest::Read32(record + file_record::kHandle);
  uint32_t result = 0xFFFFFFFF;
  if (Seek(ctx, handle, offset)) {
    Locals locals(ctx, 16);
    const uint32_t done = locals.at(0);
    guest::Call(ctx, sub_000DEDFB, {handle, buffer, bytes, done, record + file_record::kOverlapped},
                {}, kStd);
    if (Pending(guest::Call(ctx, sub_000DF2A4, {}, {}, kStd))) {
      guest::Write32(record + file_record::kPending,
                     guest::Read32(record + file_record::kFileSize));
      result = 0;
    }
  }
  ctx.eax = result;
  guest::Return(ctx);
}

GUEST_FUNCTION(00034CB0) {
  const uint32_t record = guest::Arg(ctx, 0);
  const uint32_t handle = guest::Read32(record + file_record::kHandle);
  ctx.eax = 0;
  if (handle != kNotOpen && guest::Read32(record + file_record::kPending) != 0) {
    Locals locals(ctx, 16);
    const uint32_t count = locals.at(0);
    guest::Write32(count, 0);
    if (guest::Call(ctx, sub_000DF311, {handle, record + file_record::kOverlapped, count, 0}, {},
                    kStd) != 0) {
      guest::Write32(record + file_record::kTransferred,
                     guest::Read32(record + file_record::kTransferred) + guest::Read32(count));
      guest::Write32(record + file_record::kPending, 0);
      ctx.eax = 0;
    } else {
      ctx.eax = Pending(guest::Call(ctx, sub_000DF2A4, {}, {}, kStd)) ? 2 : 0xFFFFFFFF;
    }
  }
  guest::Return(ctx);
}

// ReplaceExtension: eax name, edx destination (256 bytes), ecx suffix or 0.
// A result that would not fit the destination leaves it empty, so the open
// that follows fails instead of writing past the buffer.
GUEST_FUNCTION(00077980) {
  std::string stem = ReadName(ctx.eax);
  if (const size_t dot = stem.find('.'); dot != std::string::npos) stem.resize(dot);
  if (ctx.ecx != 0) stem += ReadName(ctx.ecx);
  WriteName(ctx.edx, stem.size() < kNameBuffer ? stem : std::string());
  guest::Return(ctx);
}

// DiscFileSize(name): a file the disc does not have raises the disc-error
// flag and gives the size query's answer for no file, 0xFFFFFFFF, which the
// callers above read as "no file".
GUEST_FUNCTION(00076EE0) {
  static std::set<std::string> s_reported;
  const uint32_t name = guest::Arg(ctx, 0);
  const uint32_t handle = OpenPath(ctx, name, xapi::kShareRead, xapi::kFileAttributeNormal);
  if (handle == kNotOpen) {
    guest::Write8(kLoaderFlags, guest::Read8(kLoaderFlags) | kDiscError);
    const std::string text = ReadName(name);
    NoteDiscError(text, "is not on the disc");
    if (s_reported.insert(text).second)
      logx::Write(3, "files: \"%s\" is not on the disc", text.c_str());
  }
  const uint32_t size = guest::Call(ctx, sub_000DF269, {handle, 0}, {}, kStd);
  guest::Call(ctx, sub_000DDC5A, {handle}, {}, kStd);
  ctx.eax = size;
  guest::Return(ctx);
}
