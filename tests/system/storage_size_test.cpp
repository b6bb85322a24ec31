// The measuring walk over trees made up in memory, where a loop costs
// nothing to build.

#include "system/storage_size.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

DirEntry file(std::string name, std::uint64_t size) {
  DirEntry e{std::move(name), {}};
  e.info.kind = FileKind::Regular;
  e.info.size = size;
  return e;
}

DirEntry folder(std::string name) {
  DirEntry e{std::move(name), {}};
  e.info.kind = FileKind::Directory;
  return e;
}

DirEntry link(std::string name, std::uint64_t target_length) {
  DirEntry e{std::move(name), {}};
  e.info.kind = FileKind::Symlink;
  e.info.size = target_length;
  return e;
}

// Folders by their last name, so a path may run through the same folder any
// number of times, as a bind mount lets it.
struct FakeDisk {
  struct Folder {
    std::uint64_t inode;
    std::vector<DirEntry> entries;
  };
  std::map<std::string, Folder> folders;
  std::vector<std::pair<std::string, Links>> asked;

  DirLister lister() {
    return [this](const fs::path& path, Links links) -> std::optional<DirListing> {
      asked.emplace_back(path.string(), links);
      // Far beyond any tree here: a walk that loops ends with a wrong sum.
      if (asked.size() > 10'000) return std::nullopt;
      auto it = folders.find(path.filename().string());
      if (it == folders.end()) return std::nullopt;
      DirListing listing;
      listing.self.kind = FileKind::Directory;
      listing.self.device = 7;
      listing.self.inode = it->second.inode;
      listing.entries = it->second.entries;
      return listing;
    };
  }
};

TEST(DirSizeWalk, AFolderReachedAgainBelowItselfIsWalkedOnce) {
  FakeDisk disk;
  disk.folders["instances"] = {1, {file("a.jar", 100), folder("world")}};
  disk.folders["world"] = {2, {file("level.dat", 10), folder("mnt")}};
  // `mnt` is `instances` mounted once more.
  disk.folders["mnt"] = disk.folders["instances"];
  EXPECT_EQ(dir_size_with("/data/instances", disk.lister()), 110u);
  EXPECT_EQ(disk.asked.size(), 3u);
}

TEST(DirSizeWalk, LinksCountTheirOwnSizeAndOnlyTheGivenFolderIsFollowed) {
  FakeDisk disk;
  disk.folders["instances"] = {1, {link("big", 9), folder("gone"), folder("pack")}};
  disk.folders["pack"] = {2, {file("mod.jar", 1000), link("up", 2)}};
  EXPECT_EQ(dir_size_with("/data/instances", disk.lister()), 1011u);
  // `gone` can't be listed and adds nothing; links are never listed.
  std::map<std::string, Links> asked(disk.asked.begin(), disk.asked.end());
  EXPECT_EQ(asked, (std::map<std::string, Links>{{"/data/instances", Links::Follow},
                                                 {"/data/instances/gone", Links::NoFollow},
                                                 {"/data/instances/pack", Links::NoFollow}}));
}

}  // namespace
}  // namespace quarn
