#pragma once
// Whether the system's package manager installed a file: a program it owns
// is updated by the package manager, never replaced in place.

#include <filesystem>
#include <optional>
#include <string>

namespace quarn {

// Where the package manager keeps its lists of the files each package
// installed: dpkg's, one "<package>[:<arch>].list" per package.
std::filesystem::path package_lists_dir();

// The name of the package whose list in `lists_dir` holds `file`, or none
// (also when there are no lists). A listed path counts when it is the same
// file, links resolved, so "/bin/quarn" on a system whose /bin is a link to
// /usr/bin owns "/usr/bin/quarn". Blocks on the disk: reads every list.
std::optional<std::string> owning_package(const std::filesystem::path& file,
                                          const std::filesystem::path& lists_dir);

}  // namespace quarn
