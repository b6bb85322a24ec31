// The title-screen panorama through the headless runner: faces out of the
// newest jar into the cache, then from the cache without touching the jar.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/invoke_session.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::InvokeSession;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

std::string panorama_face(int i) {
  return "assets/minecraft/textures/gui/title/background/panorama_" + std::to_string(i) + ".png";
}

// A client jar whose faces read "{tag}-{i}", written `age` ago.
void put_jar(const fs::path& file, const std::string& tag, std::chrono::hours age) {
  std::vector<std::pair<std::string, std::string>> entries{{"net/minecraft/Main.class", "x"}};
  for (int i = 0; i < 6; ++i) entries.push_back({panorama_face(i), tag + "-" + std::to_string(i)});
  write_text(file, make_zip(entries));
  fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(PanoramaFlow, NewestJarFirstThenTheCacheWhateverTheJarHolds) {
  TempDir home;
  const fs::path data = home / "app.quarn.launcher";
  const fs::path versions = data / "versions";
  // By age, not by version number; a folder without a jar of its own name
  // (a loader profile beside the jar it refers to) is never chosen, however
  // new the jar inside it.
  put_jar(versions / "1.21.4" / "1.21.4.jar", "old", std::chrono::hours(48));
  put_jar(versions / "1.8.9" / "1.8.9.jar", "new", std::chrono::hours(2));
  put_jar(versions / "fabric-loader-1.21.4" / "client.jar", "loader", std::chrono::hours(0));

  InvokeSession session({}, {"XDG_DATA_HOME=" + home.path().string()});
  const fs::path cached = data / "cache" / "panorama" / "1.8.9";
  Value expected = Value::array();
  for (int i = 0; i < 6; ++i)
    expected.push_back((cached / ("panorama_" + std::to_string(i) + ".png")).string());

  Value first = session.call(1, "panorama");
  ASSERT_EQ(first["ok"], true) << session.raw();
  EXPECT_EQ(first["value"], expected);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(read_text(expected[i].get<std::string>()), "new-" + std::to_string(i));

  // The faces stand in for the jar once all six are there.
  write_text(versions / "1.8.9" / "1.8.9.jar", "not a zip any more");
  Value again = session.call(2, "panorama");
  EXPECT_EQ(again["ok"], true) << session.raw();
  EXPECT_EQ(again["value"], expected);

  // One face gone: the jar is read again, and now it fails.
  fs::remove(expected[3].get<std::string>());
  Value broken = session.call(3, "panorama");
  EXPECT_EQ(broken["ok"], false);
  EXPECT_TRUE(broken["error"].get<std::string>().starts_with("Archive error: ")) << broken;
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace quarn
