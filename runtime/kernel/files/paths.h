// Guest path names: the kernel's symbolic links (drive letters such as D:)
// and devices, and how a guest path becomes an entry of the mounted disc or
// a path below one of the host folders that stand for the console's disc and
// hard-disk partitions. Host folders match names case-insensitively, like the
// console's own file systems.
#pragma once

#include <string>
#include <vector>

#include "runtime/kernel/disc/disc.h"

namespace kernel {

constexpr char kGameDevice[] = "\\DEVICE\\CDROM0";

// Exactly one of: on the disc (the entry is null for a missing file); a host
// path (which may not exist); no mapping (empty host path, not on disc).
struct ResolvedPath {
  std::string host;
  bool on_disc = false;
  const Disc::Entry* entry = nullptr;
  // On the game's device: the disc, or the game folder when the game is
  // unpacked. Nothing there may be changed.
  bool read_only = false;

  bool mapped() const { return on_disc || !host.empty(); }
};

// '/' becomes '\', runs of '\' collapse, trailing '\' go (a lone one stays).
std::string NormalizePath(std::string path);

// The path with the guest path of the open folder `root` (a handle, or 0) in
// front, normalised: the name a file opened this way is known by.
std::string GuestPathBelow(const std::string& path, unsigned root);

// Fills the device table (the game, and the partitions E C X Y Z below hdd),
// creates the partition folders and links D: to the game.
void MountDefaults(const std::string& game, const std::string& hdd);

// Adds or replaces a link; always true.
bool CreateSymbolicLink(const std::string& link, const std::string& target);
// True when a link was removed.
bool DeleteSymbolicLink(const std::string& link);
// The link's target, empty when there is none.
std::string QuerySymbolicLink(const std::string& link);

// `root` is a handle of an open folder the path is relative to, or 0.
ResolvedPath ResolvePath(const std::string& path, unsigned root);

// Reads a whole file named by a guest path.
bool ReadGameFile(const std::string& path, std::vector<unsigned char>& out);

}  // namespace kernel
