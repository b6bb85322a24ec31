/*
 * Checks the path from raw pixels to saved memory files: size arithmetic, box averaging, JPEG
 * encoding, and the image, thumbnail and JSON record that end up side by side. Synthetic gradients
 * stand in for window grabs, so most tests need no game window; the last one asks for the test
 * process's own window and expects none. The thumbnail is made from the already reduced image
 * rather than from the source. A missing or unencodable picture still leaves a record, while a
 * failed file write returns an Io error and leaves none.
 */
#include "capture/screenshot.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <unistd.h>

#include "capture/downscale.hpp"
#include "capture/jpeg.hpp"
#include "commands/contexts.hpp"
#include "memories/memories_folder.hpp"
#include "support/jpeg_facts.hpp"
#include "support/test_state.hpp"
#include "util/text.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing::jpeg_facts;
using testing::read_text;
using testing::write_text;

// A picture whose pixels change across it, alpha 255.
Picture gradient(std::uint32_t w, std::uint32_t h) {
  // Four bytes a pixel; widening w first keeps the product out of 32-bit arithmetic.
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.bgra[(std::size_t{y} * w + x) * 4];
      // The casts wrap at 256, so column 256 starts again at 0. The wide pictures therefore repeat
      // the pattern instead of saturating.
      px[0] = static_cast<std::uint8_t>(x);
      px[1] = static_cast<std::uint8_t>(y);
      px[2] = static_cast<std::uint8_t>(x ^ y);
      px[3] = 255;
    }
  return p;
}

// The longer side is capped and the other scaled with its fraction cut off, but never below 1
// unless the picture is empty. 1000x3000 gives 1000 * 2560 / 3000 = 853, then 853 * 640 / 2560 =
// 213. For 5000x1 the second step would give 0.25, which is held at 1.
TEST(Downscale, ImageAndThumbnailSizes) {
  struct Case {
    PictureSize client, image, thumb;
  };
  const std::vector<Case> cases = {
      {{3840, 2160}, {2560, 1440}, {640, 360}},
      {{2560, 1440}, {2560, 1440}, {640, 360}},
      {{600, 400}, {600, 400}, {600, 400}},
      {{1000, 3000}, {853, 2560}, {213, 640}},
      {{3000, 1}, {2560, 1}, {640, 1}},
      {{3000, 100}, {2560, 85}, {640, 21}},
      {{0, 0}, {0, 0}, {0, 0}},
      {{5000, 1}, {2560, 1}, {640, 1}},
  };
  for (const Case& c : cases) {
    const PictureSize image = downscaled_size(c.client, 2560);
    EXPECT_EQ(image, c.image) << c.client.width;
    // The thumbnail starts from the computed image size, so any rounding of the first step carries
    // into the second.
    EXPECT_EQ(downscaled_size(image, 640), c.thumb) << c.client.width;
  }
  // The pictures themselves, on the smaller of them.
  for (PictureSize client : {PictureSize{3000, 100}, PictureSize{600, 400}, PictureSize{3000, 1}}) {
    const Picture source = gradient(client.width, client.height);
    const Picture image = downscale_rgba(source, 2560);
    const Picture thumb = downscale_rgba(image, 640);
    EXPECT_EQ((PictureSize{thumb.width, thumb.height}),
              downscaled_size(downscaled_size(client, 2560), 640));
    // The buffer has to shrink with the dimensions, with no padding between rows.
    EXPECT_EQ(thumb.bgra.size(), std::size_t{thumb.width} * thumb.height * 4);
    // 600x400 is under both limits, so two passes must return the same pixels, not merely the same
    // size.
    if (client.width == 600) {
      EXPECT_EQ(thumb, source) << "a fitting picture stays as it is";
    }
  }
}

TEST(Downscale, EachByteIsTheTruncatedMeanOfItsBox) {
  // Channel by channel: 1,2,2,2 gives 7/4 → 1; the other bytes keep their
  // place in the pixel.
  Picture p{2, 2, {1, 10, 200, 255, 2, 20, 201, 255, 2, 30, 202, 255, 2, 40, 204, 255}};
  // The second channel is 100/4 = 25, the third 807/4 = 201.75, cut to 201.
  EXPECT_EQ(downscale_rgba(p, 1), (Picture{1, 1, {1, 25, 201, 255}}));
  // 3 → 2 columns: boxes [0,1) and [1,3).
  Picture row{3, 1, {9, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}};
  // The second box holds 1 and 4, whose mean 2.5 is cut to 2.
  EXPECT_EQ(downscale_rgba(row, 2), (Picture{2, 1, {9, 0, 0, 0, 2, 0, 0, 0}}));
}

TEST(Jpeg, QualityNinetyKeepsFullColourAndEightyTwoHalvesIt) {
  const Picture p = gradient(64, 48);
  auto full = encode_jpeg(p, 90, ChromaSampling::Full);
  auto half = encode_jpeg(p, 82, ChromaSampling::Half);
  ASSERT_TRUE(full && half);
  auto full_facts = jpeg_facts(*full), half_facts = jpeg_facts(*half);
  ASSERT_TRUE(full_facts && half_facts);
  EXPECT_EQ(full_facts->subsampling, TJSAMP_444);
  EXPECT_EQ(half_facts->subsampling, TJSAMP_420);
  EXPECT_EQ(std::pair(full_facts->width, full_facts->height), std::pair(64, 48));

  // An empty picture is refused, and so is a buffer that doesn't match its dimensions: 4x4 needs
  // 64 bytes and gets 10.
  EXPECT_FALSE(encode_jpeg(Picture{}, 90, ChromaSampling::Full));
  EXPECT_FALSE(encode_jpeg(Picture{4, 4, std::vector<std::uint8_t>(10)}, 90, ChromaSampling::Full));
}

// The image, thumb and clip paths are left unset, so whatever a test finds there was filled in by
// the save.
Memory sample(std::string id) {
  Memory m;
  m.id = std::move(id);
  m.at = 1700000000000;
  m.instance_id = "i";
  m.instance_name = "I";
  m.game_version = "1.21";
  m.loader = "vanilla";
  m.category = "mob";
  m.title = m.advancement = "The Warden";
  return m;
}

TEST(Screenshot, PictureThumbnailAndRecordBesideEachOther) {
  testing::TempDir dir;
  const fs::path folder = dir / "data" / "memories";
  // Wider than 2560 so that the saved image has to be reduced: 200 * 2560 / 2600 = 196.9, cut to
  // 196, and the thumbnail gets 196 / 4 = 49 rows.
  const Picture shot = gradient(2600, 200);
  auto saved = save_screenshot(folder, sample("m1"), &shot);
  ASSERT_TRUE(saved) << saved.error().display();
  EXPECT_EQ(saved->image, path_text(folder / "m1.jpg"));
  EXPECT_EQ(saved->thumb, path_text(folder / "m1.thumb.jpg"));
  EXPECT_FALSE(saved->clip);
  auto image = jpeg_facts(read_text(folder / "m1.jpg"));
  auto thumb = jpeg_facts(read_text(folder / "m1.thumb.jpg"));
  ASSERT_TRUE(image && thumb);
  EXPECT_EQ((std::tuple(image->width, image->height, image->subsampling)),
            (std::tuple(2560, 196, int(TJSAMP_444))));
  EXPECT_EQ((std::tuple(thumb->width, thumb->height, thumb->subsampling)),
            (std::tuple(640, 49, int(TJSAMP_420))));
  // The record on disk must equal the returned memory, paths included. An unfound record becomes
  // an empty Memory, which fails the comparison instead of dereferencing nothing.
  EXPECT_EQ(find_memory(folder, "m1").value_or(Memory{}), *saved);

  // No picture: the record alone.
  auto bare = save_screenshot(folder, sample("m2"), nullptr);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->image || bare->thumb);
  EXPECT_TRUE(fs::exists(folder / "m2.json"));
  EXPECT_FALSE(fs::exists(folder / "m2.jpg"));

  // A picture the encoder refuses is left out, the record still kept.
  const Picture broken{8, 8, std::vector<std::uint8_t>(3)};
  auto kept = save_screenshot(folder, sample("m3"), &broken);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->image);
  EXPECT_TRUE(fs::exists(folder / "m3.json"));
}

TEST(Screenshot, AFileThatCannotBeWrittenEndsItWithoutARecord) {
  testing::TempDir dir;
  const fs::path folder = dir / "memories";
  const Picture shot = gradient(32, 32);
  // The thumbnail's name is taken by a folder: the image stays, no record.
  fs::create_directories(folder / "m1.thumb.jpg" / "x");
  auto failed = save_screenshot(folder, sample("m1"), &shot);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  // The image surviving shows that it is written before the thumbnail; the record comes after
  // both, so it can't name a picture that failed to be written.
  EXPECT_TRUE(fs::exists(folder / "m1.jpg"));
  EXPECT_FALSE(fs::exists(folder / "m1.json"));

  // The folder's place is taken by a file.
  write_text(dir / "blocked", "");
  // A regular file can't have children, so creating the memories folder itself fails.
  auto no_folder = save_screenshot(dir / "blocked" / "memories", sample("m2"), &shot);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().kind(), ErrorKind::Io);
}

TEST(Screenshot, AGameWithoutAWindowStillGetsItsRecord) {
  testing::TestApp app(false);
  // The test process shows no window of its own.
  auto saved =
      capture_screenshot(sample("m1"), folders(*app.state), static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved->image || saved->thumb);
  EXPECT_TRUE(fs::exists(memories_dir(folders(*app.state)) / "m1.json"));
}

}  // namespace
}  // namespace quarn
