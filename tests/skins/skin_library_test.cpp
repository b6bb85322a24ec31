// The skin library through the router, as the UI calls it, on a data folder
// of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "commands/contexts.hpp"
#include "skins/library.hpp"
#include "support/png_header.hpp"
#include "support/test_png.hpp"
#include "support/test_state.hpp"
#include "util/base64.hpp"

namespace quarn {
namespace {

using testing::error_text;

using testing::png_header;

namespace fs = std::filesystem;
using json::Value;
using testing::read_text;
using testing::TestApp;
using testing::write_text;

// Gives each test a fresh app with its own data folder and sends commands through the router, then
// compares three views of the result: the reply, the listing, and the files under the skins
// folder. Helpers either run a command or read the disk directly, so a test can tell a row that is
// hidden from one that is gone. Tests also write the index and images by hand to set up states the
// commands would not produce. Members are initialised in order, each path being built from the one
// before it, so their declaration order must stay.
struct SkinLibraryTest : ::testing::Test {
  TestApp app{false};
  fs::path skins = app.state->data_dir / "skins";
  fs::path index = skins / "index.json";
  int files_made = 0;

  // The counter gives each call a new source file, picked-0.png, then picked-1.png, so that one
  // test can import several times. The source lies outside the skins folder and is not counted by
  // images().
  Reply import(const std::string& bytes, const std::string& name = "Steve",
               const std::string& model = "classic") {
    const fs::path file = app.dir / ("picked-" + std::to_string(files_made++) + ".png");
    write_text(file, bytes);
    return app.invoke("import_skin", {{"path", file.string()}, {"name", name}, {"model", model}});
  }
  // EXPECT is used because ASSERT can't return from a function with a result. A failed import is
  // reported here and yields a null value, and the test goes on with it.
  Value imported(const std::string& name = "Steve", const std::string& model = "classic") {
    Reply r = import(testing::skin_png(0x336699ff, 0xffcc99ff), name, model);
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? Value::parse(r.json) : Value();
  }
  Reply found(const std::string& data_url) {
    return app.invoke("save_found_skin",
                      {{"name", "Found"}, {"model", "slim"}, {"dataUrl", data_url}});
  }
  Value list() { return app.ok("list_skins"); }
  Value stored() { return Value::parse(read_text(index)); }
  // A missing folder sets ec and gives an empty range, so the result is then empty. Directory
  // order is unspecified: compare several copies by position only if their texts are equal.
  std::vector<std::string> kept_aside() {
    std::vector<std::string> texts;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(skins, ec))
      if (e.path().filename().string().starts_with("index.json.corrupt-"))
        texts.push_back(read_text(e.path()));
    return texts;
  }
  // Counts the .png files on disk whether or not a row names them, so orphans are included.
  std::size_t images() {
    std::error_code ec;
    return std::ranges::count_if(fs::directory_iterator(skins, ec), fs::directory_iterator(),
                                 [](const auto& e) { return e.path().extension() == ".png"; });
  }
};

TEST_F(SkinLibraryTest, FirstImportMakesTheFolderTheImageAndTheIndex) {
  EXPECT_EQ(list(), Value::array());
  EXPECT_FALSE(fs::exists(skins)) << "listing writes nothing";

  const std::string bytes = testing::solid_png(64, 32, 0x336699ff);
  Reply r = import(bytes, "Steve", "slim");
  ASSERT_TRUE(r.ok) << r.json;
  // An id is 32 lowercase hex digits, 12 + 1 + 3 + 1 + 15, with the fixed 4 and the 8, 9, a or b
  // of a random UUID written without dashes. The groups capture id, time and data URL.
  static const std::regex view(
      R"re(\{"id":"([0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15})","name":"Steve","model":"slim",)re"
      R"re("addedAt":(\d+),"dataUrl":"([^"]*)"\})re");
  std::smatch m;
  // The match keeps iterators into r.json, so r must stay alive and unchanged while m is read.
  ASSERT_TRUE(std::regex_match(r.json, m, view)) << r.json;
  const std::string id = m[1];
  EXPECT_EQ(m[3], "data:image/png;base64," + base64_encode(bytes));

  EXPECT_EQ(read_text(skins / (id + ".png")), bytes);
  // The index holds no data URL; the picture lives only in its own file. The time must have the
  // same digits as in the reply, and the text ends without a newline.
  EXPECT_EQ(read_text(index), "[\n  {\n    \"id\": \"" + id +
                                  "\",\n    \"name\": \"Steve\",\n    \"model\": \"slim\",\n"
                                  "    \"addedAt\": " +
                                  std::string(m[2]) + "\n  }\n]");
  EXPECT_EQ(list(), Value::parse("[" + r.json + "]"));
}

TEST_F(SkinLibraryTest, OnlyAWhole64By64Or64By32PngIsAdded) {
  const std::string not_png = "That file isn't a PNG image.";
  std::string wrong_chunk = png_header(64, 64);
  // Bytes 12 to 15 of a PNG hold the first chunk's type. The size fields after them still say
  // 64×64, so the type alone causes the refusal.
  wrong_chunk.replace(12, 4, "IDAT");
  const std::string whole = testing::solid_png(64, 64, 0x336699ff);
  std::string flipped = whole;
  flipped[flipped.size() / 2] ^= 0x01;  // a chunk whose checksum no longer holds
  // A bare 128×128 header gets the size message while a bare 64×64 one is called no PNG, so
  // dimensions are judged before completeness. The cuts follow the format: 23 bytes lose the last
  // byte of the height, 33 end just after the header chunk, and dropping 12 removes the closing
  // IEND chunk. The JPEG bytes need an explicit length because they contain zeros.
  const std::pair<std::string, std::string> refused[] = {
      {png_header(128, 128),
       "Minecraft skins must be 64×64 or 64×32 pixels; this image is 128×128."},
      {png_header(32, 64), "Minecraft skins must be 64×64 or 64×32 pixels; this image is 32×64."},
      {png_header(64, 65), "Minecraft skins must be 64×64 or 64×32 pixels; this image is 64×65."},
      {png_header(64, 64).substr(0, 23), not_png},
      {std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xdb\0\x43", 24),
       not_png},
      {wrong_chunk, not_png},
      {"", not_png},
      // A header alone, or a picture cut short after it, is no picture.
      {png_header(64, 64), not_png},
      {png_header(64, 32).substr(0, 24), not_png},
      {whole.substr(0, 33), not_png},
      {whole.substr(0, whole.size() - 12), not_png},
      {flipped, not_png},
  };
  for (const auto& [bytes, message] : refused) EXPECT_EQ(error_text(import(bytes)), message);
  EXPECT_FALSE(fs::exists(skins)) << "a refused skin writes nothing";

  for (const std::string& bytes : {whole, testing::solid_png(64, 32, 0x11223344)})
    EXPECT_TRUE(import(bytes).ok);
  EXPECT_EQ(list().size(), 2u);
}

// A file over 1 MiB is refused by its size, before it is read; a library
// image over it (put there by another hand) is left out of the listing.
TEST_F(SkinLibraryTest, FilesOverAMebibyteAreNeitherImportedNorListed) {
  const std::string whole = testing::solid_png(64, 64, 0x336699ff);
  // Zeros pad the picture to exactly 1,048,576 bytes, the largest size accepted; one more byte is
  // refused below.
  const std::string at_cap = whole + std::string((1 << 20) - whole.size(), '\0');
  EXPECT_TRUE(import(at_cap).ok) << "what follows the picture's end is kept as it is";
  EXPECT_EQ(error_text(import(at_cap + "x")), "That file is too big to be a Minecraft skin.");
  EXPECT_EQ(images(), 1u);

  Value grown = imported("Grown");
  // The row stays in the index while its image grows one byte past the cap, so the listing must
  // drop this skin and still show the other.
  write_text(skins / (grown["id"].get<std::string>() + ".png"), at_cap + "x");
  const Value listed = list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0]["id"], grown["id"]);
}

TEST_F(SkinLibraryTest, NamesAreTrimmedAndCutOnAddButKeptWholeOnRename) {
  // 60 characters of 1, 2, 3 and 4 bytes: the cut counts characters.
  std::string sixty;
  // Each round adds 4 characters in 10 bytes, so 15 rounds make 60 characters in 150 bytes. The 12
  // rounds below make 48 characters in 120 bytes, the longest name an add keeps.
  for (int i = 0; i < 15; ++i) sixty += "a\u00e9\u20ac\U0001F600";
  std::string forty_eight;
  for (int i = 0; i < 12; ++i) forty_eight += "a\u00e9\u20ac\U0001F600";

  // The ideographic and no-break spaces are trimmed like ASCII blanks; nothing is left, so the
  // default name is used.
  EXPECT_EQ(imported(" \t\u3000\u00a0 ")["name"], "Untitled skin");
  EXPECT_EQ(imported("\u2003 Alex\u00a0")["name"], "Alex");
  Value long_one = imported(sixty);
  EXPECT_EQ(long_one["name"], forty_eight);
  // The model must match "slim" exactly: other case, a trailing space or an empty text gives
  // "classic".
  EXPECT_EQ(imported("x", "Slim")["model"], "classic");
  EXPECT_EQ(imported("x", "slim ")["model"], "classic");
  EXPECT_EQ(imported("x", "")["model"], "classic");
  EXPECT_EQ(imported("x", "slim")["model"], "slim");

  const Value id = long_one["id"];
  ASSERT_TRUE(
      app.invoke("update_skin", {{"id", id}, {"name", " " + sixty + " "}, {"model", "slim"}}).ok);
  // Reads the index afresh on each call and searches by id, because the skins imported after this
  // one stand before it.
  auto entry = [&] {
    for (const Value& s : stored())
      if (s["id"] == id) return s;
    return Value();
  };
  EXPECT_EQ(entry()["name"], sixty);
  EXPECT_EQ(entry()["model"], "slim");

  // A blank name changes the model only.
  Reply r = app.invoke("update_skin", {{"id", id}, {"name", "\u00a0 "}, {"model", "SLIM"}});
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_EQ(entry()["name"], sixty);
  EXPECT_EQ(entry()["model"], "classic");

  // The id is well formed but no row has it, so the refusal comes from the lookup.
  EXPECT_EQ(error_text(app.invoke(
                "update_skin", {{"id", std::string(32, '0')}, {"name", "x"}, {"model", "slim"}})),
            "Skin not found");
}

TEST_F(SkinLibraryTest, NewestFirstAndRenamesKeepPlaces) {
  Value first = imported("First");
  Value second = imported("Second");
  Value third = imported("Third");
  ASSERT_TRUE(
      app.invoke("update_skin", {{"id", second["id"]}, {"name", "Middle"}, {"model", ""}}).ok);
  Value rows = list();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["id"], third["id"]);
  EXPECT_EQ(rows[1]["id"], second["id"]);
  EXPECT_EQ(rows[1]["name"], "Middle");
  EXPECT_EQ(rows[2]["id"], first["id"]);
  // Not strictly greater: skins added in quick succession may carry the same time. The order
  // itself is checked by the ids above.
  EXPECT_GE(rows[0]["addedAt"], rows[2]["addedAt"]);
}

TEST_F(SkinLibraryTest, AnEntryWithoutItsImageIsHiddenButStillChangedAndDeleted) {
  Value kept = imported("Kept");
  Value lost = imported("Lost");
  const std::string lost_id = lost["id"];
  fs::remove(skins / (lost_id + ".png"));

  Value rows = list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], kept["id"]);
  // Listing hides the row without removing it from the index, which is why the rename and delete
  // below can still find it.
  EXPECT_EQ(stored().size(), 2u);

  ASSERT_TRUE(
      app.invoke("update_skin", {{"id", lost_id}, {"name", "Renamed"}, {"model", "slim"}}).ok);
  // Lost was added after Kept, so it is at position 0.
  EXPECT_EQ(stored()[0]["name"], "Renamed");
  ASSERT_TRUE(app.invoke("delete_skin", {{"id", lost_id}}).ok);
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0]["id"], kept["id"]);
}

TEST_F(SkinLibraryTest, DeleteRemovesTheImageOnlyWithItsEntry) {
  Value a = imported("A");
  Value b = imported("B");
  // An image without an entry (its index write failed once) is not ours to remove.
  const std::string orphan(32, 'a');
  write_text(skins / (orphan + ".png"), png_header(64, 64));
  const std::string before = read_text(index);

  // Deleting an id without a row succeeds with null. The index must stay the same byte for byte,
  // and the orphan's picture must survive although its id has the right form.
  for (const std::string& id : {orphan, std::string("unknown"), std::string("")}) {
    Reply r = app.invoke("delete_skin", {{"id", id}});
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
  }
  EXPECT_EQ(read_text(index), before);
  EXPECT_TRUE(fs::exists(skins / (orphan + ".png")));
  // The images of A and B, plus the orphan.
  EXPECT_EQ(images(), 3u);

  ASSERT_TRUE(app.invoke("delete_skin", {{"id", a["id"]}}).ok);
  EXPECT_FALSE(fs::exists(skins / (a["id"].get<std::string>() + ".png")));
  Value rows = list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], b["id"]);
}

TEST_F(SkinLibraryTest, FoundSkinsComeAsStrictPngDataUrlsOfAtMostOneMebibyte) {
  const std::string prefix = "data:image/png;base64,";
  const std::string skin = png_header(64, 64) + "x";
  const std::string good = base64_encode(skin);  // 40 bytes: ends in "=="
  ASSERT_TRUE(good.ends_with("=="));
  const std::string unreadable = "That skin couldn't be read.";
  // Each variant breaks one thing: the media type or its case, a leading blank, one or both
  // padding signs, a newline inside the data, a trailing blank, the missing comma, or everything
  // at once in the empty text.
  for (const std::string& url : {
           "data:image/jpeg;base64," + good,
           "data:image/PNG;base64," + good,
           " " + prefix + good,
           prefix + good.substr(0, good.size() - 2),
           prefix + good.substr(0, good.size() - 1),
           prefix + good.substr(0, 8) + "\n" + good.substr(8),
           prefix + good + " ",
           std::string("data:image/png;base64"),
           std::string(),
       })
    EXPECT_EQ(error_text(found(url)), unreadable) << url;

  // A header followed by filler is accepted here, unlike in a file import, which wants a whole
  // picture. The decoded bytes are exactly at the cap and must be stored unchanged.
  std::string mebibyte = skin;
  mebibyte.resize(1'048'576, 'x');
  Reply edge = found(prefix + base64_encode(mebibyte));
  ASSERT_TRUE(edge.ok) << edge.json.substr(0, 200);
  EXPECT_EQ(Value::parse(edge.json)["model"], "slim");
  EXPECT_EQ(read_text(skins / (Value::parse(edge.json)["id"].get<std::string>() + ".png")),
            mebibyte);

  // At the cap the content is judged, so this gets the PNG message; one byte more, below, gets the
  // size message. The cap applies to the decoded bytes, as the base64 text is about a third
  // longer.
  EXPECT_EQ(error_text(found(prefix + base64_encode(std::string(1'048'576, 'x')))),
            "That file isn't a PNG image.");
  EXPECT_EQ(error_text(found(prefix + base64_encode(mebibyte + "x"))),
            "That file is too big to be a Minecraft skin.");
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(SkinLibraryTest, UnknownKeysAreListedAndGoneAfterTheNextChange) {
  const std::string id(32, 'b');
  write_text(skins / (id + ".png"), png_header(64, 64));
  write_text(index, R"([{"id": ")" + id +
                        R"(", "extra": {"a": [1]}, "name": "Old", "model": "weird",)"
                        R"( "addedAt": 1500000000000}])");
  Value rows = list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "Old");
  EXPECT_EQ(rows[0]["model"], "weird") << "a stored model is carried as read";
  EXPECT_EQ(rows[0]["addedAt"], 1'500'000'000'000);

  // Adding a skin rewrites the whole index from the known fields, which drops "extra". The old row
  // moves to position 1 and keeps its odd model, since a rewrite does not normalise it.
  imported("New");
  EXPECT_EQ(read_text(index).find("extra"), std::string::npos);
  EXPECT_EQ(stored()[1]["model"], "weird");
  EXPECT_TRUE(kept_aside().empty()) << "a readable index is not copied";
}

TEST_F(SkinLibraryTest, AnUnreadableIndexListsEmptyAndIsKeptAsideBeforeAnyWrite) {
  const std::string id(32, 'c');
  write_text(skins / (id + ".png"), png_header(64, 64));
  const std::string entry_head = R"({"id": ")" + id + R"(", "name": "A", "model": "slim", )";
  // One bad row makes the whole index unreadable. In order: a time with an exponent, with a
  // fraction, or as a string; a repeated key; no time; an object in place of the array; an array
  // left open; an empty file. The first two equal whole numbers but are not written as integers.
  const std::string damaged[] = {
      "[" + entry_head + R"("addedAt": 1.5e12}])",
      "[" + entry_head + R"("addedAt": 1500000000000.0}])",
      "[" + entry_head + R"("addedAt": "1500000000000"}])",
      "[" + entry_head + R"("addedAt": 1, "name": "B"}])",
      R"([{"id": ")" + id + R"(", "name": "A", "model": "slim"}])",
      "{" + entry_head.substr(1) + R"("addedAt": 1})",
      "[" + entry_head + R"("addedAt": 1})",
      "",
  };
  for (const std::string& text : damaged) {
    write_text(index, text);
    EXPECT_EQ(list(), Value::array()) << text;
  }

  // A damaged index keeps its entries: the first change copies it aside.
  const std::string old = damaged[0];
  write_text(index, old);
  EXPECT_EQ(error_text(app.invoke("update_skin", {{"id", id}, {"name", "x"}, {"model", "x"}})),
            "Skin not found");
  EXPECT_EQ(read_text(index), old) << "a refused update writes nothing";
  Value added = imported("New");
  EXPECT_EQ(kept_aside(), std::vector<std::string>{old});
  // The new index starts empty, so the damaged row survives only in the copy.
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0]["id"], added["id"]);

  write_text(index, old);
  ASSERT_TRUE(app.invoke("delete_skin", {{"id", "nothing"}}).ok);
  // Each rewrite of a damaged index makes its own copy, even if the text is the same. Deleting an
  // unknown id is enough to cause one: it leaves "[]" here, while a readable index stays as it
  // was.
  EXPECT_EQ(kept_aside(), (std::vector<std::string>{old, old}));
  EXPECT_EQ(read_text(index), "[]");
}

TEST_F(SkinLibraryTest, AnIndexThatCantBeCopiedIsNotReplaced) {
  // A folder in the index's place can be neither read as an index nor copied as a file. Its
  // subfolder shows afterwards that it was not removed and made anew.
  fs::create_directories(index / "inside");
  const std::string message = error_text(import(testing::solid_png(64, 64, 0x336699ff)));
  EXPECT_TRUE(message.starts_with("File error: ")) << message;
  EXPECT_TRUE(fs::is_directory(index / "inside"));
  EXPECT_EQ(images(), 1u) << "the image written before the index stays";
  EXPECT_EQ(list(), Value::array());
}

TEST_F(SkinLibraryTest, AnIdThatIsNotThirtyTwoHexDigitsNamesNoFile) {
  // Images where those ids would point if they named files.
  write_text(app.state->data_dir / "x.png", png_header(64, 64));
  const std::string upper(32, 'A');
  // Uppercase digits don't count as an id, although the length is right and a picture of that name
  // exists.
  write_text(skins / (upper + ".png"), png_header(64, 64));
  const std::string good(32, 'd');
  write_text(skins / (good + ".png"), png_header(64, 64));
  auto entry = [](const std::string& id) {
    return R"({"id": ")" + id + R"(", "name": "N", "model": "classic", "addedAt": 1})";
  };
  // Seen from the skins folder, "../x" plus ".png" is the x.png written above in the data folder.
  write_text(index, "[" + entry("../x") + "," + entry(upper) + "," + entry(good) + "]");

  Value rows = list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], good);

  for (const std::string& id : {std::string("../x"), upper})
    EXPECT_EQ(error_text(app.invoke("update_skin", {{"id", id}, {"name", "y"}, {"model", "slim"}})),
              "Skin not found")
        << id;

  // Deleting takes these rows out of the index but must not touch the files their ids seem to
  // point to: three rows become one, and both pictures stay.
  ASSERT_TRUE(app.invoke("delete_skin", {{"id", "../x"}}).ok);
  ASSERT_TRUE(app.invoke("delete_skin", {{"id", upper}}).ok);
  EXPECT_TRUE(fs::exists(app.state->data_dir / "x.png"));
  EXPECT_TRUE(fs::exists(skins / (upper + ".png")));
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0]["id"], good);
}

TEST_F(SkinLibraryTest, AdditionsFromSeveralThreadsAtOnceAreAllKept) {
  constexpr int kThreads = 6, kEach = 3;
  std::vector<std::thread> threads;
  std::atomic<int> failed = 0;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The threads call the library directly and share its one skin_library object. If two adds
      // read the same index and each wrote its own version, one row would be lost.
      for (int i = 0; i < kEach; ++i)
        if (!add_saved_skin(folders(*app.state), *app.state->skin_library, png_header(64, 64),
                            "T" + std::to_string(t), "slim"))
          ++failed;
    });
  // All threads must have ended before the counter and the index are read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0);

  // 6 threads with 3 adds each must give 18 different ids; the set would shrink if two were equal.
  // The listing then shows that each row has its picture as well.
  std::set<std::string> ids;
  for (const Value& s : stored()) ids.insert(s["id"].get<std::string>());
  EXPECT_EQ(ids.size(), std::size_t{kThreads * kEach});
  EXPECT_EQ(list().size(), std::size_t{kThreads * kEach});
}

}  // namespace
}  // namespace quarn
