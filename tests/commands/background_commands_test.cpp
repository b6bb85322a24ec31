/*
 * Drives import_background through a test app and compares each reply with what lands in the
 * backgrounds folder. The fixture is built anew for each test, so the count of stored files starts
 * at zero every time. A reply is kept whole, since a refusal is checked by its text and a success
 * by the path it returns.
 */
#include <gtest/gtest.h>

#include "support/test_state.hpp"
#include "util/hash.hpp"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

struct ImportBackground : ::testing::Test {
  TestApp app{false};
  fs::path backgrounds = app.state->data_dir / "backgrounds";

  Reply import(const fs::path& file) {
    return app.invoke("import_background", Value{{"path", file.string()}});
  }
  // The error_code form yields an end iterator when the folder doesn't exist, so nothing stored
  // yet counts as 0 instead of throwing.
  std::size_t stored() {
    std::error_code ec;
    return std::distance(fs::directory_iterator(backgrounds, ec), fs::directory_iterator());
  }
};

TEST_F(ImportBackground, ExtensionDecidesBeforeAnythingIsRead) {
  // None of these files exists: a refused name never gets as far as the read.
  for (const char* name : {".png", "photo", "photo.", "photo.gif", "photo.png.txt", "dir.png/x"}) {
    Reply r = import(app.dir / "missing" / name);
    EXPECT_FALSE(r.ok) << name;
    // An attempted read of these paths would answer "File error: " instead, so this exact text
    // shows which check came first.
    EXPECT_EQ(r.json, R"("Choose a PNG, JPG or WebP image.")") << name;
  }
  EXPECT_EQ(stored(), 0u);
}

TEST_F(ImportBackground, StoresTheCopyUnderItsDigestWithTheExtensionLowerCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.JPEG", "jpeg"}, {"a.b.PnG", "png"}, {"x.jpg", "jpg"}, {"notes.webp", "webp"}};
  for (const auto& [name, ext] : cases) {
    const std::string content = std::string("content of ") + name;  // not a picture at all
    write_text(app.dir / name, content);
    Reply r = import(app.dir / name);
    ASSERT_TRUE(r.ok) << name << ": " << r.json;
    // The source name survives only as its lower-cased last extension: "a.b.PnG" becomes the
    // digest plus ".png".
    const fs::path expected = backgrounds / (sha1_hex(content) + "." + ext);
    EXPECT_EQ(Value::parse(r.json), expected.string());
    EXPECT_EQ(read_text(expected), content);
  }
}

TEST_F(ImportBackground, SamePictureTwiceGivesOneFile) {
  write_text(app.dir / "a.png", "same");
  write_text(app.dir / "b.png", "same");
  Reply first = import(app.dir / "a.png");
  Reply second = import(app.dir / "b.png");
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(first.json, second.json);
  EXPECT_EQ(stored(), 1u);
}

TEST_F(ImportBackground, TwentyFiveMegabytesIsTheLastSizeAccepted) {
  // 25 * 1024 * 1024 bytes. The file one byte longer has other content and so another digest; had
  // it been kept, stored() would give 2.
  const std::size_t limit = 26'214'400;
  write_text(app.dir / "edge.png", std::string(limit, 'x'));
  EXPECT_TRUE(import(app.dir / "edge.png").ok);
  write_text(app.dir / "over.png", std::string(limit + 1, 'x'));
  Reply over = import(app.dir / "over.png");
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.json, R"("That image is larger than 25 MB.")");
  EXPECT_EQ(stored(), 1u);
}

TEST_F(ImportBackground, UnreadableFileIsAFileError) {
  // The extension is accepted here, so the failure comes from the read itself.
  Reply r = import(app.dir / "gone.png");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(Value::parse(r.json).get<std::string>().starts_with("File error: ")) << r.json;
}

}  // namespace
}  // namespace quarn
