/*
 * Two ways of undoing work side by side on host files. For a new save, the whole folder is renamed
 * to "previous", then either dropped once the new file is closed and synced at full size, or
 * renamed back. For a single write, the file's bytes go into a journal first and are copied back
 * if the write fails. In both, the information needed to restore is synced before the data is
 * touched, and it is removed last. g_new_save ties creation to close: while it is nonzero, Recover
 * does not put the old folder back.
 */
#include "game/save_storage/save_keeper.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "runtime/app/log.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/platform/durable_files.h"

namespace game::save_storage::keeper {

namespace fs = std::filesystem;

namespace {

// Handle of the new save's file from creation to close, 0 for none. It lives only in memory, so
// after a restart it is 0 and Recover puts a set-aside save back.
uint32_t g_new_save = 0;

fs::path HardDisk() {
  const kernel::ResolvedPath partition = kernel::ResolvePath("\\Device\\Harddisk0\\Partition1", 0);
  return partition.host.empty() ? fs::path() : fs::path(partition.host).parent_path();
}

fs::path Folder() {
  const fs::path hdd = HardDisk();
  return hdd.empty() ? hdd : hdd / "save-keeper";
}

// Links are not followed, so a dangling link counts as existing. A path whose status cannot be
// read counts as absent.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string ReadAll(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) ok = false;
  return bytes;
}

// Writes a whole small file so that it is either there complete or not at
// all: a synced temporary renamed over it.
bool WriteDurably(const fs::path& path, const std::string& bytes) {
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // A failed open needs no check of its own: the stream keeps the error and the flush reports
    // it.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  // The data is synced before the rename, so the final name cannot point at incomplete bytes after
  // a crash; the folder is synced afterwards so that the rename itself lasts.
  if (!platform::SyncPath(temporary)) return false;
  fs::rename(temporary, path, ec);
  return !ec && platform::SyncPath(path.parent_path());
}

void Remove(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  platform::SyncPath(path.parent_path());
}

// Puts the recorded bytes back into the file itself, so that a handle the
// kernel holds on it stays valid.
bool RestoreInPlace(const fs::path& file, const std::string& bytes) {
  if (!Exists(file)) return true;
  // Opened for update: nothing is cut off before the bytes are back.
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  if (!stream) return false;
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.flush();
  const bool ok = stream.good();
  stream.close();
  std::error_code ec;
  // Cuts off what the failed write added: with 100 bytes recorded and 120 in the file, the first
  // 100 are overwritten and the last 20 go.
  fs::resize_file(file, bytes.size(), ec);
  return ok && !ec && platform::SyncPath(file);
}

// Layout: the path's length in 4 bytes, the path, then the file's bytes up to the end, which
// therefore need no length.
std::string Journal(const fs::path& file, const std::string& bytes) {
  const std::string path = file.string();
  const uint32_t length = static_cast<uint32_t>(path.size());
  std::string out(reinterpret_cast<const char*>(&length), 4);
  return out + path + bytes;
}

bool UndoJournal() {
  const fs::path journal = Folder() / "journal";
  if (!Exists(journal)) return true;
  bool ok = false;
  const std::string text = ReadAll(journal, ok);
  uint32_t length = 0;
  if (ok && text.size() >= 4) std::memcpy(&length, text.data(), 4);
  // The sum is taken in 64 bits: a length of 0xFFFFFFFF would wrap to 3 in 32 bits and pass. A
  // text under 4 bytes leaves the length at 0 and still fails here.
  if (!ok || text.size() < 4ull + length) {
    logx::Write(logx::kError, "save: the write journal is damaged; it is dropped");
    Remove(journal);
    return false;
  }
  const fs::path file = text.substr(4, length);
  if (!RestoreInPlace(file, text.substr(4 + length))) {
    logx::Write(logx::kError, "save: %s could not be put back as it was", file.c_str());
    // The journal stays, so the next Recover tries again.
    return false;
  }
  Remove(journal);
  return true;
}

// True when `path` lies below the hard-disk folder.
bool OnHardDisk(const fs::path& path) {
  // Compares text only: against /d/hdd, the path /d/hdd/p/s gives p/s and is accepted, while /d/x
  // gives ../x and is refused. PutPreviousBack relies on this before it deletes the origin.
  const fs::path relative = path.lexically_normal().lexically_relative(HardDisk());
  return !relative.empty() && *relative.begin() != "..";
}

void PutPreviousBack() {
  const fs::path keeper = Folder();
  if (keeper.empty()) return;
  const fs::path previous = keeper / "previous", origin_file = keeper / "previous.origin";
  bool ok = false;
  const fs::path origin = ReadAll(origin_file, ok);
  // An origin file alone remains when SetAside stopped before its rename, or when Drop or this
  // function stopped before their last step. No folder is waiting, so just the note is removed.
  if (!Exists(previous)) {
    if (Exists(origin_file)) Remove(origin_file);
    return;
  }
  if (!ok || !OnHardDisk(origin)) {
    logx::Write(logx::kError, "save: the set-aside save has no place to go back to; it is kept");
    return;
  }
  // Whatever stands there now is an unfinished new save.
  std::error_code ec;
  fs::remove_all(origin, ec);
  fs::create_directories(origin.parent_path(), ec);
  fs::rename(previous, origin, ec);
  // Each call above overwrites ec, so the rename alone decides.
  if (ec) {
    logx::Write(logx::kError, "save: the previous save could not be put back: %s",
                ec.message().c_str());
    return;
  }
  platform::SyncPath(origin.parent_path());
  platform::SyncPath(keeper);
  Remove(origin_file);
  logx::Write(logx::kInfo, "save: an unfinished save was undone; the previous save is back");
}

}  // namespace

void Recover() {
  // The journal comes first. Undone after the old folder is back, it could write the unfinished
  // save's bytes into the old save's file, which may have the same path.
  UndoJournal();
  if (g_new_save == 0) PutPreviousBack();
}

bool SetAside(const std::string& guest_folder) {
  const kernel::ResolvedPath resolved = kernel::ResolvePath(guest_folder, 0);
  const fs::path keeper = Folder();
  if (resolved.host.empty() || resolved.read_only || keeper.empty()) return false;
  const fs::path folder = fs::path(resolved.host);
  if (!Exists(folder)) return true;
  std::error_code ec;
  const fs::path previous = keeper / "previous";
  if (Exists(previous)) {
    // An earlier new save never finished: the save set aside then is the
    // one to keep.
    Remove(folder);
    return true;
  }
  fs::create_directories(keeper, ec);
  // Written before the rename, so that a crash between the two cannot leave a set-aside folder
  // without a place to return to.
  if (!WriteDurably(keeper / "previous.origin", folder.lexically_normal().string())) return false;
  fs::rename(folder, previous, ec);
  if (ec) {
    logx::Write(logx::kError, "save: the previous save could not be set aside: %s",
                ec.message().c_str());
    Remove(keeper / "previous.origin");
    return false;
  }
  platform::SyncPath(keeper);
  platform::SyncPath(folder.parent_path());
  return true;
}

void PutBack() {
  g_new_save = 0;
  PutPreviousBack();
}

void Drop() {
  const fs::path keeper = Folder();
  if (keeper.empty()) return;
  // The folder goes before its origin: a crash in between leaves only the note, which
  // PutPreviousBack clears away.
  if (Exists(keeper / "previous")) Remove(keeper / "previous");
  if (Exists(keeper / "previous.origin")) Remove(keeper / "previous.origin");
}

void NoteNewSave(uint32_t handle) {
  g_new_save = handle;
}

fs::path HostFile(uint32_t handle) {
  std::shared_ptr<kernel::File> file = kernel::FileFromHandle(handle);
  return file && !file->directory && !file->read_only ? file->host_path : fs::path();
}

void NoteClosed(uint32_t handle, const fs::path& file, uint32_t cluster) {
  if (handle == 0 || handle != g_new_save) return;
  g_new_save = 0;
  std::error_code ec;
  const uintmax_t size = file.empty() ? 0 : fs::file_size(file, ec);
  // On a mismatch the old save stays set aside, and since g_new_save is already 0 the next Recover
  // puts it back. With 16384-byte clusters, a new file closed while still empty ends this way.
  if (ec || cluster == 0 || size != cluster || !platform::SyncPath(file) ||
      !platform::SyncPath(file.parent_path()))
    return;
  Drop();
}

bool BeginWrite(uint32_t handle) {
  const fs::path file = HostFile(handle);
  const fs::path keeper = Folder();
  // Without a host file or a keeper folder the write goes ahead unrecorded.
  if (file.empty() || keeper.empty()) return true;
  bool ok = false;
  const std::string bytes = ReadAll(file, ok);
  std::error_code ec;
  fs::create_directories(keeper, ec);
  return ok && WriteDurably(keeper / "journal", Journal(file, bytes));
}

bool EndWrite(uint32_t handle, bool written) {
  const fs::path file = HostFile(handle);
  if (file.empty()) return written;
  if (written && platform::SyncPath(file)) {
    Remove(Folder() / "journal");
    return true;
  }
  // The answer is false even when the old bytes are back, because the new ones are lost.
  UndoJournal();
  return false;
}

}  // namespace game::save_storage::keeper
