#pragma once
// Removing a folder's tree through descriptors: each name is looked at and
// removed relative to the open folder that holds it, and each folder below
// is opened from its parent without following a link. Whatever is put at a
// name meanwhile (a link to the player's files, most of all), the removal
// never leaves the tree it opened: a link is removed as a link.

#include <filesystem>
#include <string_view>

#include "platform/folders.hpp"
#include "util/error.hpp"

namespace quarn::linux_fs {

// A descriptor that closes itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& o) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens the folder `name` of the open folder `parent` as a folder, never
// through a link: -1 with errno ELOOP or ENOTDIR when a link (or anything
// but a folder) is there.
OwnedFd open_folder_at(int parent, const char* name);

// Removes everything in the open folder `dir` (`shown` is its path, for the
// hook), depth first, but the entry named `keep` (when not empty). Goes on
// past a failure; the first is returned.
Status empty_folder_at(int dir, const std::filesystem::path& shown, std::string_view keep,
                       const BeforeEnteringFolder& hook);

// Removes the entry `name` of the open folder `parent`: a folder with
// everything in it, anything else (a link included) as itself. Nothing there
// is no failure.
Status remove_at(int parent, const char* name, const std::filesystem::path& shown,
                 const BeforeEnteringFolder& hook);

// Removes the folder `name` of `parent`, once emptied through `dir`, only
// while the name still holds that very folder: a folder put in its place
// stays.
Status remove_emptied_folder(int parent, const char* name, int dir);

}  // namespace quarn::linux_fs
