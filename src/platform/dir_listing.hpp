#pragma once
// One folder's entries with the facts of each, for walks that measure trees.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/fs.hpp"
#include "util/error.hpp"

namespace quarn {

struct DirListing {
  // The folder that was opened, which names it whatever path reached it: a
  // walk tells by it a folder it already went through (a bind mount).
  FileInfo self;
  std::vector<DirEntry> entries;  // each entry's own facts: a link is a Symlink
};

// The folders a walk has listed, told by what they are (device and inode)
// whatever path reached them: a bind mount of a parent shows that parent
// again below itself, and a walk that enters it again never ends.
class WalkedFolders {
 public:
  // True the first time a folder's own facts are given.
  bool first_visit(const FileInfo& folder) {
    return seen_.insert({folder.device, folder.inode}).second;
  }

 private:
  struct Id {
    std::uint64_t device, inode;
    bool operator==(const Id&) const = default;
  };
  struct IdHash {
    std::size_t operator()(const Id& id) const {
      return std::hash<std::uint64_t>{}(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
  };
  std::unordered_set<Id, IdHash> seen_;
};

// Lists the folder at `path`. No entry is followed or opened: its facts are
// those of the name itself, with sizes as the file claims them (a link's is
// the length of its target text). An entry that vanishes or can't be looked
// at is left out, and a read error part way ends the list with what was read.
// With Links::NoFollow a link at `path` itself is refused, so a folder that a
// link replaced after its parent was listed is never entered. Io when the
// folder can't be opened ("Not a directory" for a file or a FIFO, which is
// never waited on, and for a link with Links::NoFollow). Blocks on the disk.
Result<DirListing> list_dir(const std::filesystem::path& path, Links links);
// The folder `relative` below the open folder `root` (`root` itself for an
// empty path), reached as open_folder_below reaches it, listed as list_dir
// lists: a walk that opened its top once reads every folder from it. Io when
// a name on the way is a link.
Result<DirListing> list_dir_below(const FileHandle& root, const std::filesystem::path& relative);
// list_dir for a walk whose result must be whole (a backup) or say that it
// is not: an entry that can't be looked at (one removed since the folder was
// read included) or a read that fails part way fails the listing with that
// error.
Result<DirListing> list_dir_whole(const std::filesystem::path& path, Links links);

}  // namespace quarn
