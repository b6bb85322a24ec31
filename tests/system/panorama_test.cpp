// Choosing the version and taking its faces out, and what makes it fail.

#include "system/panorama.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/temp_dir.hpp"
#include "support/zip_entries.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string face_entry(int i) {
  return "assets/minecraft/textures/gui/title/background/panorama_" + std::to_string(i) + ".png";
}

Entries faces(const std::string& tag) {
  Entries entries;
  for (int i = 0; i < 6; ++i) entries.push_back({face_entry(i), tag + std::to_string(i)});
  return entries;
}

// The zip with the uncompressed size of `entry` stated as `size` in both its
// headers, its data unchanged.
std::string with_stated_size(std::string zip, const std::string& entry, std::uint32_t size) {
  auto patch = [&](const std::string& signature, std::size_t name_at, std::size_t size_at) {
    for (std::size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 1)) {
      if (zip.compare(at + name_at, entry.size(), entry) != 0) continue;
      for (int i = 0; i < 4; ++i) zip[at + size_at + i] = static_cast<char>(size >> (8 * i));
    }
  };
  patch(std::string("PK\x03\x04", 4), 30, 22);
  patch(std::string("PK\x01\x02", 4), 46, 24);
  return zip;
}

class Panorama : public ::testing::Test {
 public:  // the cases' arrangements reach it
  TempDir dir;
  fs::path game = dir / "game";
  fs::path cache = dir / "cache";

  void put_jar(const std::string& version, const std::string& bytes, std::chrono::hours age) {
    const fs::path jar = game / "versions" / version / (version + ".jar");
    write_text(jar, bytes);
    fs::last_write_time(jar, fs::file_time_type::clock::now() - age);
  }
  std::string error() {
    auto got = panorama_faces(game, cache);
    return got ? "no error" : got.error().display();
  }
  std::size_t files_in_cache() {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(cache, ec)) n += e.is_regular_file();
    return n;
  }
};

TEST_F(Panorama, Failures) {
  struct Case {
    const char* what;
    std::function<void(Panorama&)> arrange;
    std::string error;
  } cases[] = {
      {"no versions folder", [](Panorama&) {}, "NO_VERSION"},
      {"an empty versions folder", [](Panorama& t) { fs::create_directories(t.game / "versions"); },
       "NO_VERSION"},
      {"only folders without a jar of their own name",
       [](Panorama& t) { write_text(t.game / "versions" / "a" / "b.jar", make_zip(faces("b"))); },
       "NO_VERSION"},
      // The older jar has faces; only the newest counts.
      {"the newest jar lacks a face",
       [](Panorama& t) {
         t.put_jar("1.20", make_zip(faces("a")), std::chrono::hours(9));
         Entries five = faces("b");
         five.pop_back();
         t.put_jar("b1.7", make_zip(five), std::chrono::hours(1));
       },
       "NO_PANORAMA"},
      {"the newest jar is no zip",
       [](Panorama& t) { t.put_jar("1.20", "plain text", std::chrono::hours(1)); },
       "Archive error: Not a zip archive"},
  };
  for (const auto& c : cases) {
    fs::remove_all(game);
    c.arrange(*this);
    EXPECT_EQ(error(), c.error) << c.what;
  }
}

TEST_F(Panorama, EqualTimesKeepTheListingOrderAndAMissingFaceRedoesAll) {
  put_jar("a", make_zip(faces("a")), std::chrono::hours(1));
  put_jar("b", make_zip(faces("b")), std::chrono::hours(1));
  const fs::path jar_b = game / "versions" / "b" / "b.jar";
  fs::last_write_time(jar_b, fs::last_write_time(game / "versions" / "a" / "a.jar"));
  std::string first_listed;
  for (const auto& e : fs::directory_iterator(game / "versions")) {
    first_listed = e.path().filename().string();
    break;
  }
  auto got = panorama_faces(game, cache);
  ASSERT_TRUE(got) << got.error().display();
  ASSERT_EQ(got->size(), 6u);
  EXPECT_EQ((*got)[0], cache / "panorama" / first_listed / "panorama_0.png");

  // A face edited by hand stays while all six are there; one deleted brings
  // all six back from the jar.
  write_text((*got)[1], "edited");
  fs::remove((*got)[4]);
  ASSERT_TRUE(panorama_faces(game, cache));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(read_text((*got)[static_cast<std::size_t>(i)]), first_listed + std::to_string(i));
}

// A face is held whole before it is written, so its size is capped: one past
// the cap is refused and nothing of it reaches the cache.
TEST_F(Panorama, AFacePastTheCapIsRefusedAndNotWritten) {
  for (std::uint64_t size : {kPanoramaFaceCap, kPanoramaFaceCap + 1}) {
    fs::remove_all(cache);
    Entries entries = faces("x");
    entries[2].second.assign(size, '\0');  // deflates to a few KiB
    put_jar("1.20", make_zip(entries), std::chrono::hours(1));
    auto got = panorama_faces(game, cache);
    if (size == kPanoramaFaceCap) {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_EQ(fs::file_size((*got)[2]), size);
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().display(), "Archive error: " + face_entry(2) + " is larger than 32 MiB");
    // Faces 0 and 1 came before it; nothing of face 2, not even a temporary.
    EXPECT_EQ(files_in_cache(), 2u);
  }
}

// The directory's word and the bytes are each held to the cap.
TEST_F(Panorama, AFaceStatedOtherwiseThanItHoldsIsHeldToTheCapBothWays) {
  Entries large = faces("x");
  large[0].second.assign(kPanoramaFaceCap + 1, '\0');
  struct Case {
    const char* what;
    std::string jar;
    std::string error;
  } cases[] = {
      {"small, stated large", with_stated_size(make_zip(faces("x")), face_entry(0), 64u << 20),
       "Archive error: " + face_entry(0) + " is larger than 32 MiB"},
      // The reader hands on nothing past the stated size.
      {"large, stated small", with_stated_size(make_zip(large), face_entry(0), 16),
       "File error: " + face_entry(0) + " holds more than the 16 bytes it states"},
  };
  for (const auto& c : cases) {
    fs::remove_all(cache);
    put_jar("1.20", c.jar, std::chrono::hours(1));
    EXPECT_EQ(error(), c.error) << c.what;
    EXPECT_EQ(files_in_cache(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace quarn
