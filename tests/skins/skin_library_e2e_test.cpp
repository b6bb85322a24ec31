// The skin library's five commands through the headless runner, on a data
// folder of the test's own.

#include <gtest/gtest.h>

#include "support/invoke_session.hpp"
#include "support/png_header.hpp"
#include "support/temp_dir.hpp"
#include "support/test_png.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

using testing::png_header;

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Runs one runner process through the life of two skins: it adds one from a file and one from a
// data URL, lists both, renames the first, deletes the second and lists again. The ids in the two
// add replies feed the later commands, so the order of calls matters. Replies are checked together
// with the files on disk, which XDG_DATA_HOME places under the temporary folder.
TEST(SkinLibraryRunner, AddListRenameAndDelete) {
  TempDir home;
  const fs::path skins = home / "app.quarn.launcher" / "skins";
  InvokeSession session({}, {"XDG_DATA_HOME=" + home.path().string()});

  const std::string picked_bytes = testing::solid_png(64, 32, 0x336699ff);
  write_text(home / "picked.png", picked_bytes);
  Value picked = session.ok(
      "import_skin",
      {{"path", (home / "picked.png").string()}, {"name", "  Picked  "}, {"model", "slim"}});
  Value found =
      session.ok("save_found_skin",
                 {{"name", "Notch's skin"},
                  {"model", "classic"},
                  {"dataUrl", "data:image/png;base64," + base64_encode(png_header(64, 64))}});
  const std::string picked_id = picked["id"];
  EXPECT_EQ(read_text(skins / (picked_id + ".png")), picked_bytes);

  // The runner prints the reply as the program wrote it: keys in order.
  session.ok("list_skins");
  // The found skin was added last and so comes first. The expected text stops after the second
  // skin's name, hence starts_with below; that name also shows that "  Picked  " was stored
  // without its outer spaces.
  const std::string line = "[{\"id\":\"" + found["id"].get<std::string>() +
                           "\",\"name\":\"Notch's skin\",\"model\":\"classic\",\"addedAt\":" +
                           std::to_string(found["addedAt"].get<std::int64_t>()) +
                           ",\"dataUrl\":\"data:image/png;base64," +
                           base64_encode(png_header(64, 64)) + "\"},{\"id\":\"" + picked_id +
                           "\",\"name\":\"Picked\"";
  EXPECT_TRUE(session.printed(session.last_id()).starts_with(line)) << session.raw();

  EXPECT_TRUE(session.ok("update_skin", {{"id", picked_id}, {"name", "Mine"}, {"model", "classic"}})
                  .is_null());
  EXPECT_TRUE(session.ok("delete_skin", {{"id", found["id"]}}).is_null());
  Value rows = session.ok("list_skins", Value::object());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Mine");
  EXPECT_EQ(rows[0]["model"], "classic");
  EXPECT_EQ(rows[0]["dataUrl"], "data:image/png;base64," + base64_encode(picked_bytes));

  // The row went with the delete above, so a rename of the same id is refused, and its picture
  // must be gone from the folder too.
  EXPECT_EQ(session.refused("update_skin", {{"id", found["id"]}, {"name", "x"}, {"model", "slim"}}),
            "Skin not found");
  EXPECT_FALSE(fs::exists(skins / (found["id"].get<std::string>() + ".png")));
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
