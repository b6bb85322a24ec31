/*
 * Turns a dropped URI list into local file paths and checks the JSON of the drop event made from
 * them.
 */
#include "ui/window_events.hpp"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(FileDrop, TheUriListGivesTheLocalFiles) {
  // Comments, web links, other hosts, names with a NUL byte and empty lines are left out;
  // localhost counts as local.
  auto paths = paths_of_uri_list(
      "# dragged\r\nfile:///home/me/My%20Mod.jar\r\nfile://localhost/tmp/a.zip\r\n"
      "https://example.org/x.jar\r\nfile://otherhost/x.jar\r\nfile:///bad%00name\r\n\r\n");
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/home/me/My Mod.jar", "/tmp/a.zip"}));
  EXPECT_EQ(
      json::text_of(file_drop("drop", paths, 3, 45)),
      R"({"type":"drop","paths":["/home/me/My Mod.jar","/tmp/a.zip"],"position":{"x":3,"y":45}})");
}

}  // namespace
}  // namespace quarn
