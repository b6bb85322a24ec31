/*
 * Makes folders and removes files, empty folders and whole trees, turning system errors into
 * Status or Result values. A tree removal opens the folder above the tree first and deletes by
 * name from that descriptor.
 */
#include "platform/folders.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/tree_removal.hpp"

namespace quarn {

namespace fs = std::filesystem;

Status make_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(Error(ec));
  return ok();
}

Status remove_tree(const fs::path& path, const BeforeEnteringFolder& hook) {
  fs::path named = path.lexically_normal();
  if (!named.has_filename()) named = named.parent_path();  // "a/b/"
  if (named.filename() == "." || named.filename() == "..")
    return fail(Error::io("not a path a removal may start from"));
  // A bare name such as "cache" has no parent, so it is looked up in the current folder.
  const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
  // The folders above are the caller's to name, links and all; only what
  // lies below `path` is held to its descriptors.
  linux_fs::OwnedFd holder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A missing parent means the tree is already gone, which counts as success.
  if (!holder.is_open()) return errno == ENOENT ? ok() : fail(Error::from_errno(errno));
  return linux_fs::remove_at(holder.get(), named.filename().c_str(), named, hook);
}

Result<bool> remove_entry(const fs::path& path) {
  std::error_code ec;
  const bool removed = fs::remove(path, ec);
  if (ec) return fail(Error(ec));
  return removed;
}

Status remove_empty_dir(const fs::path& path) {
  if (::rmdir(path.c_str()) != 0) return fail(Error::from_errno(errno));
  return ok();
}

}  // namespace quarn
