// Opening, creating and deleting files: NtCreateFile, NtOpenFile, NtDeleteFile.
#include <filesystem>

#include "runtime/app/log.h"
#include "runtime/cpu/guest_memory.h"
#include "runtime/kernel/exports/export_entry.h"
#include "runtime/kernel/files/file_exports.h"
#include "runtime/kernel/files/file_object.h"
#include "runtime/kernel/files/file_status.h"
#include "runtime/kernel/files/object_attributes.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/objects/handles.h"

namespace kernel {

namespace fs = std::filesystem;

namespace {

// Separate counts for NtCreateFile, NtOpenFile and read-only game files, so that many opens of one
// sort do not silence the trace of another.
std::atomic<uint32_t> s_create_missing{0}, s_create_open{0};
std::atomic<uint32_t> s_open_missing{0}, s_open_open{0};
std::atomic<uint32_t> s_disc_missing{0}, s_disc_open{0};
constexpr uint32_t kMissingLines = 200;
constexpr uint32_t kOpenLines = 400;

// What one look at the host path found. The default values mean "nothing there", which OpenFile
// uses for a path with no mapping.
struct HostStatus {
  bool exists = false;
  bool folder = false;
  bool write_protected = false;
};

HostStatus Probe(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  HostStatus out;
  // A failed lookup yields type none and so counts as absent; no exception is thrown, because the
  // error goes to ec.
  out.exists = status.type() != fs::file_type::none && status.type() != fs::file_type::not_found;
  out.folder = status.type() == fs::file_type::directory;
  // Decided from the permission bits rather than by trying: a process
  // running as root could write the file anyway.
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // Mode 0444 has none of the 0222 bits and is protected; 0644 keeps the owner's write bit and is
  // not. An absent file is never protected, so it can still be created.
  out.write_protected = out.exists && (status.permissions() & kWrite) == fs::perms::none;
  return out;
}

// Returns the status it has just written, so a caller can report and leave in one statement.
uint32_t Fail(uint32_t status_block, uint32_t status, uint32_t information) {
  WriteStatusBlock(status_block, status, information);
  return status;
}

// The way out of every successful open. Until this point the opener holds the only reference, so
// an early return destroys the File; from here the handle keeps it alive.
uint32_t Issue(std::shared_ptr<File> file, uint32_t handle_address, uint32_t status_block,
               uint32_t information) {
  guest::Write32(handle_address, NewHandle(std::move(file)));
  WriteStatusBlock(status_block, kStatusSuccess, information);
  return kStatusSuccess;
}

// Fills in only what files and folders share. The caller adds the stream or the directory mark
// before passing the object to Issue.
std::shared_ptr<File> HostObject(const std::string& host, const std::string& name, bool read_only) {
  auto file = std::make_shared<File>();
  file->host_path = host;
  file->guest_path = name;
  file->read_only = read_only;
  return file;
}

// An existing file opened for update, or for reading when it may not be
// written.
std::FILE* OpenExisting(const std::string& host, bool read_only) {
  // "r+b" keeps the contents and neither mode creates a file, so a file that vanished since Probe
  // gives null. When the host refuses the update mode, the open falls back to reading.
  if (!read_only) {
    if (std::FILE* f = std::fopen(host.c_str(), "r+b")) return f;
  }
  return std::fopen(host.c_str(), "rb");
}

// An open that asks for one kind of object and finds the other: a folder
// open of a plain file, or a file-only open of a folder. 0 when the kinds
// agree, or the open does not say which it wants.
uint32_t WrongKind(bool folder, uint32_t options) {
  // With both option bits set the folder request wins: options 0x41 accept a folder and refuse a
  // plain file with "not a directory".
  if ((options & kFileDirectoryFile) && !folder) return kStatusNotADirectory;
  if ((options & kFileNonDirectoryFile) && !(options & kFileDirectoryFile) && folder)
    return kStatusFileIsADirectory;
  return kStatusSuccess;
}

// The disc, and the unpacked game folder in its place, allow only opens that
// leave the files as they are. 0 when the open may go ahead.
uint32_t RefuseChanges(bool exists, bool folder, const std::string& name, uint32_t status_block,
                       uint32_t disposition, uint32_t options) {
  // Open and overwrite need an existing file, so absence is the answer to give. The other
  // dispositions would have to create one, which is denied: open-if on a missing name ends in
  // access denied, not "not found".
  if (!exists) {
    if (disposition == kFileOpen || disposition == kFileOverwrite) {
      if (FirstFew(s_disc_missing, kMissingLines))
        logx::Write(logx::kTrace, "missing %s", name.c_str());
      return Fail(status_block, kStatusObjectNameNotFound, kFileDoesNotExist);
    }
    return Fail(status_block, kStatusAccessDenied, 0);
  }
  // Only the two dispositions that keep an existing file's contents pass. Create is refused here
  // too, with access denied in place of a name collision.
  if (disposition != kFileOpen && disposition != kFileOpenIf) {
    return Fail(status_block, kStatusAccessDenied, 0);
  }
  if (const uint32_t wrong = WrongKind(folder, options)) return Fail(status_block, wrong, 0);
  return kStatusSuccess;
}

uint32_t OpenOnDisc(const Disc::Entry* entry, const std::string& name, uint32_t handle_address,
                    uint32_t status_block, uint32_t disposition, uint32_t options) {
  // A null entry means the disc has no such name. It is passed on as "does not exist", which
  // RefuseChanges always refuses, so the entry is non-null below.
  const bool folder = entry && entry->directory;
  if (uint32_t refused = RefuseChanges(entry, folder, name, status_block, disposition, options)) {
    return refused;
  }
  auto file = std::make_shared<File>();
  file->guest_path = name;
  file->disc_entry = entry;
  file->directory = folder;
  file->read_only = true;
  if (FirstFew(s_disc_open, kOpenLines)) logx::Write(logx::kTrace, "open %s", name.c_str());
  return Issue(std::move(file), handle_address, status_block, kFileOpened);
}

uint32_t OpenInGameFolder(const std::string& host_path, const HostStatus& host,
                          const std::string& name, uint32_t handle_address, uint32_t status_block,
                          uint32_t disposition, uint32_t options) {
  if (uint32_t refused =
          RefuseChanges(host.exists, host.folder, name, status_block, disposition, options)) {
    return refused;
  }
  auto file = HostObject(host_path, name, true);
  file->directory = host.folder;
  if (!host.folder) {
    // Opened with "rb" directly and not through OpenExisting, which could take an update stream on
    // a game file the host lets us write.
    file->stream = std::fopen(host_path.c_str(), "rb");
    if (!file->stream) {
      logx::Write(logx::kWarning, "NtCreateFile: cannot open %s", host_path.c_str());
      return Fail(status_block, kStatusAccessDenied, 0);
    }
  }
  if (FirstFew(s_disc_open, kOpenLines)) logx::Write(logx::kTrace, "open %s", name.c_str());
  return Issue(std::move(file), handle_address, status_block, kFileOpened);
}

// Works in stages: the disc, then unmapped names, then the game folder, then folders on the hard
// disk, and last plain files there. Each stage returns, so a later one can rely on what the
// earlier ones ruled out.
uint32_t CreateFile(uint32_t handle_address, uint32_t attributes, uint32_t status_block,
                    uint32_t disposition, uint32_t options) {
  // Known by its whole name, so that names relative to it resolve even when
  // it was itself opened relative to a folder.
  const ObjectName object = ReadObjectName(attributes);
  const std::string name = GuestPathBelow(object.name, object.root);
  // The root is 0 because name already includes the folder behind object.root; passing it again
  // would put that folder in front twice.
  const ResolvedPath path = ResolvePath(name, 0);
  if (path.on_disc) {
    return OpenOnDisc(path.entry, name, handle_address, status_block, disposition, options);
  }
  if (!path.mapped()) {
    logx::Write(logx::kWarning, "NtCreateFile: no mapping for %s", name.c_str());
    return Fail(status_block, kStatusObjectPathNotFound, 0);
  }
  // Probed once, so the choice of disposition, the reported information and the stream mode all
  // rest on the same picture of the file.
  const HostStatus host = Probe(path.host);
  if (path.read_only) {
    return OpenInGameFolder(path.host, host, name, handle_address, status_block, disposition,
                            options);
  }
  const bool want_folder = (options & kFileDirectoryFile) != 0;

  // A plain file comes in here as well when a folder was asked for, so that WrongKind can refuse
  // it. Past this block an existing path is a plain file.
  if (host.exists && (want_folder || host.folder)) {
    if (disposition == kFileCreate)
      return Fail(status_block, kStatusObjectNameCollision, kFileExists);
    if (const uint32_t wrong = WrongKind(host.folder, options)) {
      return Fail(status_block, wrong, 0);
    }
    // An existing folder is opened as it is under every disposition but create; supersede and
    // overwrite do not empty it.
    auto folder = HostObject(path.host, name, false);
    folder->directory = true;
    return Issue(std::move(folder), handle_address, status_block, kFileOpened);
  }
  if (!host.exists && want_folder) {
    if (disposition == kFileOpen || disposition == kFileOverwrite) {
      return Fail(status_block, kStatusObjectNameNotFound, kFileDoesNotExist);
    }
    std::error_code ignored;
    // Missing parents are made along with the folder, whereas a new plain file further down needs
    // its parent to exist.
    fs::create_directories(path.host, ignored);
    auto folder = HostObject(path.host, name, false);
    folder->directory = true;
    return Issue(std::move(folder), handle_address, status_block, kFileCreated);
  }
  // Keeps unknown dispositions out of the switch, which has no default and would leave information
  // at 0.
  if (disposition > kFileOverwriteIf) return kStatusInvalidParameter;

  // Selects the "w+b" open, which empties an existing file and creates a missing one, so it is
  // also set for files that are merely new.
  bool truncate = false;
  uint32_t information = 0;
  switch (disposition) {
    case kFileSupersede:
    case kFileOverwriteIf:
      truncate = true;
      information = host.exists ? kFileOverwritten : kFileCreated;
      break;
    case kFileOpen:
      if (!host.exists) {
        if (FirstFew(s_create_missing, kMissingLines)) {
          logx::Write(logx::kTrace, "missing %s", name.c_str());
        }
        return Fail(status_block, kStatusObjectNameNotFound, kFileDoesNotExist);
      }
      information = kFileOpened;
      break;
    case kFileCreate:
      if (host.exists) return Fail(status_block, kStatusObjectNameCollision, kFileExists);
      truncate = true;
      information = kFileCreated;
      break;
    case kFileOpenIf:
      // Opening an existing file must keep its contents; only a missing one takes the creating
      // mode.
      truncate = !host.exists;
      information = host.exists ? kFileOpened : kFileCreated;
      break;
    case kFileOverwrite:
      if (!host.exists) return Fail(status_block, kStatusObjectNameNotFound, kFileDoesNotExist);
      truncate = true;
      information = kFileOverwritten;
      break;
  }
  // Without this test the fopen below would fail for a missing parent folder and the guest would
  // be told access denied instead of "path not found".
  if (!host.exists) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(path.host).parent_path(), ec)) {
      return Fail(status_block, kStatusObjectPathNotFound, 0);
    }
  }

  std::FILE* stream = nullptr;
  // A write-protected file can still be opened for reading, but a request to empty it leaves
  // stream null and ends in access denied.
  if (!truncate) {
    stream = OpenExisting(path.host, host.write_protected);
  } else if (!host.write_protected) {
    stream = std::fopen(path.host.c_str(), "w+b");
  }
  if (!stream) {
    logx::Write(logx::kWarning, "NtCreateFile: cannot open %s", path.host.c_str());
    return Fail(status_block, kStatusAccessDenied, 0);
  }
  auto file = HostObject(path.host, name, false);
  file->stream = stream;
  // Acted on by the File destructor, once the stream is closed.
  file->delete_on_close = (options & kFileDeleteOnClose) != 0;
  if (information == kFileOpened && FirstFew(s_create_open, kOpenLines)) {
    logx::Write(logx::kTrace, "open %s", name.c_str());
  }
  return Issue(std::move(file), handle_address, status_block, information);
}

// Opens what exists and creates nothing, so it has no disposition and hands kFileOpen to the disc
// path. Unlike CreateFile it deals with the game folder and the hard disk in one run, with
// path.read_only telling them apart.
uint32_t OpenFile(uint32_t handle_address, uint32_t attributes, uint32_t status_block,
                  uint32_t options) {
  // Known by its whole name, so that names relative to it resolve even when
  // it was itself opened relative to a folder.
  const ObjectName object = ReadObjectName(attributes);
  const std::string name = GuestPathBelow(object.name, object.root);
  const ResolvedPath path = ResolvePath(name, 0);
  if (path.on_disc) {
    return OpenOnDisc(path.entry, name, handle_address, status_block, kFileOpen, options);
  }
  // An unmapped path is not probed; its default status sends it through the same "missing" branch
  // as an absent file.
  const HostStatus host = path.mapped() ? Probe(path.host) : HostStatus{};
  if (!host.exists) {
    if (FirstFew(s_open_missing, kMissingLines))
      logx::Write(logx::kTrace, "missing %s", name.c_str());
    WriteStatusBlock(status_block, kStatusObjectNameNotFound, kFileDoesNotExist);
    return path.mapped() ? kStatusObjectNameNotFound : kStatusObjectPathNotFound;
  }
  if (const uint32_t wrong = WrongKind(host.folder, options)) {
    WriteStatusBlock(status_block, wrong, 0);
    return wrong;
  }
  auto file = HostObject(path.host, name, path.read_only);
  file->directory = host.folder;
  if (!host.folder) {
    // Either reason makes the stream read-only, but only the game folder marks the File itself
    // read_only.
    file->stream = OpenExisting(path.host, path.read_only || host.write_protected);
    if (!file->stream) return kStatusAccessDenied;
  }
  if (FirstFew(s_open_open, kOpenLines)) logx::Write(logx::kTrace, "open %s", name.c_str());
  return Issue(std::move(file), handle_address, status_block, kFileOpened);
}

}  // namespace

KERNEL_EXPORT(190, NtCreateFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 9, CreateFile(a[0], a[2], a[3], a[7], a[8]));
}

KERNEL_EXPORT(202, NtOpenFile) {
  const Args a(ctx);
  ReturnStdcall(ctx, 6, OpenFile(a[0], a[2], a[3], a[5]));
}

KERNEL_EXPORT(195, NtDeleteFile) {
  const Args a(ctx);
  const ObjectName object = ReadObjectName(a[0]);
  const ResolvedPath path = ResolvePath(object.name, object.root);
  // Stands unless a branch below replaces it: for an unmapped name, for a file that is absent and
  // for a removal that returns false.
  uint32_t status = kStatusObjectNameNotFound;
  if (!path.on_disc && !path.host.empty()) {
    std::error_code ec;
    if (path.read_only) {
      // A game file that exists is refused, while an absent one is still reported as not found.
      if (Probe(path.host).exists) status = kStatusAccessDenied;
    } else if (fs::remove(path.host, ec)) {
      status = kStatusSuccess;
    }
  }
  ReturnStdcall(ctx, 1, status);
}

}  // namespace kernel
