// The host objects behind guest file and symbolic-link handles.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/kernel/disc/disc.h"
#include "runtime/kernel/objects/object.h"

namespace kernel {

// An open file or folder: a host file (buffered stream), a host folder, or a
// file or folder of the mounted disc. It is a dispatcher object too: each
// transfer clears its signal at the start and sets it at the end.
class File : public Object {
 public:
  File() : Object(kFileObject) {}
  ~File() override;  // closes the stream; removes the host file when asked to

  std::filesystem::path host_path;  // empty for a disc object
  std::string guest_path;           // as opened, normalised; the base of relative names
  std::FILE* stream = nullptr;      // null for folders and disc objects
  const Disc::Entry* disc_entry = nullptr;
  bool directory = false;
  // Disc objects and everything in an unpacked game folder: the player's game
  // files are never written, truncated, renamed or removed.
  bool read_only = false;
  uint64_t position = 0;

  // Directory enumeration: built on the first query (or a restart) and
  // walked forward by the cursor.
  std::vector<const Disc::Entry*> disc_listing;
  std::vector<std::filesystem::directory_entry> host_listing;
  uint64_t cursor = 0;
  bool listed = false;

  bool delete_on_close = false;
  std::mutex transfer_lock;  // serialises transfers and size changes
};

class Link : public Object {
 public:
  explicit Link(std::string target) : Object(kSymbolicLink), target(std::move(target)) {}
  std::string target;
};

// The file or link behind a handle; empty for any other handle.
std::shared_ptr<File> FileFromHandle(uint32_t handle);
std::shared_ptr<Link> LinkFromHandle(uint32_t handle);

}  // namespace kernel
