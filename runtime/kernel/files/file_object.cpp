/*
 * Closes and, when asked, deletes the host file behind a File as its last reference goes, and
 * turns handles into typed objects for the file exports.
 */
#include "runtime/kernel/files/file_object.h"

#include "runtime/kernel/objects/handles.h"

namespace kernel {

File::~File() {
  if (stream) std::fclose(stream);
  // Runs after fclose, since some hosts refuse to remove an open file.
  if (delete_on_close && !read_only && !host_path.empty()) {
    std::error_code ignored;
    std::filesystem::remove(host_path, ignored);
  }
}

std::shared_ptr<File> FileFromHandle(uint32_t handle) {
  return std::dynamic_pointer_cast<File>(FromHandle(handle));
}

std::shared_ptr<Link> LinkFromHandle(uint32_t handle) {
  return std::dynamic_pointer_cast<Link>(FromHandle(handle));
}

}  // namespace kernel
